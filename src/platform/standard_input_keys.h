// The key source of the program: the terminal when standard input is one,
// a byte stream otherwise.
#ifndef KORVID_PLATFORM_STANDARD_INPUT_KEYS_H_
#define KORVID_PLATFORM_STANDARD_INPUT_KEYS_H_

#include <memory>

#include "platform/key_source.h"

namespace korvid {

std::unique_ptr<KeySource> openStandardInputKeys();

}  // namespace korvid

#endif  // KORVID_PLATFORM_STANDARD_INPUT_KEYS_H_

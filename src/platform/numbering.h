// Groups, species, tests, screen rows and columns and list rows are
// numbered from 1; the containers that hold them count from 0.
#ifndef KORVID_PLATFORM_NUMBERING_H_
#define KORVID_PLATFORM_NUMBERING_H_

#include <cstddef>

namespace korvid {

// The place in a container of the item numbered `number` (1 or more).
constexpr std::size_t indexOf(int number) { return static_cast<std::size_t>(number - 1); }

// The item numbered `number` (1..size) of `items`.
template <typename Items>
constexpr auto& numbered(Items& items, int number) {
  return items[indexOf(number)];
}

}  // namespace korvid

#endif  // KORVID_PLATFORM_NUMBERING_H_

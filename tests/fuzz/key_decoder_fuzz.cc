// The key decoder over arbitrary input bytes. Byte 0 chooses a byte stream
// or a terminal; bytes 1..8 say after which of the input bytes the escape
// timeout passes (bit i % 64 for byte i); the rest is the input. Properties:
// every key press is either a character or a scan code; no byte gives more
// than one key; after the timeout the decoder holds nothing.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kHeader = 9;
  if (size < kHeader) return 0;
  uint64_t timeouts;
  std::memcpy(&timeouts, data + 1, sizeof timeouts);
  korvid::KeyDecoder decoder(data[0] & 1);
  std::size_t fed = 0, keys = 0;
  auto drain = [&] {
    while (auto key = decoder.take()) {
      FUZZ_CHECK(key->code == 0 || key->scanCode == 0);
      ++keys;
    }
    FUZZ_CHECK(keys <= fed);
  };
  for (std::size_t i = kHeader; i < size; ++i) {
    decoder.feed(data[i]);
    ++fed;
    drain();
    if ((timeouts >> (fed % 64)) & 1) {
      decoder.expire();
      FUZZ_CHECK(!decoder.holding());
      drain();
    }
  }
  decoder.expire();
  FUZZ_CHECK(!decoder.holding());
  drain();
  return 0;
}

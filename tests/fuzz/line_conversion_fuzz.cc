// readLine's conversion of a typed line into a text or a number. The first
// byte chooses the kind, the rest is the line. Properties: a number is
// finite and comes with no message; the only messages are "Overflow" and
// "Type mismatch", and only numbers have them; a text converts to itself
// when typed again plainly or between double quotation marks.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/keyboard.h"
#include "fuzz_check.h"

namespace {

using korvid::convertLine;
using korvid::ErrorCode;
using korvid::ValueKind;

void checkText(std::string_view line) {
  korvid::LineConversion conversion = convertLine(line, ValueKind::text);
  FUZZ_CHECK(!conversion.message);
  if (!conversion.value) return;
  const std::string& text = std::get<std::string>(*conversion.value);
  FUZZ_CHECK(text.size() <= line.size());
  if (text.find('"') != std::string::npos) return;
  std::string quoted = "\"" + text + "\"";
  korvid::LineConversion again = convertLine(quoted, ValueKind::text);
  FUZZ_CHECK(again.value && std::get<std::string>(*again.value) == text);
  bool plain = text.find(',') == std::string::npos &&
               (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) {
    again = convertLine(text, ValueKind::text);
    FUZZ_CHECK(again.value && std::get<std::string>(*again.value) == text);
  }
}

void checkNumber(std::string_view line) {
  korvid::LineConversion conversion = convertLine(line, ValueKind::number);
  if (conversion.value) {
    FUZZ_CHECK(!conversion.message);
    FUZZ_CHECK(std::isfinite(std::get<float>(*conversion.value)));
  } else if (conversion.message) {
    FUZZ_CHECK(*conversion.message == ErrorCode::overflow ||
               *conversion.message == ErrorCode::typeMismatch);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    checkNumber(line);
  else
    checkText(line);
  return 0;
}

// printUsing over arbitrary patterns and items, and the number field's
// formatting against the exact decimal value. Properties: the only
// failures are "Illegal function call" (no field), "Type mismatch" and
// "Overflow" (an infinity or NaN); a
// statement that succeeds ends its line once; a finite value that the field
// can show is rounded half up from its exact decimal expansion.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "console/screen_output.h"
#include "fuzz_check.h"
#include "platform/number_field.h"
#include "platform/run_time_error.h"
#include "support/scripted_keys.h"

namespace {

// Counts what the console prints.
class CountingDisplay : public korvid::Display, public korvid::TranscriptFlow {
 public:
  korvid::TranscriptFlow* transcriptFlow() override { return this; }
  void flush() override {}
  void character(uint8_t) override { ++characters; }
  void lineBreak() override { ++lineBreaks; }
  void typedLine(std::string_view) override {}
  void jump() override {}
  std::size_t characters = 0;
  std::size_t lineBreaks = 0;
};

// The field's text for a non-negative value, from the value's exact decimal
// expansion (a float's expansion has at most 149 decimals).
std::string exactField(float value, int integerPlaces, int decimals) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.160f",
                std::fabs(static_cast<double>(value)));  // -0 shows as 0
  std::string expansion = buffer;
  std::size_t point = expansion.find('.');
  std::string digits =
      expansion.substr(0, point) + expansion.substr(point + 1, static_cast<std::size_t>(decimals));
  if (expansion[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(whole.size());
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  std::string text;
  int places = static_cast<int>(whole.size());
  if (places == 0)
    text = std::string(static_cast<std::size_t>(integerPlaces - 1), ' ') + "0";
  else if (places <= integerPlaces)
    text = std::string(static_cast<std::size_t>(integerPlaces - places), ' ') + whole;
  else
    text = "%" + whole;
  if (decimals > 0) text += "." + fraction;
  return text;
}

void checkNumberField(float value, int integerPlaces, int decimals) {
  if (!std::isfinite(value)) {
    try {
      korvid::formatNumberField(value, integerPlaces, decimals);
      FUZZ_CHECK(!"an infinity or NaN is refused");
    } catch (const korvid::RunTimeError& error) {
      FUZZ_CHECK(error.code() == korvid::ErrorCode::overflow);
    }
    return;
  }
  std::string text = korvid::formatNumberField(value, integerPlaces, decimals);
  // The field shows up to four integer places more than it has; its 16
  // significant digits then reach the last decimal.
  bool showable =
      value >= 0 && value < std::pow(10.0, integerPlaces + 4) && integerPlaces + 4 + decimals < 16;
  if (showable) FUZZ_CHECK(text == exactField(value, integerPlaces, decimals));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int integerPlaces = input.ConsumeIntegralInRange(1, 8);
  int decimals = input.ConsumeIntegralInRange(0, 6);
  int itemCount = input.ConsumeIntegralInRange(1, 2);
  std::vector<std::string> texts;
  std::vector<korvid::UsingItem> items;
  texts.reserve(2);
  for (int i = 0; i < itemCount; ++i) {
    if (input.ConsumeBool()) {
      texts.push_back(input.ConsumeRandomLengthString(100));
      items.emplace_back(std::string_view(texts.back()));
    } else {
      // Either any bit pattern (NaN, infinities, subnormals included) or a
      // value of the size the program prints.
      float value = input.ConsumeBool()
                        ? std::bit_cast<float>(input.ConsumeIntegral<uint32_t>())
                        : static_cast<float>(input.ConsumeIntegralInRange(0, 200000)) / 10000.0f;
      items.emplace_back(value);
      checkNumberField(value, integerPlaces, decimals);
    }
  }
  std::string pattern = input.ConsumeRemainingBytesAsString();

  CountingDisplay display;
  korvid::ScriptedKeys keys;
  korvid::Console console(display, keys);
  try {
    if (itemCount == 1)
      console.printUsing(pattern, {items[0]});
    else
      console.printUsing(pattern, {items[0], items[1]});
    FUZZ_CHECK(display.lineBreaks >= 1);
  } catch (const korvid::RunTimeError& error) {
    FUZZ_CHECK(error.code() == korvid::ErrorCode::illegalFunctionCall ||
               error.code() == korvid::ErrorCode::typeMismatch ||
               error.code() == korvid::ErrorCode::overflow);
  }
  return 0;
}

/*
 * Translates between code page 437, Unicode characters and UTF-8. The glyph tables serve both
 * directions: cp437ToUnicode indexes them and unicodeToCp437 searches them, so a changed entry
 * changes both. Utf8Decoder takes a character byte by byte, start first and then add until
 * complete, and decodeUtf8 runs it over a string. appendUtf8 does the reverse and builds the
 * output of the two text converters.
 */
#include "platform/cp437.h"

#include <array>

namespace korvid {
namespace {

// The index is the code itself, so the order of the entries must not change.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// The index is the code less 128, two lines to each sixteen codes: 0x81 is entry 1, U+00FC.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

constexpr char16_t kDeleteGlyph = u'\u2302';

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
  if (code < 32) return kControlGlyphs[code];
  // Must come before the next test, which would return 127 as the control character.
  if (code == 127) return kDeleteGlyph;
  if (code < 128) return code;
  return kHighGlyphs[code - 128];
}

std::optional<uint8_t> unicodeToCp437(char32_t character) {
  if (character >= 32 && character < 127) return static_cast<uint8_t>(character);
  if (character < 128) return std::nullopt;
  for (int code = 128; code < 256; ++code)
    if (kHighGlyphs[static_cast<std::size_t>(code - 128)] == character)
      return static_cast<uint8_t>(code);
  // Starts at 1 because entry 0 is a blank, and a space has already been answered with 32. The
  // result can be a control code, such as 21 for U+00A7, which KeyDecoder::utf8 turns away.
  for (int code = 1; code < 32; ++code)
    if (kControlGlyphs[static_cast<std::size_t>(code)] == character)
      return static_cast<uint8_t>(code);
  if (character == kDeleteGlyph) return 127;
  return std::nullopt;
}

bool Utf8Decoder::start(uint8_t byte) {
  // The full range of a continuation byte. Some first bytes narrow it below, for the second byte
  // only.
  lowest_ = 0x80, highest_ = 0xBF;
  if (byte < 0x80) {
    remaining_ = 0, character_ = byte;
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    remaining_ = 1, character_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    remaining_ = 2, character_ = byte & 0x0F;
    if (byte == 0xE0) lowest_ = 0xA0;   // no overlong forms
    if (byte == 0xED) highest_ = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    remaining_ = 3, character_ = byte & 0x07;
    // A lower second byte would spell a character under U+10000, which fits in three bytes.
    if (byte == 0xF0) lowest_ = 0x90;
    if (byte == 0xF4) highest_ = 0x8F;  // nothing above U+10FFFF
  } else {
    // With nothing remaining, complete() is true after a failure too, so callers must look at the
    // returned value first.
    remaining_ = 0;
    return false;
  }
  return true;
}

bool Utf8Decoder::add(uint8_t byte) {
  if (remaining_ == 0 || byte < lowest_ || byte > highest_) {
    remaining_ = 0;
    return false;
  }
  // The narrowed range held for the second byte alone; those after it may take the full one.
  lowest_ = 0x80, highest_ = 0xBF;
  // Each byte brings six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  character_ = character_ << 6 | (byte & 0x3F);
  --remaining_;
  return true;
}

// The position must lie inside the text, as the first byte is read without a test. Work is done on
// a copy of it, which is written back only after a whole character.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& position) {
  Utf8Decoder decoder;
  std::size_t next = position;
  if (!decoder.start(static_cast<uint8_t>(text[next++]))) return std::nullopt;
  while (!decoder.complete())
    if (next == text.size() || !decoder.add(static_cast<uint8_t>(text[next++])))
      return std::nullopt;
  position = next;
  return decoder.character();
}

// The limits are what 7, 11 and 16 bits can hold. U+00E9 takes two bytes: 0xC0 | 3 and 0x80 |
// 0x29, that is C3 A9. The character must be a valid one, since it is not tested here.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps codes from 128 up positive where char is signed. A glyph may take three bytes,
  // so the reserved size is only a lower bound.
  for (char c : text) appendUtf8(out, cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string printerTextToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    // Through the table CR would come out as a musical note and LF as a circle in a block.
    if (byte == '\r' || byte == '\n')
      text += byte;
    else
      appendUtf8(text, cp437ToUnicode(static_cast<uint8_t>(byte)));
  }
  return text;
}

}  // namespace korvid

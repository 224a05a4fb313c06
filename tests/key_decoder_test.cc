#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace korvid {
namespace {

using Keys = std::vector<KeyPress>;

// All keys of `bytes` with the input ended after them.
Keys decodeKeys(std::string_view bytes, bool lineFeedIsEnter = false) {
  KeyDecoder decoder(lineFeedIsEnter);
  for (char c : bytes) decoder.feed(static_cast<uint8_t>(c));
  decoder.expire();
  Keys keys;
  while (auto key = decoder.take()) keys.push_back(*key);
  return keys;
}

KeyPress ch(char c) { return characterKey(static_cast<uint8_t>(c)); }
KeyPress sc(uint8_t code) { return scanKey(code); }

std::string describe(const Keys& keys) {
  std::string text;
  for (KeyPress k : keys)
    text += "(" + std::to_string(k.code) + "," + std::to_string(k.scanCode) + ")";
  return text;
}

TEST(KeyDecoderTest, EscapeSequencesOfTheCommonTerminals) {
  struct Case {
    const char* bytes;
    Keys keys;
  } cases[] = {
      // cursor keys: xterm normal and application mode, VT220, rxvt, Linux console
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {sc(72), sc(80), sc(77), sc(75)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {sc(72), sc(80), sc(77), sc(75)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {sc(71), sc(79), sc(71), sc(79)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {sc(71), sc(79), sc(71), sc(79)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {sc(82), sc(83), sc(73), sc(81)}},
      // function keys
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(59), sc(60), sc(61), sc(62)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {sc(59), sc(60), sc(61), sc(62), sc(63)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {sc(59), sc(60), sc(61), sc(62), sc(63)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {sc(64), sc(65), sc(66), sc(67), sc(68)}},
      {"\x1b[23~\x1b[24~", {sc(133), sc(134)}},
      // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R", {sc(84), sc(95), sc(106)}},
      {"\x1bO2P\x1bO5S", {sc(84), sc(97)}},
      {"\x1b[15;2~\x1b[21;5~\x1b[24;3~\x1b[23;2~", {sc(88), sc(103), sc(140), sc(135)}},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {sc(115), sc(116), sc(119), sc(117)}},
      {"\x1b[5;5~\x1b[6;5~", {sc(132), sc(118)}},
      {"\x1b[1;2A\x1b[1;2D\x1b[2;2~", {sc(72), sc(75), sc(82)}},  // Shift with a cursor key
      {"\x1b[1;6P", {sc(94)}},                                    // Ctrl ranks above Shift
      {"\x1b[15;7~", {sc(108)}},                                  // and Alt above Ctrl
      // rxvt: Shift and Ctrl arrows, $ Shift, ^ Ctrl, shifted function keys
      {"\x1bOd\x1bOc\x1b[a\x1b[d", {sc(115), sc(116), sc(72), sc(75)}},
      {"\x1b[7^\x1b[8^\x1b[11^\x1b[23$", {sc(119), sc(117), sc(94), sc(135)}},
      {"\x1b[25~\x1b[34~\x1b[25^", {sc(86), sc(93), sc(96)}},
      {"\x1b\x1b[11~", {sc(104)}},  // rxvt's Alt: Esc in front
      // Shift+Tab
      {"\x1b[Z", {sc(15)}},
      // Alt with a letter or digit
      // clang-format off
      {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm\x1bX", {sc(16), sc(25), sc(30), sc(38), sc(44), sc(50), sc(45)}},
      {"\x1b" "1\x1b" "9\x1b" "0\x1b-\x1b=", {sc(120), sc(128), sc(129), sc(130), sc(131)}},
      // clang-format on
      // keypad in application mode
      {"\x1bOM\x1bOp\x1bOy\x1bOk", {ch('\r'), ch('0'), ch('9'), ch('+')}},
  };
  for (const Case& c : cases) {
    Keys keys = decodeKeys(c.bytes);
    EXPECT_EQ(keys, c.keys) << describe(keys) << " from "
                            << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoderTest, CombinationsWithoutAPcCodeAndUnknownSequencesAreDroppedWhole) {
  const char* dropped[] = {
      "\x1b[1;5A",                      // Ctrl+Up
      "\x1b[1;5B",                      // Ctrl+Down
      "\x1b[1;3D",                      // Alt+Left
      "\x1b\x1b[A",                     // rxvt Alt+Up
      "\x1b[2;5~",                      // Ctrl+Ins
      "\x1b[99~",                       // no such key
      "\x1b[E",                         // keypad 5
      "\x1b[?1;2c",                     // a private sequence
      "\x1b[200~",                      // paste bracket
      "\x1b[I",                         // focus
      "\x1b[1;2;3;4;5;6;7;8;9;10;11~",  // too long to be a key
      "\x1b[[Z",                        // Linux console prefix with an unknown key
      "\x1b.",                          // Alt with punctuation
      "\x1b\xc3\xa9",                   // Alt with a character the PC keyboard lacks
      "\x1b[1;5Z",                      // Ctrl+Shift+Tab
      "\x1b[",                          // cut short
      "\x1b[1;5",                       // cut short
  };
  for (const char* bytes : dropped) {
    Keys keys = decodeKeys(bytes);
    EXPECT_TRUE(keys.empty()) << describe(keys) << " from "
                              << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoderTest, AByteThatCannotContinueASequenceIsAKeyOfItsOwn) {
  struct Case {
    const char* bytes;
    Keys keys;
  } cases[] = {
      {"\x1b[1\x03", {ch('\x03')}},        // Ctrl+C survives a broken sequence
      {"\x1b[1\x1b[A", {sc(72)}},          // a new sequence starts
      {"\x1b\r", {ch('\x1b'), ch('\r')}},  // Esc, then Enter
      {"\x1b\x1b", {ch('\x1b'), ch('\x1b')}},
      // clang-format off
      {"\x1b\x1b\x1b" "a", {ch('\x1b'), ch('\x1b'), sc(30)}},
      // clang-format on
      {"\x1b\x1bx", {ch('\x1b'), sc(45)}},
      {"\x1b", {ch('\x1b')}},
      {"\x1bO", {sc(24)}},  // Alt+O: nothing followed
  };
  for (const Case& c : cases) {
    Keys keys = decodeKeys(c.bytes);
    EXPECT_EQ(keys, c.keys) << describe(keys) << " from "
                            << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoderTest, LoneEscIsTheEscKeyOnlyWhenNothingFollowsInTime) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.holding());
  EXPECT_FALSE(decoder.take());
  decoder.feed('[');
  decoder.feed('A');
  EXPECT_EQ(decoder.take(), sc(72));
  decoder.feed(0x1b);
  decoder.expire();
  EXPECT_EQ(decoder.take(), ch('\x1b'));
  decoder.feed('[');  // after the timeout: an ordinary character
  EXPECT_EQ(decoder.take(), ch('['));
  EXPECT_FALSE(decoder.holding());
}

TEST(KeyDecoderTest, CharactersAndControlBytes) {
  struct Case {
    const char* bytes;
    std::size_t length;
    Keys keys;
  } cases[] = {
      {"aZ 9~", 5, {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
      {"\x03\x10\x13\x01\x1a", 5, {ch(3), ch(16), ch(19), ch(1), ch(26)}},  // delivered raw
      {"\x7f\x08\t", 3, {ch(8), ch(8), ch(9)}},  // both Backspace bytes, Tab
      {"\r\n", 2, {ch('\r'), ch('\n')}},         // a terminal: LF is Ctrl+J
      {"\0", 1, {sc(3)}},                        // Ctrl+@
      // UTF-8 to code page 437
      {"\xc3\xa9\xc3\x87\xc3\xbf", 6, {ch('\x82'), ch('\x80'), ch('\x98')}},
      {"\xe2\x95\x94\xe2\x96\x88\xce\xb1\xc2\xa0",
       10,
       {ch('\xc9'), ch('\xdb'), ch('\xe0'), ch('\xff')}},
      // outside code page 437: a key without a character
      // clang-format off
      {"\xe2\x82\xac" "a", 4, {sc(0), ch('a')}},       // euro sign
      {"\xf0\x9f\x98\x80", 4, {sc(0)}},                // emoji
      {"\xe2\x99\xaa\xe2\x86\x90", 6, {sc(0), sc(0)}},  // glyphs of Enter and Esc type nothing
      // bytes that are no UTF-8
      {"\xff" "a", 2, {sc(0), ch('a')}},
      // clang-format on
      {"\x80", 1, {sc(0)}},
      // clang-format off
      {"\xc3" "a", 2, {sc(0), ch('a')}},
      // clang-format on
      {"\xc0\xaf", 2, {sc(0), sc(0)}},             // overlong
      {"\xe0\x80\x80", 3, {sc(0), sc(0), sc(0)}},  // overlong
      {"\xed\xa0\x80", 3, {sc(0), sc(0), sc(0)}},  // surrogate
      {"\xe2\x82", 2, {sc(0)}},                    // cut short
      {"\xe2\x82\x1b[A", 5, {sc(0), sc(72)}},
  };
  for (const Case& c : cases) {
    std::string bytes(c.bytes, c.length);
    Keys keys = decodeKeys(bytes);
    EXPECT_EQ(keys, c.keys) << describe(keys) << " from " << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoderTest, ByteStreamLineEndsAreEachOneEnter) {
  struct Case {
    const char* bytes;
    int enters;
  } cases[] = {
      {"\r", 1},   {"\n", 1},   {"\r\n", 1},     {"\r\r", 2},
      {"\n\n", 2}, {"\n\r", 2}, {"\r\n\r\n", 2}, {"\n\r\n", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeKeys(c.bytes, true), Keys(static_cast<std::size_t>(c.enters), ch('\r')))
        << testing::PrintToString(std::string(c.bytes));
  }
  EXPECT_EQ(decodeKeys("a\r\nb\nc", true), (Keys{ch('a'), ch('\r'), ch('b'), ch('\r'), ch('c')}));
  EXPECT_EQ(decodeKeys("\r\x1b[A\n", true), (Keys{ch('\r'), sc(72), ch('\r')}));
}

// Random bytes: the decoder keeps its promises whatever arrives.
TEST(KeyDecoderTest, RandomInputGivesOnlyWellFormedKeys) {
  std::mt19937 random(20240611);
  const std::string alphabet =
      std::string("\x1b[O;~$^@0123456789ABCDHFPQRSZabcdq\r\n\x03\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f");
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    KeyDecoder decoder(round % 2 == 0);
    for (char c : bytes) decoder.feed(static_cast<uint8_t>(c));
    decoder.expire();
    EXPECT_FALSE(decoder.holding());
    while (auto key = decoder.take()) {
      // The Backspace byte is Backspace; LF in a stream is Enter.
      ASSERT_NE(key->code, 0x7f) << testing::PrintToString(bytes);
      if (round % 2 == 0) {
        ASSERT_NE(key->code, '\n') << testing::PrintToString(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace korvid

/*
 * Checks how DatabaseFieldReader cuts a file's bytes into text and 16-bit integer fields, and
 * which RunTimeError a failing read or open ends in. The table-driven tests write each case's
 * bytes to a file in a fresh TempDir, open a reader on it and compare what comes back. Fields are
 * taken strictly in file order, so the position a read leaves behind decides what the next one
 * returns, and a last extra read often shows that nothing is left. The other tests cover the block
 * hook, field offsets, closing, and paths that cannot be opened or read.
 */
#include "database/field_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "file_fixture.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

using namespace std::string_literals;  // "..."s keeps NUL bytes

constexpr std::string_view kFile = "FIELDS.DAT";

// Expects the code of the RunTimeError that `read` throws, and that the
// error names the file read.
template <typename Read>
void expectError(Read read, ErrorCode expected, const std::string& context,
                 std::string_view file = kFile) {
  // Only RunTimeError is caught here. An exception of another type leaves the helper and fails the
  // calling test, so a wrong kind of error cannot pass as the expected one.
  try {
    read();
    ADD_FAILURE() << context << ": no error, expected " << errorMessage(expected);
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), expected) << context << ": " << error.what();
    EXPECT_EQ(error.file(), file) << context;
  }
}

// The table fixes the separator rules one by one. CR and LF are not symmetric: CR ends a field and
// takes one following LF with it, while LF alone is dropped together with a CR right behind it. So
// "A\n\r\rB" loses its LF and first CR, and the second CR separates A from B.
TEST(StringFieldTest, ReadsEveryFieldOfTheFileThenReachesItsEnd) {
  struct Case {
    const char* rule;
    // A std::string made from a plain literal would stop at the first NUL, so cases with NUL bytes
    // carry the s suffix, which keeps the full length.
    std::string bytes;
    std::vector<std::string> fields;  // all fields of the file, in order
  } cases[] = {
      {"CR LF ends a field", "ALPHA\r\nBETA\r\n", {"ALPHA", "BETA"}},
      {"last field without line end", "ALPHA\r\nLAST", {"ALPHA", "LAST"}},
      {"comma separates", "A,B\r\n", {"A", "B"}},
      {"comma before the line end leaves an empty field", "A,\r\n", {"A", ""}},
      {"an empty line is an empty field", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"blanks around an unquoted field go", "   padded  ,  next \r\n", {"padded", "next"}},
      {"leading tabs go, trailing tabs stay", "\t\tname\t  \r\n", {"name\t"}},
      {"CR alone ends a field, without an LF", "A\rB\r", {"A", "B"}},
      {"LF alone does not end a field", "ONE\nTWO\nTHREE\n", {"ONETWOTHREE"}},
      {"CR directly after an LF is dropped too", "A\n\rB\r\nC", {"AB", "C"}},
      {"a second CR after LF CR ends the field", "A\n\r\rB", {"A", "B"}},
      {"CR LF consumes one LF only", "A\r\n\nB\r\n", {"A", "B"}},
      {"a quote inside an unquoted field is text", "it\"s\r\n", {"it\"s"}},
      {"quoted field keeps blanks and commas", "\"  one, two  \"\r\nX", {"  one, two  ", "X"}},
      {"quoted field keeps CR and LF", "\"two\r\nlines\"\r\nX", {"two\r\nlines", "X"}},
      {"blanks then a comma after the closing quote", "\"A\"   , B", {"A", "B"}},
      {"other text after the closing quote begins the next field", "\"A\"  B\r\n", {"A", "B"}},
      {"quoted field without closing quote runs to the end",
       "\"open, to the end\r\n",
       {"open, to the end\r\n"}},
      {"blanks before the opening quote are skipped", "   \"Q\"\r\n", {"Q"}},
      {"Ctrl-Z ends the file", "A\r\nB\x1A\r\nC\r\n", {"A", "B"}},
      {"Ctrl-Z inside quotes ends the file too", "\"AB\x1A\"C\"", {"AB"}},
      {"NUL bytes are dropped", "A\0B\r\n\"C\0D\"\r\n\0"s, {"AB", "CD"}},
      // A read block holds 16384 bytes.
      {"a field of the longest text across two blocks' ends",
       "X\r\n" + std::string(kLongestText, 'n') + "\r\nY",
       {"X", std::string(kLongestText, 'n'), "Y"}},
      {"a field across a block's end",
       std::string(16380, 'a') + "\r\nbcdefgh\r\n",
       {std::string(16380, 'a'), "bcdefgh"}},
      {"CR at a block's end, LF at the next one's start",
       std::string(16383, 'a') + "\r\nB",
       {std::string(16383, 'a'), "B"}},
      {"LF at a block's end, CR at the next one's start",
       std::string(16383, 'a') + "\n\rB\r\n",
       {std::string(16383, 'a') + "B"}},
      {"NUL bytes at a block's end",
       std::string(16382, 'a') + "\0\0b\r\n"s,
       {std::string(16382, 'a') + "b"}},
      {"a quoted field across a block's end",
       "\"" + std::string(16390, 'q') + "\"\r\nX",
       {std::string(16390, 'q'), "X"}},
  };
  // Each field read on its own, and all of them into one string, whose
  // earlier (often longer) text must not remain.
  for (bool intoOneString : {false, true}) {
    // The block cases place the critical byte by its offset. With 16383 letters before it, a CR is
    // the last byte of the first 16384-byte block and its LF the first of the second, so the
    // reader must remember the CR across the refill. With 16382 letters, two NUL bytes fill the
    // block and "b" opens the next.
    for (const Case& c : cases) {
      TempDir dir;
      dir.write(kFile, c.bytes);
      DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
      // Starts non-empty so that a read that appends to the caller's string, instead of replacing
      // its text, already fails at the first field.
      std::string field = "left over from before";
      for (const std::string& expected : c.fields) {
        if (intoOneString) {
          reader.readStringField(field);
        } else {
          field = reader.readStringField();
        }
        EXPECT_EQ(field, expected) << c.rule << (intoOneString ? ", into one string" : "");
      }
      // One read more than the listed fields must fail. This catches surplus fields, such as an
      // empty third one after the closing CR LF of "ALPHA\r\nBETA\r\n".
      expectError([&] { reader.readStringField(); }, ErrorCode::inputPastEndOfFile, c.rule);
    }
  }
}

// A text longer than the program can hold is read no further than one
// character past the longest, and nothing after it is read; what the
// trimming would take off (leading blanks and tabs, trailing blanks) does
// not count.
TEST(StringFieldTest, AFieldPastTheLongestTextIsReadNoFurther) {
  const std::string longest(kLongestText, 'n');
  const std::string tooLong = longest + "n";
  // Must be longer than kLongestText, so that the blanks alone pass the limit. Between two letters
  // they count, and the result is "n" with kLongestText blanks, one character past the longest.
  // Before a line end they are trimmed, and the result is just "n".
  const std::string blanks(40000, ' ');
  struct Case {
    const char* rule;
    std::string bytes;
    std::string field;  // the only field read
    bool cut;           // nothing left after it
  } cases[] = {
      {"unquoted", std::string(100000, 'n') + "\r\nX\r\n", tooLong, true},
      {"quoted", "\"" + std::string(100000, 'q') + "\"\r\nX\r\n",
       std::string(kLongestText + 1, 'q'), true},
      {"the longest itself", longest + "\r\nX\r\n", longest, false},
      {"line feeds inside do not count", std::string(kLongestText - 1, 'n') + "\n\n\nn\r\nX",
       longest, false},
      {"blanks inside count", "n" + blanks + "n\r\nX", "n" + std::string(kLongestText, ' '), true},
      {"trailing blanks do not count", "n" + blanks + "\r\nX", "n", false},
      {"trailing blanks, then more text", longest + blanks + "n,X", longest + " ", true},
      {"leading blanks and tabs do not count",
       std::string(20000, '\t') + "\n" + blanks + "abc\r\nX", "abc", false},
      {"a 1 MB field", std::string(1 << 20, 'n'), tooLong, true},
  };
  // The length that counts is that of the resulting text, not of the bytes in the file:
  // kLongestText - 1 letters, three line feeds and one more letter give exactly the longest text,
  // and the field is not cut.
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kFile, c.bytes);
    DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
    EXPECT_EQ(reader.readStringField(), c.field) << c.rule;
    // After a cut field the reader acts as if the file had ended, although "X" may still follow in
    // the bytes. After a field that fits, "X" must come next, which shows that the separator was
    // consumed properly.
    if (c.cut) {
      expectError([&] { reader.readStringField(); }, ErrorCode::inputPastEndOfFile, c.rule);
    } else {
      EXPECT_EQ(reader.readStringField(), "X") << c.rule;
    }
  }
}

// The reader calls its hook before every block it reads, also in the middle
// of a field, and what the hook throws ends the read.
TEST(FieldReaderTest, TheHookIsCalledBeforeEveryBlock) {
  TempDir dir;
  // "B" lies at offset 3 + 81920 = 81923, in the sixth block, which starts at 81920. The NUL bytes
  // between are dropped, so the second read passes through five more blocks inside a single field.
  dir.write(kFile, "A\r\n" + std::string(5 * 16384, '\0') + "B\r\n");
  int calls = 0;
  DatabaseFieldReader reader(DataDirectory(dir.path()), kFile, [&calls] { ++calls; });
  EXPECT_EQ(reader.readStringField(), "A");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reader.readStringField(), "B");
  // One call for the first block and five for the others. The line end after "B" is in the sixth
  // block too, so no further call is needed.
  EXPECT_EQ(calls, 6);

  struct Stop {};
  DatabaseFieldReader stopped(DataDirectory(dir.path()), kFile, [&calls] {
    // The count goes on from 6. Reading "A" makes it 7, the next block 8, and the one after that
    // 9, which throws in the middle of the second field.
    if (++calls > 8) throw Stop();
  });
  EXPECT_EQ(stopped.readStringField(), "A");
  EXPECT_THROW(stopped.readStringField(), Stop);
}

TEST(IntegerFieldTest, ReadsEveryFieldOfTheFileThenReachesItsEnd) {
  struct Case {
    const char* rule;
    // The NUL case is split into several literals because a digit right after \0 would join the
    // escape: "\02" is one byte, not a NUL and a 2. The s suffix applies to the joined whole.
    std::string bytes;
    std::vector<int16_t> values;  // all fields of the file, in order
  } cases[] = {
      {"one value per line", "12\r\n7\r\n", {12, 7}},
      {"comma separated", "12,7", {12, 7}},
      {"blanks around a comma", "12  ,  7\r\n", {12, 7}},
      {"blanks alone separate", "12   7 \r\n", {12, 7}},
      {"blanks then a line end count as one separator", "12  \r\n7", {12, 7}},
      {"two commas enclose an empty field", "1,,2", {1, 0, 2}},
      {"an empty line is an empty field", "12\r\n\r\n7", {12, 0, 7}},
      {"letters read as 0", "abc,12abc", {0, 12}},
      {"signs", "-5 +5 -0", {-5, 5, 0}},
      {"LF-only lines run together", "5\n7\n", {57}},
      {"CR directly after an LF is dropped", "1\n\r2\r\n", {12}},
      {"tabs are ignored in the number", "\t7,1\t2", {7, 12}},
      {"CR alone ends a field", "3\r4", {3, 4}},
      {"halves round to the even neighbour", "12.5,13.5,0.5,1.5,-2.5,-3.5", {12, 14, 0, 2, -2, -4}},
      {"rounding is exact past the half", "0.50000000000000000001,2.49999999999999999999", {1, 2}},
      {"point without digits on one side", ".6,5.", {1, 5}},
      {"a second point stops the number", "1.7.9", {2}},
      {"E and D exponents in either case",
       "1E2,1e2,2.5D1,35d-1,25E-1,1E+2",
       {100, 100, 25, 4, 2, 100}},
      {"an exponent without digits is 0", "12E,12E+", {12, 12}},
      {"tiny values round to 0", "1E-99999999999,0.04", {0, 0}},
      {"the 16-bit range",
       "-32768,32767,32767.4,-32768.5,00032767",
       {-32768, 32767, 32767, -32768, 32767}},
      {"type marks", "12%,12&,12!,12#,-7%", {12, 12, 12, 12, -7}},
      {"hexadecimal", "&H7FFF,&h1f,&HZ", {32767, 31, 0}},
      {"octal", "&O17,&o7,&17,&8", {15, 7, 15, 0}},
      {"the rest of the field after the number is ignored", "4x5,6%7", {4, 6}},
      {"Ctrl-Z ends the file", "5\x1A,6", {5}},
      {"NUL bytes are dropped",
       "1\0"
       "2,\0\0"
       "3"s,
       {12, 3}},
  };
  // Rounding must work on the decimal digits, not on a double: 0.50000000000000000001 would become
  // exactly 0.5 there and round to the even 0, but 1 is expected. Exponents apply before rounding,
  // so 35d-1 is 3.5 and gives 4, while 25E-1 is 2.5 and gives 2.
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kFile, c.bytes);
    DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
    for (int16_t expected : c.values) EXPECT_EQ(reader.readIntegerField(), expected) << c.rule;
    // Trailing separators must not leave a field over: the blank and line end after the 7 in "12
    // 7 \r\n" are one separator, and the 6 behind Ctrl-Z in "5\x1A,6" is not reached.
    expectError([&] { reader.readIntegerField(); }, ErrorCode::inputPastEndOfFile, c.rule);
  }
}

TEST(IntegerFieldTest, ValuesAcrossManyReadBlocksComeInOrder) {
  std::string bytes;
  // Both separators are mixed, with CR LF after multiples of 7 and a comma after the others, so
  // each value also depends on the previous separator being consumed whole.
  for (int i = 0; i < 3000; ++i) bytes += std::to_string(i) + (i % 7 == 0 ? "\r\n" : ",");
  TempDir dir;
  dir.write(kFile, bytes);
  DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
  // ASSERT stops at the first mismatch, because one lost or extra field would shift all values
  // after it.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(reader.readIntegerField(), i);
}

TEST(FieldReaderTest, EachFieldTellsWhereItStartsAndAnIntegerFieldItsText) {
  // Enough fields for many read blocks, with blanks, NUL bytes and both separators.
  std::string bytes;
  std::vector<std::size_t> offsets;
  std::vector<std::string> texts;
  for (int i = 0; i < 8000; ++i) {
    bytes += i % 3 == 0 ? "  " : "";
    // Taken after the blanks but before a tab, since a field starts at its first byte that is not
    // a skipped blank. The first field's bytes are two blanks, a tab, "x0", a NUL and CR LF: it
    // starts at offset 2, its text is "x0", and the next field starts at 8.
    offsets.push_back(bytes.size());
    // Every fifth field is no number and reads as 0, which shows that integerText gives the
    // characters read even where the value does not reflect them.
    texts.push_back(i % 5 == 0 ? "x" + std::to_string(i) : std::to_string(i));
    bytes += (i % 4 == 0 ? "\t"s : ""s) + texts.back() + (i % 6 == 0 ? "\0"s : ""s) +
             (i % 7 == 0 ? "\r\n" : ",");
  }
  // The start of the final "4000 0", which makes offsets one entry longer than texts.
  offsets.push_back(bytes.size());
  bytes += "4000 0";
  TempDir dir;
  dir.write(kFile, bytes);
  DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    reader.readIntegerField();
    ASSERT_EQ(reader.fieldOffset(), offsets[i]) << "field " << i + 1;
    ASSERT_EQ(reader.integerText(), texts[i]) << "field " << i + 1;
  }
  EXPECT_EQ(reader.readIntegerField(), 4000);
  EXPECT_EQ(reader.fieldOffset(), offsets.back());
  EXPECT_EQ(reader.readIntegerField(), 0);
  expectError([&] { reader.readIntegerField(); }, ErrorCode::inputPastEndOfFile, "at the end");
  // A read that fails at the end moves the offset to the file's size and clears the text, so
  // nothing of the last good field remains.
  EXPECT_EQ(reader.fieldOffset(), bytes.size());
  EXPECT_EQ(reader.integerText(), "");

  // Replaces the file's former content. The offsets are: A at 0, the opening quote of B at 2, a
  // blank at 7, 40000 at 8 and C at 14.
  dir.write(kFile, "A,\"B\"\r\n 40000,C");
  DatabaseFieldReader names(DataDirectory(dir.path()), kFile);
  names.readStringField();
  names.readStringField();
  EXPECT_EQ(names.fieldOffset(), 2u);
  // The overflowing field is still consumed, and its offset and text stay available for a message.
  // The next read therefore starts at C.
  expectError([&] { names.readIntegerField(); }, ErrorCode::overflow, "40000");
  EXPECT_EQ(names.fieldOffset(), 8u);
  EXPECT_EQ(names.integerText(), "40000");
  names.readStringField();
  EXPECT_EQ(names.fieldOffset(), 14u);
}

// The percent mark is allowed only after a plain whole number in range: "12%" reads as 12
// elsewhere, but a point, an exponent or a value too large before the mark gives typeMismatch,
// even where the number alone would overflow.
TEST(IntegerFieldTest, NumbersThatDoNotFitOrMisplacedPercentMarksEndTheRun) {
  struct Case {
    // The Ctrl-Z case is written as two literals because a hexadecimal escape takes every hex
    // digit that follows, so the 5 would become part of it.
    std::string bytes;
    ErrorCode code;
  } cases[] = {
      {"40000", ErrorCode::overflow},
      {"32768", ErrorCode::overflow},
      {"-32769", ErrorCode::overflow},
      {"32767.5", ErrorCode::overflow},  // rounds to 32768
      {"1E5", ErrorCode::overflow},
      {"1E99999999999", ErrorCode::overflow},
      {"&H8000", ErrorCode::overflow},
      {"12.0%", ErrorCode::typeMismatch},
      {"1E1%", ErrorCode::typeMismatch},
      {"40000%", ErrorCode::typeMismatch},
      {"&H8000%", ErrorCode::typeMismatch},
      {"", ErrorCode::inputPastEndOfFile},
      {"   ", ErrorCode::inputPastEndOfFile},
      // clang-format off
      {"\x1A" "5", ErrorCode::inputPastEndOfFile},
      // clang-format on
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kFile, c.bytes);
    DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
    expectError([&] { reader.readIntegerField(); }, c.code, c.bytes);
  }
}

TEST(FieldReaderTest, NoFieldIsLeftAfterClose) {
  TempDir dir;
  dir.write(kFile, "A\r\nB\r\n");
  DatabaseFieldReader reader(DataDirectory(dir.path()), kFile);
  EXPECT_EQ(reader.readStringField(), "A");
  // "B" is still unread here, so the error below comes from closing and not from the end of the
  // data.
  reader.close();
  expectError([&] { reader.readStringField(); }, ErrorCode::inputPastEndOfFile, "after close");
}

TEST(FieldReaderTest, WhatIsNoRegularFileIsNotFound) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "FOLDER.DAT");
  ASSERT_EQ(mkfifo((dir.path() / "PIPE.DAT").c_str(), 0600), 0);  // opening it would block
  // The link is followed: what counts is the kind of file it leads to, here a character device.
  std::filesystem::create_symlink("/dev/null", dir.path() / "DEVICE.DAT");
  std::filesystem::create_symlink(dir.path() / "NOWHERE", dir.path() / "DANGLING.DAT");
  for (std::string_view name :
       {"MISSING.DAT", "FOLDER.DAT", "PIPE.DAT", "DEVICE.DAT", "DANGLING.DAT"}) {
    // Nothing is read here, so the constructor itself must throw. The name is passed on as the
    // expected file because it differs from kFile.
    expectError([&] { DatabaseFieldReader reader(DataDirectory(dir.path()), name); },
                ErrorCode::fileNotFound, std::string(name), name);
  }
}

TEST(FieldReaderTest, AFileThatCannotBeReadIsADeviceError) {
  // A regular file of /proc whose reads fail: the process's memory read at
  // address 0, which is never mapped.
  TempDir dir;
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / "MEMORY.DAT");
  // Opening must succeed, since the link leads to a regular file. The error is due only at the
  // first read, which is why the constructor stands outside expectError.
  DatabaseFieldReader reader(DataDirectory(dir.path()), "MEMORY.DAT");
  expectError([&] { reader.readStringField(); }, ErrorCode::deviceIoError, "/proc/self/mem",
              "MEMORY.DAT");
}

}  // namespace
}  // namespace korvid

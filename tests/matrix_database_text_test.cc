/*
 * Checks the text side of the data base files: the conversion of UTF-8 to code page 437, the
 * quoting of cells in messages, the rule for names, and the writers of name and matrix files. The
 * first three tests are tables of cases run in a loop. The last one writes files into a temporary
 * directory and takes the fields back through DatabaseFieldReader, in the order they were written,
 * since the reader moves on with each call.
 */
#include "matrix/database_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/field_reader.h"
#include "file_fixture.h"

namespace korvid {
namespace {

// Binary mode keeps "\r\n" as it stands on platforms that translate line ends. A file that cannot
// be opened yields an empty string.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Utf8ToCp437Test, ConvertsWhatTheCodePageHoldsAndSaysWhyNot) {
  // Literals are split after a hex escape where the next letter is itself a hex digit: "\xB0C"
  // would be read as one escape.
  struct Case {
    std::string utf8;
    std::string cp437;
    std::string errorPart;  // empty: converts
  } cases[] = {
      // clang-format off
      {"Growth 37\xC2\xB0" "C", "Growth 37\xF8" "C", ""},
      {"\xC3\xBC" "ber \xCE\xB1", "\x81" "ber \xE0", ""},
      // clang-format on
      {"\xE2\x98\xBA", "\x01", ""},  // the glyph of code 1: converts, but no name may hold it
      {"a\xC3(", "", "not UTF-8 text (byte 0xC3 at byte 2)"},
      {"\xC0\xAF", "", "not UTF-8 text"},      // overlong
      {"\xED\xA0\x80", "", "not UTF-8 text"},  // a surrogate
      {"\xE2\x98", "", "not UTF-8 text"},      // truncated
      {"snow\xE2\x98\x83", "", "(U+2603) has no code in code page 437"},
      {"tab\there", "", "a control character (U+0009)"},
  };
  // Positions in the messages count from 1: in the fourth case "a" is byte 1 and 0xC3 byte 2.
  for (const Case& c : cases) {
    Cp437Text converted = utf8ToCp437(c.utf8);
    if (c.errorPart.empty()) {
      EXPECT_EQ(converted.error, "") << c.utf8;
      EXPECT_EQ(converted.text, c.cp437) << c.utf8;
    } else {
      EXPECT_NE(converted.error.find(c.errorPart), std::string::npos)
          << c.utf8 << ": " << converted.error;
    }
  }
}

// A long cell is quoted no further than a screen's worth, with its length;
// escapes and stray bytes count as one character each.
TEST(QuotedCellTest, ALongCellIsQuotedInPartWithItsLength) {
  // The limit is 200 characters, as the second case shows: 200 x and one y make 201. The last case
  // counts 199 + 1 + 1 + 1 = 202, and the line feed's escape is the 200th and last character
  // quoted.
  const std::string head(kLongestQuote, 'x');
  struct Case {
    std::string cell;
    std::string quoted;
  } cases[] = {
      {head, "\"" + head + "\""},
      {head + "y", "\"" + head + "\"... (201 characters)"},
      {std::string(3'000'000, 'x'), "\"" + head + "\"... (3000000 characters)"},
      {std::string(kLongestQuote - 1, 'x') + "\n\xff\xc3\xa9",
       "\"" + std::string(kLongestQuote - 1, 'x') + "<U+000A>\"... (202 characters)"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedCell(c.cell), c.quoted) << c.cell.size();
}

TEST(NameFaultTest, RefusesWhatADataBaseNameCannotHold) {
  struct Case {
    std::string name;
    bool refused;
  } cases[] = {
      {"M. avium-intracellulare complex", false},
      {std::string(255, 'n'), false},
      {std::string(256, 'n'), true},
      {"", true},
      {"say \"hi\"", true},
      {"Ctrl-Z \x1A", true},
      {"ends in a tab\t", true},
      {"a, b", false},
      {"  blanks  ", false},
      // clang-format off
      {"\x81" "ber", false},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(nameFault(c.name).has_value(), c.refused) << c.name;
}

TEST(DatabaseTextTest, NamesAndPercentagesReadBackThroughTheProgramsReader) {
  const std::vector<std::string> names{"plain", "a,b", " leading", "trailing ", "  both  ",
                                       // clang-format off
                                       "in  between", "\x81" "ber", "x"};
  // clang-format on
  const std::vector<std::vector<int16_t>> percent{{1, 50, 99}, {0, 100, 7}};
  TempDir dir;
  dir.write("NAMES.DAT", nameFileText(names));
  dir.write("MATRIX.DAT", matrixFileText(percent));
  EXPECT_EQ(contents(dir.path() / "MATRIX.DAT"), "1,50,99\r\n0,100,7\r\n");
  // Only the name with a comma gets quotes, and they must be gone again after reading.
  EXPECT_EQ(nameFileText({"a,b", "c"}), "\"a,b\"\r\nc\r\n");

  DataDirectory directory(dir.path());
  DatabaseFieldReader nameReader(directory, "NAMES.DAT");
  for (const std::string& name : names) EXPECT_EQ(nameReader.readStringField(), name);
  DatabaseFieldReader matrixReader(directory, "MATRIX.DAT");
  // The reader is not told where a row ends: six calls in a line cover both rows.
  for (const auto& row : percent)
    for (int16_t value : row) EXPECT_EQ(matrixReader.readIntegerField(), value);
}

}  // namespace
}  // namespace korvid

#include "matrix/csv.h"

#include <gtest/gtest.h>

namespace korvid {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvReaderTest, ReadsQuotedAndUnquotedFieldsWithEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<Fields> records;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},                   // LF, no line end at the end
      {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},                 // CR alone
      {"\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
      {"\"two\r\nlines\",z\r\n", {{"two\r\nlines", "z"}}},      // a line break inside quotes
      {"a,,\r\n", {{"a", "", ""}}},                             // empty fields, a trailing comma
      {"\"\"\r\n", {{""}}},
      {" a , b \r\n", {{" a ", " b "}}},                        // blanks belong to the field
      {"a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},                 // an empty line is one empty field
      {"\xEF\xBB\xBFspecies,T1\r\n", {{"species", "T1"}}},      // byte order mark skipped
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records = readCsv(c.text);
    ASSERT_EQ(records.size(), c.records.size()) << c.text;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].fields, c.records[i]) << c.text;
      EXPECT_EQ(records[i].error, "") << c.text;
    }
  }
}

// The reader sees only the bytes it is given: what follows them in memory
// (here a double quote, which would open a field) is never read.
TEST(CsvReaderTest, ATrailingCommaAtTheEndOfTheInputEndsTheRecordWithAnEmptyField) {
  for (std::string buffer : {"x,\"", "a,b\r\nx,\"", "\"q\",\""}) {
    std::string_view input(buffer.data(), buffer.size() - 1);
    std::vector<CsvRecord> records = readCsv(input);
    ASSERT_FALSE(records.empty()) << input;
    EXPECT_EQ(records.back().error, "") << input;
    EXPECT_EQ(records.back().fields.back(), "") << input;
    EXPECT_EQ(records.back().fields.size(), 2u) << input;
  }
}

TEST(CsvReaderTest, RecordsStartLinesCountLineBreaksInsideQuotes) {
  std::vector<CsvRecord> records = readCsv("a\r\n\"b\r\nb\nb\",c\r\nd\ne\r\n");
  std::vector<int> lines;
  for (const CsvRecord& record : records) lines.push_back(record.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 5, 6}));
}

TEST(CsvReaderTest, AMalformedRecordIsReportedAndReadingGoesOnAtTheNextLine) {
  struct Case {
    std::string text;
    std::string error;
    std::vector<Fields> after;  // the records read after the malformed one
  } cases[] = {
      {"ab\"c,d\r\nok\r\n", "a double quote inside a field that is not enclosed in double quotes", {{"ok"}}},
      {"\"ab\"c,d\r\nok\r\n", "text after the closing double quote of a field", {{"ok"}}},
      {"x,\"open\r\nok\r\n", "the quoted field is not closed", {}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records = readCsv(c.text);
    ASSERT_EQ(records.size(), 1 + c.after.size()) << c.text;
    EXPECT_EQ(records[0].error, c.error) << c.text;
    EXPECT_EQ(records[0].line, 1);
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(records[i + 1].fields, c.after[i]) << c.text;
  }
}

TEST(CsvWriterTest, QuotesOnlyWhereTheFieldNeedsItAndReadsBackTheSame) {
  struct Case {
    std::string text;
    std::string field;
  } cases[] = {
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {" padded", "\" padded\""},
      {"padded ", "\"padded \""},
      {"", ""},
  };
  Fields all;
  for (const Case& c : cases) {
    EXPECT_EQ(csvField(c.text), c.field) << c.text;
    all.push_back(c.text);
  }
  std::string row = csvRow(all);
  EXPECT_TRUE(row.ends_with("\r\n"));
  std::vector<CsvRecord> records = readCsv(row);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fields, all);
}

}  // namespace
}  // namespace korvid

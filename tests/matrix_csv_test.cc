#include "matrix/csv.h"

#include <gtest/gtest.h>

#include <istream>

#include "piecewise_input.h"

namespace korvid {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvReaderTest, ReadsQuotedAndUnquotedFieldsWithEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<Fields> records;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},    // LF, no line end at the end
      {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},  // CR alone
      {"\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
      {"\"two\r\nlines\",z\r\n", {{"two\r\nlines", "z"}}},  // a line break inside quotes
      {"a,,\r\n", {{"a", "", ""}}},                         // empty fields, a trailing comma
      {"\"\"\r\n", {{""}}},
      {" a , b \r\n", {{" a ", " b "}}},                    // blanks belong to the field
      {"a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},             // an empty line is one empty field
      {"\xEF\xBB\xBFspecies,T1\r\n", {{"species", "T1"}}},  // byte order mark skipped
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
      {"ab\"c,d\r\nok\r\n",
       "a double quote inside a field that is not enclosed in double quotes",
       {{"ok"}}},
      {"\"ab\"c,d\r\nok\r\n", "text after the closing double quote of a field", {{"ok"}}},
      {"x,\"open\r\nok\r\n", "the quoted field is not closed", {}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records = readCsv(c.text);
    ASSERT_EQ(records.size(), 1 + c.after.size()) << c.text;
    EXPECT_EQ(records[0].error, c.error) << c.text;
    EXPECT_EQ(records[0].line, 1);
    for (std::size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(records[i + 1].fields, c.after[i]) << c.text;
  }
}

// A field is kept up to the longest text, in characters (a UTF-8 sequence
// counts once); a longer one makes its record malformed with its length,
// and reading goes on at the next line, a quoted field's line breaks counted.
// A record keeps a bounded number of fields in the same way.
TEST(CsvReaderTest, AFieldOrARecordPastItsBoundIsReportedAndNotKept) {
  const std::string longest(kLongestCsvField, 'x');
  std::string accents;
  for (std::size_t i = 0; i < kLongestCsvField; ++i) accents += "\xc3\xa9";
  Fields allColumns{"a"};
  std::string manyColumns = "a";
  for (std::size_t i = 1; i < kMostCsvFields; ++i) {
    manyColumns += ",+";
    allColumns.push_back("+");
  }
  struct Case {
    std::string text;
    std::string error;
    Fields kept;  // the fields of the first record
    int nextLine;
  } cases[] = {
      {"a," + longest + "\r\nok\r\n", "", {"a", longest}, 2},
      {"a,\"" + longest + "\"\r\nok\r\n", "", {"a", longest}, 2},
      {"a," + accents + "\nok\n", "", {"a", accents}, 2},
      {"a," + longest + "x,b\r\nok\r\n",
       "column 2 holds 32768 characters, more than the 32767 a cell may hold",
       {"a"},
       2},
      {"a,\"" + longest + "\r\n\r\nx\",b\r\nok\r\n",
       "column 2 holds 32772 characters, more than the 32767 a cell may hold",
       {"a"},
       4},
      {"a," + accents + "\xc3\xa9\nok\n",
       "column 2 holds 32768 characters, more than the 32767 a cell may hold",
       {"a"},
       2},
      {std::string(1'000'000, 'z') + "\nok\n",
       "column 1 holds 1000000 characters, more than the 32767 a cell may hold",
       {},
       2},
      {manyColumns + "\nok\n", "", allColumns, 2},
      {manyColumns + ",+,\"+\r\n\"\nok\n", "more than 256 columns", allColumns, 3},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records = readCsv(c.text);
    ASSERT_EQ(records.size(), 2u) << c.error;
    EXPECT_EQ(records[0].error, c.error);
    EXPECT_EQ(records[0].fields, c.kept) << c.error;
    EXPECT_EQ(records[1].fields, Fields{"ok"}) << c.error;
    EXPECT_EQ(records[1].line, c.nextLine) << c.error;
  }
}

// A line of any length from a stream is read through, no more of it kept
// than the bound, and the next line is read as usual.
TEST(CsvReaderTest, AStreamOfOneEndlessLineIsReadThroughToTheNext) {
  PiecewiseInput input(std::string(20'000'000, '\0') + "\nA1,+\n", 65536);
  std::istream in(&input);
  CsvReader reader(in);
  std::optional<CsvRecord> record = reader.next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->error,
            "column 1 holds 20000000 characters, more than the 32767 a cell may hold");
  EXPECT_TRUE(record->fields.empty());
  record = reader.next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->fields, (Fields{"A1", "+"}));
}

TEST(CsvReaderTest, AStreamHandedOutInPiecesOfAnySizeReadsAsTheWholeText) {
  // A field of the longest text in two-byte characters, and one character
  // more: each piece's bytes counted as characters, not as bytes.
  std::string accents;
  for (std::size_t i = 0; i < kLongestCsvField; ++i) accents += "\xc3\xa9";
  const std::string texts[] = {
      "a," + accents + "\nok\n",
      "a," + accents + "\xc3\xa9,b\nok\n",
      "a,b\r\nc,d\r\n",
      "a,b\rc,d\r",
      "a,\r\n\"b\",\r\n,\"\"\r\n",  // a field ending a piece after its comma
      "\"x \"\"y\"\"\",\"two\r\nlines\"\r\"three\rlines\",z\n",
      "\xEF\xBB\xBFspecies,T1\r\n\xEF\xBB\xBFkept\r\n",  // only the text's first mark is skipped
      "\xEF\xBBnot a mark\r\n",
      "ab\"c,d\r\n\"ab\"c,d\rok\n,\"open\r\nnever\r\n",
  };
  for (const std::string& text : texts) {
    std::vector<CsvRecord> whole = readCsv(text);
    for (std::size_t piece : {1, 2, 3, 4, 1000}) {
      PiecewiseInput input(text, piece);
      std::istream in(&input);
      CsvReader reader(in);
      for (const CsvRecord& expected : whole) {
        std::optional<CsvRecord> record = reader.next();
        ASSERT_TRUE(record) << text << " in pieces of " << piece;
        EXPECT_EQ(record->fields, expected.fields) << text << " in pieces of " << piece;
        EXPECT_EQ(record->line, expected.line) << text << " in pieces of " << piece;
        EXPECT_EQ(record->error, expected.error) << text << " in pieces of " << piece;
      }
      EXPECT_FALSE(reader.next()) << text << " in pieces of " << piece;
    }
  }
}

// A field's end found wherever it stands among the bytes around it: after
// fields of every length up to past two words of eight, each way a field
// can end, after plain and two-byte characters.
TEST(CsvReaderTest, AFieldEndsAtItsFirstCommaQuoteOrLineEndWhereverItStands) {
  for (const std::string unit : {"x", "\xc3\xa9"}) {
    for (std::size_t length = 0; length <= 17; ++length) {
      std::string field;
      for (std::size_t i = 0; i < length; ++i) field += unit;
      const struct {
        std::string text;
        Fields fields;
        std::string error;
      } cases[] = {
          {field + ",b\n", {field, "b"}, ""},
          {field + "\r\nb\n", {field}, ""},
          {field + "\rb\n", {field}, ""},
          {field + "\nb,c\n", {field}, ""},
          {"a," + field, {"a", field}, ""},
          {"p" + field + "\"q\n",
           {},
           "a double quote inside a field that is not enclosed in double quotes"},
      };
      for (const auto& c : cases) {
        std::vector<CsvRecord> records = readCsv(c.text);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].error, c.error) << length;
        if (c.error.empty()) {
          EXPECT_EQ(records[0].fields, c.fields) << length;
        }
      }
    }
  }
}

// One record read into again and again holds each time what a record of
// its own would: no field, line or fault of the record before.
TEST(CsvReaderTest, ARecordReadIntoAgainHoldsNothingOfTheOneBefore) {
  std::string manyColumns = "m";
  for (std::size_t i = 0; i < kMostCsvFields + 2; ++i) manyColumns += ",+";
  const std::string text = "a,b,c\r\nd\r\n\"e\"x,f\r\n\r\ng,\"h\"\r\n" + manyColumns + "\r\nlong," +
                           std::string(kLongestCsvField + 1, 'z') + ",after\r\nlast,\"open";
  const std::vector<CsvRecord> expected = readCsv(text);
  ASSERT_EQ(expected.size(), 8u);
  CsvReader reader(text);
  CsvRecord record;
  for (const CsvRecord& each : expected) {
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.fields, each.fields) << each.line;
    EXPECT_EQ(record.line, each.line);
    EXPECT_EQ(record.error, each.error) << each.line;
  }
  EXPECT_FALSE(reader.next(record));
  EXPECT_EQ(record.line, expected.back().line);  // left as it was
}

TEST(CsvReaderTest, ReadsAStreamNoFurtherThanTheRecordItReturns) {
  PiecewiseInput input("a,\"b\r\nb\"\r\nc\r\n", 1);
  std::istream in(&input);
  CsvReader reader(in);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(input.delivered(), 10u);  // through the CR LF that ends the record
  ASSERT_TRUE(reader.next());
  EXPECT_FALSE(reader.next());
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

// A spreadsheet takes a cell beginning with =, +, -, @, a tab or a CR for a
// formula; the apostrophe before it makes it text, and reading takes off
// exactly what writing put on.
TEST(SpreadsheetCellTest, TextThatCouldBeAFormulaGetsAnApostropheAndReadsBackTheSame) {
  struct Case {
    std::string text;
    std::string cell;
  } cases[] = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1+1", "'+1+1"},
      {"-x", "'-x"},
      {"-", "'-"},
      {"+", "'+"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "'\r=1"},
      {"'=x", "''=x"},  // an apostrophe of its own stays
      {"''-", "'''-"},
      {"'plain", "'plain"},  // nothing a spreadsheet would take for a formula
      {"'", "'"},
      {"-1", "-1"},  // numbers are numbers to a spreadsheet
      {"+12.5", "+12.5"},
      {"-0.47", "-0.47"},
      {"-1.", "'-1."},
      {"-1e5", "'-1e5"},
      {"M. kansasii", "M. kansasii"},
      {"a=b", "a=b"},
      {"", ""},
  };
  Fields texts;
  for (const Case& c : cases) {
    EXPECT_EQ(spreadsheetCell(c.text), c.cell) << c.text;
    EXPECT_EQ(spreadsheetText(c.cell), c.text) << c.cell;
    texts.push_back(c.text);
  }
  // Text as a spreadsheet writes it, without the apostrophe.
  EXPECT_EQ(spreadsheetText("=x"), "=x");
  EXPECT_EQ(spreadsheetText("-"), "-");

  std::vector<CsvRecord> records = readCsv(csvRow(texts));
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].fields.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(records[0].fields[i], cases[i].cell);
}

// A cell appended to a row is the field of the spreadsheet cell, where
// both the apostrophe and the quotes are needed too.
TEST(CsvCellTest, AppendsTheFieldOfTheSpreadsheetCell) {
  const std::string texts[] = {"plain",   "a,b",     "=a,b",    "=x ",   " =x", "-\"q\"",
                               "@\nline", " padded", "padded ", "-0.47", "'=x", ""};
  for (const std::string& text : texts) {
    std::string row = "before,";
    appendCsvCell(row, text);
    EXPECT_EQ(row, "before," + csvField(spreadsheetCell(text))) << text;
  }
}

}  // namespace
}  // namespace korvid

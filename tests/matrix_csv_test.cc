#include "matrix/csv.h"

#include <gtest/gtest.h>

#include <istream>
#include <random>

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

// The records of a stream cut into parts, each part read on its own as a
// thread reads it and each long record read by the stream's reader: the
// records that reading the whole text gives, in order, lines and faults
// included.
std::vector<CsvRecord> recordsOfParts(const std::string& text, std::size_t piece,
                                      std::size_t mostBytes, std::size_t mostRecords) {
  PiecewiseInput input(text, piece);
  std::istream in(&input);
  CsvReader reader(in);
  std::vector<CsvRecord> records;
  for (;;) {
    std::string part;
    const int firstLine = reader.line();
    std::size_t count = 0;
    const CsvReader::PartEnd end = reader.nextPart(part, mostBytes, mostRecords, count);
    CsvReader partReader = CsvReader::ofPart(part, firstLine);
    std::size_t read = 0;
    for (; std::optional<CsvRecord> record = partReader.next(); ++read)
      records.push_back(std::move(*record));
    EXPECT_EQ(read, count) << "a part of " << text.substr(0, 60);
    EXPECT_LE(count, mostRecords);
    if (end == CsvReader::PartEnd::longRecord) {
      std::optional<CsvRecord> record = reader.next();
      EXPECT_TRUE(record) << "no long record in " << text.substr(0, 60);
      if (record) records.push_back(std::move(*record));
    }
    if (end == CsvReader::PartEnd::end) return records;
  }
}

void expectSameRecords(const std::vector<CsvRecord>& read, const std::vector<CsvRecord>& whole,
                       const std::string& how) {
  ASSERT_EQ(read.size(), whole.size()) << how;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(read[i].fields, whole[i].fields) << how << ", record " << i + 1;
    EXPECT_EQ(read[i].line, whole[i].line) << how << ", record " << i + 1;
    EXPECT_EQ(read[i].error, whole[i].error) << how << ", record " << i + 1;
  }
}

TEST(CsvReaderTest, PartsCutFromAStreamReadAsTheWholeText) {
  const std::string longest(kLongestCsvField, 'x');
  const std::string beyondPart(kLongestPartRecord + 10, 'y');
  const std::string texts[] = {
      "a,b\r\nc,d\r\n",
      "a,b\rc,d\re\nf",
      "\r\n\n\r\r\n,\r\n",
      "a,\r\n\"b\",\r\n,\"\"\r\n",
      "\"x \"\"y\"\"\",\"two\r\nlines\"\r\"three\rlines\",z\n",
      "\xEF\xBB\xBFspecies,T1\r\n\xEF\xBB\xBFkept\r\n",
      "ab\"c,d\r\n\"ab\"c,d\rok\n,\"open\r\nnever\r\n",
      "a,\"b\"c,\"d\r\ne\"\r\nf\r\n",  // a fault ends the record at its line end
      // A field past its bound ends its record at its line end, a quote after it or not.
      "a," + longest + "x,\"b\r\nc\",d\r\nok\r\n",
      "a,\"" + longest + "x\r\n\",\"b\r\nc\"\r\nok\r\n",
      // Records longer than a part may hold, read by the stream's reader.
      beyondPart + "\r\nok\r\n" + beyondPart,
      "\"" + beyondPart + "\r\n\",\"q\"\r\nok\r\n\"" + beyondPart,
  };
  struct Limits {
    std::size_t bytes, records;
  } limits[] = {{1, 1}, {1 << 15, 2}, {7, 1000}, {1 << 15, 512}};
  for (const std::string& text : texts) {
    const std::vector<CsvRecord> whole = readCsv(text);
    for (std::size_t piece : {1, 2, 3, 5, 4096, 1 << 20}) {
      for (const Limits& limit : limits) {
        if (text.size() > 1000 && piece < 4096) continue;  // a long text byte by byte is slow
        std::string how = text.substr(0, 60) + " in pieces of " + std::to_string(piece) +
                          ", parts of " + std::to_string(limit.records);
        expectSameRecords(recordsOfParts(text, piece, limit.bytes, limit.records), whole, how);
      }
    }
  }
}

// Texts drawn from the bytes that decide where records end, read whole
// and in parts: each record is the same.
TEST(CsvReaderTest, SeededTextsOfQuotesCommasAndLineEndsReadInPartsAsWhole) {
  std::mt19937 random(4180);
  const std::string alphabet[] = {"a", ",", "\"", "\r", "\n", "\r\n", "\xc3\xa9", "\"\""};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
    const std::vector<CsvRecord> whole = readCsv(text);
    for (std::size_t piece : {1, 2, 1 << 20})
      for (std::size_t records : {1, 3})
        expectSameRecords(recordsOfParts(text, piece, 4, records), whole,
                          "\"" + text + "\" in pieces of " + std::to_string(piece));
  }
}

// A part ends where the stream holds nothing ready, once before each wait,
// so that the records read so far can be answered: here at each piece's
// end, with the records whole at that point.
TEST(CsvReaderTest, APartEndsWhereTheStreamPauses) {
  PiecewiseInput input("a,1\r\nb,2\r\nc,\"3\r\n3\"\r\nd,4\r", 7);
  std::istream in(&input);
  CsvReader reader(in);
  struct Expected {
    CsvReader::PartEnd end;
    std::string part;
    std::size_t delivered;
  } expected[] = {
      {CsvReader::PartEnd::pause, "a,1\r\n", 7},
      {CsvReader::PartEnd::pause, "b,2\r\n", 14},  // not the quoted field begun
      {CsvReader::PartEnd::pause, "c,\"3\r\n3\"\r\n", 21},
      {CsvReader::PartEnd::pause, "", 24},  // an LF may follow the CR
      {CsvReader::PartEnd::end, "d,4\r", 24},
  };
  for (const Expected& e : expected) {
    std::string part;
    std::size_t records = 0;
    EXPECT_EQ(reader.nextPart(part, 1 << 15, 512, records), e.end) << e.part;
    EXPECT_EQ(part, e.part);
    EXPECT_EQ(input.delivered(), e.delivered) << e.part;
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

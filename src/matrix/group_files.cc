/*
 * Reads a group's files both through the program's load and field by field, which also yields byte
 * offsets and tells whether fields are left over. readGroup joins the two: it loads the data base,
 * reads the unpadded names back from the files that load used, and copies the percentages out. A
 * RunTimeError on that path is worded by describeFailure and thrown on as GroupReadError, which
 * readGroupOrReport turns into a message and a null pointer. FileLines separately maps a byte
 * offset to a line number.
 */
#include "matrix/group_files.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "database/field_reader.h"
#include "matrix/matrix_commands.h"
#include "platform/cp437.h"
#include "platform/run_time_error.h"
#include "platform/visible_text.h"

namespace korvid {
// The number is compared as text, not parsed, so "01" or "+1" names no group.
std::optional<OrganismGroup> parseGroup(std::string_view text) {
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    if (text == std::to_string(group) || sameNameIgnoringCase(text, groupCode(group))) return group;
  return std::nullopt;
}

std::string groupChoices() {
  std::string choices = "1 to " + std::to_string(kGroupCount) + ", or ";
  for (OrganismGroup group = 1; group <= kGroupCount; ++group)
    choices += (group > 1 ? ", " : "") + std::string(groupCode(group));
  return choices;
}

ToolGroup builtInGroup(OrganismGroup group) {
  return {selectGroupRow(group),
          "Group " + std::to_string(group) + " " + std::string(groupTitle(group))};
}

std::filesystem::path databaseFilePath(const DataDirectory& directory, std::string_view fileName) {
  return directory.find(fileName).value_or(directory.path() / fileName);
}

std::string describeFailure(const DataDirectory& directory, const RunTimeError& error) {
  if (error.file().empty()) return errorReport(error);
  return visiblePath(databaseFilePath(directory, error.file())) + ": " + errorReport(error);
}

std::string quotedName(std::string_view cp437) { return "\"" + cp437ToUtf8(cp437) + "\""; }

std::optional<std::string> unscorableMatrix(const ToolGroup& group,
                                            const ReferenceDatabase& database) {
  for (int species = 1; species <= database.speciesCount(); ++species)
    for (int test = 1; test <= database.testCount(); ++test) {
      int16_t value = database.percent.at(species, test);
      // Both ends are allowed. The first value outside ends the search, since the message names no
      // particular one.
      if (value < 0 || value > 100)
        return group.label +
               " holds values outside 0..100, which cannot be scored; korvid-matrix check lists "
               "them";
    }
  return std::nullopt;
}

void readAsText(DatabaseFieldReader& reader, std::string& into) { reader.readStringField(into); }

namespace {

// The fields of the file that `open` opens into `reader`, at `lines`.
void readFields(const std::function<void(std::optional<DatabaseFieldReader>&)>& open, int count,
                LookupLines lines, TextFieldRead read, TextFields& into) {
  // Cleared before the open, so that a reused `into` holds no fields of an earlier file even when
  // the open throws.
  into = {};
  std::optional<DatabaseFieldReader> reader;
  {
    // The inner block ends this StatementLine before the one for the reads begins, so that each
    // failure is reported at the line of its own step.
    StatementLine statement(lines.open);
    open(reader);
  }
  StatementLine statement(lines.read);
  std::string field;
  try {
    while (into.fields.size() < static_cast<std::size_t>(count)) {
      read(*reader, field);
      into.fields.push_back(field);
    }
    // One read beyond `count`, whose text is not kept: success means that more fields follow,
    // while the file's end is the expected outcome and leaves moreFields false.
    reader->readStringField();
    into.moreFields = true;
  } catch (const RunTimeError& error) {
    // Recorded before the rethrow, so that a caller who catches the error still learns where the
    // field starts. The file's end is absorbed here, and callers must compare the number of fields
    // with `count` themselves.
    into.endOffset = reader->fieldOffset();
    if (error.code() != ErrorCode::inputPastEndOfFile) throw;
  }
}

}  // namespace

void readTextFields(const DataDirectory& directory, std::string_view fileName, int count,
                    LookupLines lines, TextFieldRead read, TextFields& into) {
  readFields(
      [&](std::optional<DatabaseFieldReader>& reader) { reader.emplace(directory, fileName); },
      count, lines, read, into);
}

void readLoadedTextFields(const ReferenceDatabase& database, LoadedFile file, int count,
                          LookupLines lines, TextFieldRead read, TextFields& into) {
  readFields(
      [&](std::optional<DatabaseFieldReader>& reader) { openLoadedFile(reader, database, file); },
      count, lines, read, into);
}

MatrixFields readMatrixFields(const DataDirectory& directory, const GroupRow& group) {
  StatementLine statement(line::readMatrixValue);
  DatabaseFieldReader reader(directory, group.matrixFile);
  MatrixFields fields;
  // Describes the field the reader handled last, so it must be called before the next read.
  auto field = [&] { return MatrixField{reader.fieldOffset(), reader.integerText()}; };
  try {
    while (fields.values.size() < static_cast<std::size_t>(group.speciesCount * group.testCount)) {
      reader.readIntegerField();
      fields.values.push_back(field());
    }
  } catch (const RunTimeError&) {
    // Any error stops the reading, not just the file's end. For 2 species and 3 tests, a file of
    // five values gives five entries and a stop with empty text for the sixth.
    fields.stop = field();
    return fields;
  }
  // All N x T values are in, so a failure from here on only decides moreFields and sets no stop.
  try {
    reader.readIntegerField();
  } catch (const RunTimeError& error) {
    // A field that does not read as a number is a field all the same.
    fields.moreFields = error.code() != ErrorCode::inputPastEndOfFile;
    return fields;
  }
  fields.moreFields = true;
  return fields;
}

// Each line end adds the offset of the byte after it. "A\r\nB\n" gives 0, 3 and 5; the 5 is the
// file's length, starts no line and is dropped, leaving two lines.
FileLines::FileLines(const std::filesystem::path& file) : starts_{0} {
  std::ifstream in(file, std::ios::binary);
  std::size_t offset = 0;
  for (int c = in.get(); c != EOF; c = in.get()) {
    ++offset;
    if (c == '\r' && in.peek() == '\n') continue;  // the LF ends the line
    if (c == '\r' || c == '\n') starts_.push_back(offset);
  }
  // The size check keeps the first line of an empty file, whose start, 0, also equals the final
  // offset.
  if (starts_.size() > 1 && starts_.back() == offset)
    starts_.pop_back();  // the end of the last line
}

int FileLines::lineAt(std::size_t offset) const {
  return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                          starts_.begin());
}

void loadSilently(const DataDirectory& directory, const GroupRow& group, ReferenceDatabase& into) {
  // The empty function takes the place of the one that would show the loading message.
  loadReferenceDatabase(directory, group, into, [] {});
}

std::unique_ptr<LoadedGroup> readGroup(const DataDirectory& directory, const GroupRow& row) {
  auto loaded = std::make_unique<LoadedGroup>();
  try {
    // Has to come first: the two reads below go to the files this load opened.
    loadSilently(directory, row, loaded->database);
    TextFields tests, names;
    readLoadedTextFields(loaded->database, LoadedFile::tests, row.testCount, kTestFileLines,
                         readAsText, tests);
    readLoadedTextFields(loaded->database, LoadedFile::names, row.speciesCount, kNameListLines,
                         readSpeciesName, names);
    loaded->matrix.testNames = std::move(tests.fields);
    loaded->matrix.speciesNames = std::move(names.fields);
  } catch (const RunTimeError& error) {
    throw GroupReadError(describeFailure(directory, error));
  }
  std::size_t names = loaded->matrix.speciesNames.size();
  // readLoadedTextFields returns quietly when the names run out, so the shortage is checked here
  // and given the same report as a read past the end, with the count added.
  if (names < static_cast<std::size_t>(row.speciesCount)) {
    RunTimeError pastEnd(ErrorCode::inputPastEndOfFile, kNameListLines.read,
                         std::string(row.nameFile));
    throw GroupReadError(describeFailure(directory, pastEnd) + " (the file holds " +
                         std::to_string(names) + " of the group's " +
                         std::to_string(row.speciesCount) + " names)");
  }
  // The load counts from 1 and GroupMatrix from 0: at(1, 1) becomes percent[0][0].
  for (int species = 1; species <= row.speciesCount; ++species) {
    std::vector<int16_t>& values = loaded->matrix.percent.emplace_back();
    for (int test = 1; test <= row.testCount; ++test)
      values.push_back(loaded->database.percent.at(species, test));
  }
  return loaded;
}

std::unique_ptr<LoadedGroup> readGroupOrReport(const DataDirectory& directory,
                                               const GroupRow& group, std::ostream& err) {
  try {
    return readGroup(directory, group);
  } catch (const GroupReadError& error) {
    // Only GroupReadError ends in a null pointer; other exceptions pass through to the caller.
    reportFailure(err, error.what());
    return nullptr;
  }
}

}  // namespace korvid

// A group's data base files read the way the program reads them: the load
// of the group (test names and percent matrix) and the name file read name
// by name with the same field reader. Failures are the program's own
// run-time errors, reported with the file they concern.
#ifndef KORVID_MATRIX_GROUP_FILES_H_
#define KORVID_MATRIX_GROUP_FILES_H_

#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/data_directory.h"
#include "database/field_reader.h"
#include "database/group_table.h"
#include "database/reference_database.h"
#include "database/species_catalogue.h"
#include "matrix/database_text.h"
#include "platform/run_time_error.h"

namespace korvid {

// A group's number or its code (groupCode) in either case; nothing for
// anything else.
std::optional<OrganismGroup> parseGroup(std::string_view text);
// What parseGroup takes, "1 to 4, or SMY, MYC, CRA, CRP".
std::string groupChoices();

// The group a command works on: its row of the group table (in tests, a
// row of their own) and the name the tool's messages give it.
struct ToolGroup {
  GroupRow row;
  std::string label;  // e.g. "Group 2 Mycobacterium"
};
ToolGroup builtInGroup(OrganismGroup group);

// The lines at which the tool reads a name file through, as the program's
// species list does.
inline constexpr LookupLines kNameListLines = kSpeciesListLines;

// The lines of the program's load that open and read the test file; the
// tool reads the test names again at them (without the load's padding), so
// that a failure is reported as the load would report it.
inline constexpr LookupLines kTestFileLines{line::openTestFile, line::readTestName};

// Where a data base file of the group is, or would be when it is missing.
std::filesystem::path databaseFilePath(const DataDirectory& directory, std::string_view fileName);

// "DIR/MYCIDAT.DAT: Input past end of file in line 530 of module ...": the
// program's report of a run-time error, after the path of the file that the
// error names (the bare report for an error that names none).
std::string describeFailure(const DataDirectory& directory, const RunTimeError& error);

// A failed read of a group's files, its message made by describeFailure.
class GroupReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first `count` text fields of a file, read at `lines` into `into`;
// fewer when the file ends before. `moreFields` tells whether any field
// follows them. An error other than the file's end is thrown, `into`
// keeping the fields read before it.
struct TextFields {
  std::vector<std::string> fields;
  bool moreFields = false;
  std::size_t endOffset = 0;  // where the field that is missing or failed starts
};
// How each field is read: as text (readAsText), or as a species name
// (readSpeciesName), by the program's own rule for it.
using TextFieldRead = void (*)(DatabaseFieldReader&, std::string&);
void readAsText(DatabaseFieldReader& reader, std::string& into);
void readTextFields(const DataDirectory& directory, std::string_view fileName, int count,
                    LookupLines lines, TextFieldRead read, TextFields& into);
// The same from the loaded group's name or test file, the one its load
// read (openLoadedFile): the fields of the data base that was loaded, even
// when an import has put new files in place since.
void readLoadedTextFields(const ReferenceDatabase& database, LoadedFile file, int count,
                          LookupLines lines, TextFieldRead read, TextFields& into);

// A field of the matrix file: where it starts (a byte offset) and its text.
struct MatrixField {
  std::size_t offset = 0;
  std::string text;
};

// The matrix file's values read in order until its end or a value that
// fails, at most the group's N x T: the field of each value read, the field
// at which reading stopped short of N x T (empty text at the file's end),
// and whether any field follows them.
struct MatrixFields {
  std::vector<MatrixField> values;
  std::optional<MatrixField> stop;
  bool moreFields = false;
};
MatrixFields readMatrixFields(const DataDirectory& directory, const GroupRow& group);

// The lines of a file, which a CR LF, an LF or a CR ends.
class FileLines {
 public:
  // A file that cannot be read has one line.
  explicit FileLines(const std::filesystem::path& file);
  // The line (1-based) that holds the byte at `offset`.
  int lineAt(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;  // the offset of each line's first byte
};

// A code page 437 name for the tool's messages: in UTF-8, between double
// quotes.
std::string quotedName(std::string_view cp437);

// Why the tool does not score the loaded group, or nothing: the scoring is
// defined for percentages within 0..100 only.
std::optional<std::string> unscorableMatrix(const ToolGroup& group,
                                            const ReferenceDatabase& database);

// The loaded group and its contents with the names as written in the files
// (the test names without the padding of the load).
struct LoadedGroup {
  ReferenceDatabase database;
  GroupMatrix matrix;
};

// Loads the group and reads all N species names. Throws GroupReadError.
std::unique_ptr<LoadedGroup> readGroup(const DataDirectory& directory, const GroupRow& group);
// readGroup, or nothing after writing why to `err`.
std::unique_ptr<LoadedGroup> readGroupOrReport(const DataDirectory& directory,
                                               const GroupRow& group, std::ostream& err);

// Loads the group as the program does, without its loading message.
// Throws RunTimeError.
void loadSilently(const DataDirectory& directory, const GroupRow& group, ReferenceDatabase& into);

}  // namespace korvid

#endif  // KORVID_MATRIX_GROUP_FILES_H_

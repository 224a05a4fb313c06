// A group's data base as the companion tool handles it, and the text of its
// three files.
#ifndef KORVID_MATRIX_DATABASE_TEXT_H_
#define KORVID_MATRIX_DATABASE_TEXT_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvid {

// Names in code page 437, percentages as read: percent[s - 1][t - 1] is
// P(s, t).
struct GroupMatrix {
  std::vector<std::string> speciesNames;
  std::vector<std::string> testNames;
  std::vector<std::vector<int16_t>> percent;
};

// The percentage that stands for "not known".
inline constexpr int16_t kUnknownPercent = 50;

// UTF-8 text turned into code page 437, or why it cannot be: a byte
// sequence that is not UTF-8, or a character the code page lacks.
struct Cp437Text {
  std::string text;
  std::string error;  // empty when the text converted
};
Cp437Text utf8ToCp437(std::string_view utf8);

// A cell's text for a message: between double quotes, made visible as a
// path is (visibleText: a control character as its code point, e.g.
// <U+000A>, a byte that is not UTF-8 as <0xFF>), so that the message shows
// what the cell holds and nothing in it acts on the terminal. A cell of more than
// kLongestQuote characters (a byte that is not UTF-8 counts as one) is
// quoted that far, followed by ... and its length, e.g. "xx..." (40000
// characters): the message fits on a screen, escapes and all.
inline constexpr std::size_t kLongestQuote = 200;
std::string quotedCell(std::string_view utf8);

// The longest name a data base file may hold, in characters.
inline constexpr std::size_t kLongestName = 255;

// Why a species or test name (code page 437) cannot go into a data base
// file, or nothing: it is empty or too long, or it holds a double quote
// (the format has no way to write one inside a name) or a control code
// (line ends, Ctrl-Z and NUL have meanings in the file, and the screen
// shows none of them).
std::optional<std::string> nameFault(std::string_view name);

// A name as a field of a name or test file: between double quotes when it
// holds a comma or a blank at either end, which the reader would otherwise
// split on or trim.
std::string databaseNameField(std::string_view name);

// One field per line, lines ended by CR LF.
std::string nameFileText(const std::vector<std::string>& names);
// One species per line, its percentages separated by commas, CR LF.
std::string matrixFileText(const std::vector<std::vector<int16_t>>& percent);

// The file's bytes into `text`, or why they cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string& text);

// The most bytes a matrix file is read to. The largest matrix (5000
// species, 150 tests), every name of the longest length quoted and its
// quotes doubled, takes under 6 MB; a device or a file without end (a FIFO
// fed for ever, /dev/zero) must not take the memory.
inline constexpr std::size_t kLargestMatrixFileBytes = 64 * 1024 * 1024;
// readFileBytes of a file of at most `mostBytes`: a larger one cannot be
// read, the fault saying it is larger than any `fileKind` ("matrix file"),
// and what was read of it is not kept.
std::optional<std::string> readFileBytesUpTo(const std::filesystem::path& path, std::string& text,
                                             std::size_t mostBytes, std::string_view fileKind);
// readFileBytesUpTo of a matrix file (import's and --matrix's), at most
// kLargestMatrixFileBytes.
std::optional<std::string> readMatrixFileBytes(const std::filesystem::path& path,
                                               std::string& text);

}  // namespace korvid

#endif  // KORVID_MATRIX_DATABASE_TEXT_H_

/*
 * Checks a tab-separated evidence file against a group's names and percentages and, when the two
 * agree, counts how many values are sourced, recalled and unknown. summarizeEvidence finds and
 * opens the file and gives the stream to an EvidenceReader, which collects one basis per species
 * and test in a map. The counts and the table of unknown values both come from that map, so read
 * has to run before notKnown. A disagreement travels as a std::runtime_error up to
 * summarizeEvidence, which keeps its message as the summary's text and leaves matches false.
 */
#include "matrix/evidence_shares.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "matrix/database_text.h"

namespace korvid {
namespace {

// Compared as a whole, so that a renamed, moved or added column is refused before readRow takes
// the fields by position.
constexpr std::string_view kHeader = "species\ttest\tcode\tbasis\tsource\tevidence";

// The codes of the coded tables and their percentages, as tools/make_data.py
// writes them ("?" has no row).
std::optional<int16_t> codePercent(std::string_view code) {
  static const std::map<std::string_view, int16_t> percent{
      {"+", 99}, {"(+)", 90}, {"v", 50}, {"(-)", 10}, {"-", 1}};
  auto found = percent.find(code);
  if (found == percent.end()) return std::nullopt;
  return found->second;
}

// Empty fields are kept, "a\t\tb" giving "a", "" and "b": n tabs make n + 1 fields, which the
// column count in readRow relies on.
std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The 1-based place of a name, as PercentMatrix counts. The names are in code page 437 and the
// file in UTF-8, so the field is converted first; one that cannot be converted counts as not
// found. Of equal names the first is taken.
std::optional<int> numberOf(const std::vector<std::string>& names, const std::string& utf8) {
  Cp437Text name = utf8ToCp437(utf8);
  if (!name.error.empty()) return std::nullopt;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name.text) return static_cast<int>(i) + 1;
  return std::nullopt;
}

std::string share(int count, int total, std::string_view kind) {
  char percent[16];
  // 100.0 comes first to keep the division out of integers: 1 of 3 gives "33.3". Each share is
  // rounded by itself, so three of them need not add up to 100.0.
  std::snprintf(percent, sizeof percent, "%.1f", 100.0 * count / total);
  return std::string(percent) + " % " + std::string(kind) + " (" + std::to_string(count) + ")";
}

enum class Basis { sourced, recalled };

// Keeps references to the constructor's arguments, which must outlive it, and adds up rows across
// calls: one reader serves one file.
class EvidenceReader {
 public:
  EvidenceReader(const GroupRow& group, const std::vector<std::string>& species,
                 const std::vector<std::string>& tests, const PercentMatrix& percent)
      : group_(group), species_(species), tests_(tests), percent_(percent) {}

  // The shares, or throws std::runtime_error with the first disagreement.
  std::string read(std::istream& in) {
    std::string line;
    bool header = false;
    for (int number = 1; std::getline(in, line); ++number) {
      // The stream is opened in binary, so a CR LF line still ends in its CR here; left in place,
      // it would make the header row differ from kHeader.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Skipped lines still advance `number`, so that messages give the line as an editor counts
      // it.
      if (line.empty() || line.front() == '#') continue;
      if (!header) {
        if (line != kHeader)
          throw std::runtime_error("line " + std::to_string(number) + ": not the header row");
        header = true;
        continue;
      }
      readRow(number, tabFields(line));
    }
    if (!header) throw std::runtime_error("no header row");
    return shares();
  }

  // After read: [s - 1][t - 1], the value has no row.
  std::vector<std::vector<bool>> notKnown() const {
    // Meaningful only once read has returned without throwing, for until then a missing row may
    // just not have been reached.
    std::vector<std::vector<bool>> cells(
        static_cast<std::size_t>(group_.speciesCount),
        std::vector<bool>(static_cast<std::size_t>(group_.testCount)));
    for (int s = 1; s <= group_.speciesCount; ++s)
      for (int t = 1; t <= group_.testCount; ++t)
        cells[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(t - 1)] =
            !cells_.count({s, t});
    return cells;
  }

 private:
  void readRow(int number, const std::vector<std::string>& fields) {
    std::string where = "line " + std::to_string(number) + ": ";
    // Comes before any use of `fields`, whose six places are indexed without a further check.
    if (fields.size() != 6)
      throw std::runtime_error(where + std::to_string(fields.size()) + " columns, not 6");
    std::optional<int> s = numberOf(species_, fields[0]);
    if (!s) throw std::runtime_error(where + "no species \"" + fields[0] + "\" in the name file");
    std::optional<int> t = numberOf(tests_, fields[1]);
    if (!t) throw std::runtime_error(where + "no test \"" + fields[1] + "\" in the test file");
    std::optional<int16_t> expected = codePercent(fields[2]);
    if (!expected) throw std::runtime_error(where + "unknown code \"" + fields[2] + "\"");
    // The code must give exactly the value held: "(+)" stands for 90, so a matrix value of 95 is a
    // disagreement.
    int16_t held = percent_.at(*s, *t);
    if (held != *expected)
      throw std::runtime_error(where + fields[0] + ", " + fields[1] + ": code " + fields[2] + " (" +
                               std::to_string(*expected) + ") but the matrix holds " +
                               std::to_string(held));
    if (fields[3] != "sourced" && fields[3] != "recalled")
      throw std::runtime_error(where + "basis \"" + fields[3] + "\"");
    Basis basis = fields[3] == "sourced" ? Basis::sourced : Basis::recalled;
    // A value may have several rows. emplace leaves an earlier entry alone, and only a sourced row
    // overrides it, so one sourced row makes the value sourced whatever the order of the rows.
    auto [cell, inserted] = cells_.emplace(std::pair{*s, *t}, basis);
    if (!inserted && basis == Basis::sourced) cell->second = basis;
  }

  std::string shares() const {
    int sourced = 0;
    for (const auto& [cell, basis] : cells_) sourced += basis == Basis::sourced;
    int recalled = static_cast<int>(cells_.size()) - sourced;
    int total = group_.speciesCount * group_.testCount;
    // The rows were checked against the matrix one by one; this is the other direction, a value
    // that no row covers. It must run before the rest is counted as unknown.
    for (int s = 1; s <= group_.speciesCount; ++s)
      for (int t = 1; t <= group_.testCount; ++t)
        if (!cells_.count({s, t}) && percent_.at(s, t) != kUnknownPercent)
          throw std::runtime_error("species " + std::to_string(s) + ", test " + std::to_string(t) +
                                   ": " + std::to_string(percent_.at(s, t)) +
                                   " has no row (a value without one is unknown, 50)");
    // With 4 species and 5 tests, 12 sourced and 5 recalled values leave 20 - 12 - 5 = 3: "60.0 %
    // sourced (12), 25.0 % recalled (5), 15.0 % unknown (3)".
    int unknown = total - sourced - recalled;
    return share(sourced, total, "sourced") + ", " + share(recalled, total, "recalled") + ", " +
           share(unknown, total, "unknown");
  }

  const GroupRow& group_;
  const std::vector<std::string>& species_;
  const std::vector<std::string>& tests_;
  const PercentMatrix& percent_;
  // Keyed by species and test number, both from 1. Its size counts values, not rows.
  std::map<std::pair<int, int>, Basis> cells_;
};

}  // namespace

std::optional<EvidenceSummary> summarizeEvidence(const DataDirectory& directory,
                                                 const GroupRow& group,
                                                 const std::vector<std::string>& speciesNames,
                                                 const std::vector<std::string>& testNames,
                                                 const PercentMatrix& percent) {
  std::optional<std::string> fileName = evidenceFileName(group);
  if (!fileName) return std::nullopt;
  std::optional<std::filesystem::path> path = directory.find(*fileName);
  if (!path) return std::nullopt;
  // Starts as not matching, so each early or failed way out below returns it with only the text
  // filled in.
  EvidenceSummary summary{*fileName, false, "", {}};
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    summary.text = "cannot be read";
    return summary;
  }
  try {
    EvidenceReader reader(group, speciesNames, testNames, percent);
    summary.text = reader.read(in);
    summary.notKnown = reader.notKnown();
    // Set last, after both steps that fill the summary: a throw from read leaves matches false and
    // notKnown empty.
    summary.matches = true;
  } catch (const std::runtime_error& disagreement) {
    summary.text = disagreement.what();
  }
  return summary;
}

std::optional<std::vector<std::vector<bool>>> notKnownByEvidence(const DataDirectory& directory,
                                                                 const GroupRow& group,
                                                                 const GroupMatrix& matrix,
                                                                 const PercentMatrix& percent) {
  std::optional<EvidenceSummary> summary =
      summarizeEvidence(directory, group, matrix.speciesNames, matrix.testNames, percent);
  // A file that disagrees anywhere is treated like an absent one; none of its rows are used.
  if (!summary || !summary->matches) return std::nullopt;
  // Moved explicitly, since returning a member of a local object would otherwise copy the whole
  // table.
  return std::move(summary->notKnown);
}

std::string evidenceSentence(const EvidenceSummary& summary) {
  if (summary.matches) return summary.fileName + ": values " + summary.text;
  return summary.fileName + " does not describe these files (" + summary.text +
         "): no shares shown";
}

}  // namespace korvid

// The evaluation of a group's matrix as identification practice measures
// it: does each species' most typical organism identify as that species, and
// which species does no test tell apart.
#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "console/fatal_error.h"
#include "identify/identification_rules.h"
#include "identify/scoring.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "matrix/matrix_separation.h"
#include "platform/cp437.h"
#include "platform/number_field.h"
#include "platform/numbering.h"

namespace korvid {
namespace {

// A species' median organism is positive in the tests in which at least
// half of its strains are.
constexpr int kMedianPositive = 50;

std::string scoreText(float score) { return formatNumberField(score, 1, 3); }

std::string speciesLabel(const GroupMatrix& matrix, int species) {
  return std::to_string(species) + " " + cp437ToUtf8(numbered(matrix.speciesNames, species));
}

void printPatterns(const MatrixEvaluation& evaluation, const GroupMatrix& matrix,
                   std::ostream& out) {
  constexpr std::string_view kHeading = "pattern";
  std::size_t width = std::max(matrix.testNames.size(), kHeading.size());
  out << "\nMedian patterns (+ where P >= " << kMedianPositive
      << ", - otherwise), each identified as an isolate:\n";
  out << "      #  " << std::left << std::setw(static_cast<int>(width)) << kHeading << std::right
      << "  score  rank  species\n";
  for (const SelfIdentification& entry : evaluation.species) {
    bool listed = entry.failure.empty() && entry.rank > 0;
    out << std::setw(7) << entry.species << "  " << std::left << std::setw(static_cast<int>(width))
        << entry.pattern << std::right << std::setw(7) << (listed ? scoreText(entry.score) : "-")
        << std::setw(6) << (listed ? std::to_string(entry.rank) : "-") << "  "
        << cp437ToUtf8(numbered(matrix.speciesNames, entry.species)) << "\n";
  }
}

// The species that do not identify themselves; their count.
int printMisidentified(const MatrixEvaluation& evaluation, const GroupMatrix& matrix,
                       std::ostream& out) {
  std::vector<const SelfIdentification*> misidentified;
  for (const SelfIdentification& entry : evaluation.species)
    if (!entry.failure.empty() || entry.rank != 1) misidentified.push_back(&entry);
  if (misidentified.empty()) {
    out << "\nEvery species' median pattern identifies that species.\n";
    return 0;
  }
  out << "\nSpecies whose median pattern does not identify them: " << misidentified.size() << "\n";
  for (const SelfIdentification* entry : misidentified) {
    out << "  " << speciesLabel(matrix, entry->species) << ": ";
    if (!entry->failure.empty()) {
      out << entry->failure << "\n";
      continue;
    }
    if (entry->identifiedAs == 0)
      out << "no species scores 0.010";
    else
      out << "identified as " << speciesLabel(matrix, entry->identifiedAs) << " ("
          << scoreText(entry->identifiedScore) << ")";
    if (entry->rank > 0)
      out << "; its own score " << scoreText(entry->score) << ", rank " << entry->rank << "\n";
    else
      out << "; its own score below 0.010\n";
  }
  return static_cast<int>(misidentified.size());
}

void printPairs(const MatrixEvaluation& evaluation, const GroupMatrix& matrix, std::ostream& out) {
  if (evaluation.pairs.empty()) {
    out << "\nEvery two species differ by more than " << kSeparatingDifference
        << " points in some test.\n";
    return;
  }
  out << "\nPairs of species that no test separates by more than " << kSeparatingDifference
      << " points: " << evaluation.pairs.size() << "\n";
  for (const InseparablePair& pair : evaluation.pairs)
    out << "  " << speciesLabel(matrix, pair.first) << " / " << speciesLabel(matrix, pair.second)
        << ": largest difference " << pair.largestDifference << ", test " << pair.test << " "
        << quotedName(numbered(matrix.testNames, pair.test)) << "\n";
}

}  // namespace

MatrixEvaluation evaluateMatrix(const PercentView& matrix) {
  MatrixEvaluation evaluation;
  int speciesCount = matrix.speciesCount;
  int testCount = matrix.testCount;
  CandidateList candidates;
  for (int species = 1; species <= speciesCount; ++species) {
    SelfIdentification& entry = evaluation.species.emplace_back();
    entry.species = species;
    TestResults results(testCount);
    for (int test = 1; test <= testCount; ++test) {
      char result = matrix.at(species, test) >= kMedianPositive ? '+' : '-';
      results.set(test, result);
      entry.pattern += result;
    }
    try {
      scoreSpecies(matrix, results.codes(), candidates);
    } catch (const RunTimeError& error) {
      entry.failure = errorReport(error);
      continue;
    }
    if (candidates.count > 0) {
      entry.identifiedAs = candidates.species(1);
      entry.identifiedScore = candidates.score(1);
    }
    for (int row = 1; row <= candidates.count; ++row)
      if (candidates.species(row) == species) {
        // Equal scores share a rank: a species tied for first identifies itself.
        entry.rank = row;
        while (entry.rank > 1 && candidates.score(entry.rank - 1) == candidates.score(row))
          --entry.rank;
        entry.score = candidates.score(row);
      }
  }
  for (int first = 1; first <= speciesCount; ++first)
    for (int second = first + 1; second <= speciesCount; ++second) {
      InseparablePair pair{first, second, -1, 0};
      for (int test = 1; test <= testCount; ++test) {
        int difference = std::abs(percentDifference(matrix, first, second, test));
        if (difference > pair.largestDifference) {
          pair.largestDifference = difference;
          pair.test = test;
        }
      }
      if (!separates(pair.largestDifference)) evaluation.pairs.push_back(pair);
    }
  return evaluation;
}

namespace {

// The report of evaluate on a matrix under its title; `evidence`, when not
// empty, is the line that says what the values rest on.
int reportEvaluation(const std::string& title, const PercentView& percent,
                     const GroupMatrix& matrix, const std::string& evidence, std::ostream& out) {
  MatrixEvaluation evaluation = evaluateMatrix(percent);
  out << title << ": " << matrix.speciesNames.size() << " species, " << matrix.testNames.size()
      << " tests\n";
  if (!evidence.empty()) out << evidence << "\n";
  printPatterns(evaluation, matrix, out);
  int misidentified = printMisidentified(evaluation, matrix, out);
  printPairs(evaluation, matrix, out);
  printSeparationReport(percent, matrix, out);
  return misidentified == 0 && evaluation.pairs.empty() ? kToolSuccess : kToolFindings;
}

}  // namespace

int evaluateGroup(const ToolGroup& group, const DataDirectory& directory, ToolStreams streams) {
  std::unique_ptr<LoadedGroup> loaded = readGroupOrReport(directory, group.row, streams.err);
  if (!loaded) return kToolCannotRun;
  if (std::optional<std::string> why = unscorableMatrix(group, loaded->database))
    return cannotRun(streams.err, *why);
  const GroupMatrix& matrix = loaded->matrix;
  std::string evidence;
  if (std::optional<EvidenceSummary> summary = summarizeEvidence(
          directory, group.row, matrix.speciesNames, matrix.testNames, loaded->database.percent))
    evidence = evidenceSentence(*summary);
  return reportEvaluation(group.label, loaded->database.percentView(), matrix, evidence,
                          streams.out);
}

int evaluateMatrixFile(const MatrixFile& file, ToolStreams streams) {
  return reportEvaluation(file.label, file.percent.view(), file.matrix, "", streams.out);
}

}  // namespace korvid

// build: a matrix from a laboratory's strain records; validate: how well a
// matrix identifies those strains, each identified as an isolate.
#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

#include "identify/scoring.h"
#include "matrix/csv.h"
#include "matrix/group_files.h"
#include "matrix/identification_statistics.h"
#include "matrix/import_journal.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_file.h"
#include "matrix/matrix_plot.h"
#include "matrix/ordered_jobs.h"
#include "matrix/strain_records.h"
#include "platform/cp437.h"
#include "platform/numbering.h"
#include "platform/run_time_error.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// `number` counts from 1. Which list of names to pass matters: the strains' species and the
// matrix's may be numbered differently.
std::string utf8Name(const std::vector<std::string>& names, int number) {
  return cp437ToUtf8(numbered(names, number));
}

// The matrix CSV of the built matrix, as export writes a group's, with "?"
// where no strain was tested.
std::string builtMatrixCsv(const StrainRecords& records, const BuiltMatrix& built) {
  // `notKnown` is indexed from 0 and `percent` from 1, hence the subtractions below.
  std::vector<std::string> header{"species"};
  for (const std::string& test : records.testNames) header.push_back(cp437ToUtf8(test));
  std::string csv = csvRow(header);
  for (int species = 1; species <= built.percent.speciesCount(); ++species) {
    std::vector<std::string> row{utf8Name(records.speciesNames, species)};
    for (int test = 1; test <= built.percent.testCount(); ++test)
      row.push_back(
          built.notKnown[static_cast<std::size_t>(species - 1)][static_cast<std::size_t>(test - 1)]
              ? std::string(kNotKnownCell)
              : std::to_string(built.percent.at(species, test)));
    csv += csvRow(row);
  }
  return csv;
}

// The counts behind each value: "species", "test", "positive", "tested".
std::string countsCsv(const StrainRecords& records, const StrainCounts& counts) {
  // There is one row for each species and test, species by species, so 5 species and 20 tests give
  // 100 rows under the header. A pair no strain was tested for is written too, with 0 tested.
  std::string csv = csvRow({"species", "test", "positive", "tested"});
  for (int species = 1; species <= counts.speciesCount(); ++species)
    for (int test = 1; test <= counts.testCount(); ++test)
      csv += csvRow({utf8Name(records.speciesNames, species), utf8Name(records.testNames, test),
                     std::to_string(counts.positive(species, test)),
                     std::to_string(counts.tested(species, test))});
  return csv;
}

// --- Validation --------------------------------------------------------------

// One strain identified as an isolate.
struct StrainOutcome {
  int rankedFirst = 0;  // the species ranked first alone; 0 for none (no candidate, or a tie)
  // With this default, a strain that identifyStrain gives up on counts as not identified without
  // further ado.
  Verdict verdict = Verdict::notIdentified;
};

// The strain's species ranked first alone and the verdict, against the
// matrix as given (its species' row recomputed or not, by the caller). A
// run-time error of the scoring leaves the strain not identified.
StrainOutcome identifyStrain(const PercentView& matrix, const TestResults& results,
                             const VerdictLimits& limits, CandidateList& candidates) {
  StrainOutcome outcome;
  try {
    // The scoring may end in a run-time error, for example where a result contradicts a percentage
    // of 0 or 100. That is one strain's outcome, not a reason to stop the validation, so it is
    // caught here.
    scoreSpecies(matrix, results.codes(), candidates);
  } catch (const RunTimeError&) {
    return outcome;
  }
  if (candidates.count == 0) return outcome;
  // Two species sharing the best score leave no single first, and the strain is treated as if it
  // had no candidate. The scores must be exactly equal for this.
  if (candidates.count > 1 && candidates.score(2) == candidates.score(1)) return outcome;
  outcome.rankedFirst = candidates.species(1);
  // The verdict weighs the leader's score and how typical the strain is of that species. It can
  // still be notIdentified, so `rankedFirst` may name a species in an outcome that identifies
  // nothing.
  outcome.verdict = identificationVerdict(candidates.score(1),
                                          typicality(matrix, results, outcome.rankedFirst), limits);
  return outcome;
}

// What one thread identifies strains in, kept from strain to strain.
struct StrainWorkspace {
  CandidateList candidates;
  std::vector<int16_t> row;  // a species' row recomputed
};

// The outcome that `identify` gives each of `strains` strains, in strain
// order: blocks of strains identified on `jobs` threads at once, each
// thread in working space of its own. The figures are those of one thread.
template <typename Identify>
std::vector<StrainOutcome> strainOutcomes(std::size_t strains, int jobs, Identify identify) {
  // 150 strains make blocks starting at 0, 64 and 128, and the last one ends at 150.
  constexpr std::size_t kStrainsPerBlock = 64;
  // The vector has its full size from the start, so that threads can write to different elements
  // without a lock and nothing is moved under them.
  std::vector<StrainOutcome> outcomes(strains);
  ThreadSpaces<StrainWorkspace> workspaces(jobs);
  // Two slots per thread let further blocks be queued while the threads are busy. `jobs` must be
  // at least 1, or there would be no slot to use.
  std::vector<std::size_t> blockStart(2 * static_cast<std::size_t>(jobs));
  // A single job asks for 0 threads. The worker's number picks the working space, so two threads
  // do not share one, while the slot tells which block to do.
  OrderedJobs threads(
      jobs == 1 ? 0 : jobs, blockStart.size(),
      [&](std::size_t slot, int worker) {
        const std::size_t end = std::min(blockStart[slot] + kStrainsPerBlock, strains);
        for (std::size_t strain = blockStart[slot]; strain < end; ++strain)
          outcomes[strain] = identify(strain, workspaces.of(worker));
      },
      [](std::size_t) {});  // each strain's outcome stands in its place already
  for (std::size_t start = 0; start < strains; start += kStrainsPerBlock) {
    // The start has to be in its slot before submit, because the job reads it from there.
    blockStart[threads.nextSlot()] = start;
    threads.submit();
  }
  // The outcomes are complete only after this call. The jobs also work on local variables of this
  // function by reference, so they must be done before it returns.
  threads.finish();
  return outcomes;
}

// The figures of one species, or of all, by one way of validating.
struct Tally {
  int strains = 0;
  int first = 0;  // ranked first alone as its own species
  // This and `atypical` count strains ranked first as their own species; a strain taken for
  // another species is in neither.
  int acceptable = 0;
  int atypical = 0;
  // This counts by the verdict alone, whatever species was ranked first, so it can overlap with
  // `first` and with `identifiedAs`.
  int notIdentified = 0;
  std::map<int, int> identifiedAs;  // another species ranked first: how often
  // The worst case, a confident wrong answer: validateStrains ends with kToolFindings when a
  // method's total of these is above 0.
  int acceptablyAsAnother = 0;

  // `own` must be the species' number in the matrix, the numbering `rankedFirst` uses, and not its
  // number in the strain file. A strain ranked first as its own species but with the verdict
  // notIdentified raises `strains`, `first` and `notIdentified`, and nothing else.
  void add(int own, const StrainOutcome& outcome) {
    ++strains;
    if (outcome.verdict == Verdict::notIdentified) ++notIdentified;
    if (outcome.rankedFirst == own) {
      ++first;
      if (outcome.verdict == Verdict::acceptable) ++acceptable;
      if (outcome.verdict == Verdict::atypical) ++atypical;
    } else if (outcome.rankedFirst != 0) {
      // An outcome with no species ranked first gets no entry here. confusionSvg finds the number
      // of those by subtraction.
      ++identifiedAs[outcome.rankedFirst];
      if (outcome.verdict == Verdict::acceptable) ++acceptablyAsAnother;
    }
  }
};

// Of a species that leave-one-out cannot test.
constexpr std::string_view kNotTestable = "not testable this way: a single strain";

// One way of validating and its tallies. `bySpecies` and `testable` go by the species of the
// strain file, while the keys of `identifiedAs` inside a tally are species numbers of the matrix.
struct Method {
  std::string name;  // "leave-one-out", "resubstitution" or "against the matrix"
  std::string description;
  std::vector<Tally> bySpecies;  // [s - 1] of the strains' species
  std::vector<bool> testable;    // [s - 1]
  // The strains of species that are not testable are left out, so `all.strains` can be less than
  // the number of strains in the file.
  Tally all;
};

// 1 of 3 gives "33.3%". A dash stands for a share of nothing, as when no species could be tested
// and "all" has no strains.
std::string share(int count, int of) {
  if (of == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * count / of);
  return text;
}

// `names` must be the matrix's species, whose numbers are the keys. The map is ordered, so the
// species come in matrix order, not by count.
std::string identifiedAsText(const Tally& tally, const std::vector<std::string>& names) {
  std::string text;
  for (const auto& [species, count] : tally.identifiedAs) {
    if (!text.empty()) text += "; ";
    text += utf8Name(names, species) + " " + std::to_string(count);
  }
  return text;
}

// `records` and `matrixNames` are borrowed. validateStrains keeps their owners alive until the
// picture and the report are written.
struct Validation {
  std::filesystem::path strainFile;
  std::filesystem::path matrixFile;  // empty: the matrix built from the strains
  std::size_t strainCount = 0;
  int speciesCount = 0;
  int testCount = 0;
  const StrainRecords* records = nullptr;
  const std::vector<std::string>* matrixNames = nullptr;  // the species of the matrix
  // The first one is the method that the picture and the list of confused species show, so the
  // order of insertion matters.
  std::vector<Method> methods;
};

// "Validation of STRAINS.csv: 35 strains of 5 species, ...", into a title
// that has words(text) and name(path as given), PictureTitle's way.
template <typename Title>
Title& putTitle(const Validation& validation, Title& title) {
  // Paths go through name() and the program's own text through words(), so that text from outside
  // is made visible before it reaches the report or the picture.
  title.words("Validation of ")
      .name(validation.strainFile.native())
      .words(": " + counted(validation.strainCount, "strain") + " of " +
             std::to_string(validation.speciesCount) + " species");
  if (validation.matrixFile.empty())
    return title.words(", " + counted(static_cast<std::size_t>(validation.testCount), "test") +
                       ", against the matrix built from them");
  return title.words(" against ").name(validation.matrixFile.native());
}

// The title of the text report: the files' names whole, made visible.
struct TextTitle {
  // It has the same two methods as PictureTitle, each returning the title itself, so that putTitle
  // can chain calls on either type.
  std::string text;
  TextTitle& words(std::string_view words) {
    text += words;
    return *this;
  }
  TextTitle& name(std::string_view outside) {
    text += visibleText(outside);
    return *this;
  }
};

void printText(const Validation& validation, const VerdictLimits& limits, std::ostream& out) {
  const StrainRecords& records = *validation.records;
  TextTitle title;
  out << putTitle(validation, title).text << "\n";
  out << "An identification is acceptable with a score at least " << limits.acceptLevel
      << " and a standard deviate at most " << limits.maxDeviate
      << "; first: ranked first alone as its own species.\n";
  // 7 is the length of "species", so the column is at least as wide as its heading.
  std::size_t width = 7;
  for (const std::string& name : records.speciesNames)
    width = std::max(width, cp437ToUtf8(name).size());
  for (const Method& method : validation.methods) {
    out << "\n" << method.description << ":\n";
    out << "  " << std::left << std::setw(static_cast<int>(width)) << "species" << std::right
        << "  strains  first  acceptable  atypical  not identified  identified as\n";
    // The rows of species show counts and the row "all" shows percentages of its strains; the
    // number of strains is a count in both.
    auto line = [&](const std::string& name, const Tally& tally, bool asShares) {
      auto cell = [&](int count) {
        return asShares ? share(count, tally.strains) : std::to_string(count);
      };
      out << "  " << std::left << std::setw(static_cast<int>(width)) << name << std::right
          << std::setw(9) << tally.strains << std::setw(7) << cell(tally.first) << std::setw(12)
          << cell(tally.acceptable) << std::setw(10) << cell(tally.atypical) << std::setw(16)
          << cell(tally.notIdentified);
      std::string as = identifiedAsText(tally, *validation.matrixNames);
      if (!as.empty()) out << "  " << as;
      out << "\n";
    };
    for (std::size_t s = 0; s < method.bySpecies.size(); ++s) {
      const std::string name = cp437ToUtf8(records.speciesNames[s]);
      if (!method.testable[s]) {
        // The number of strains is still shown, and the reason takes the place of the figures,
        // which would otherwise read as real zeros.
        out << "  " << std::left << std::setw(static_cast<int>(width)) << name << std::right
            << std::setw(9) << method.bySpecies[s].strains << "  " << kNotTestable << "\n";
        continue;
      }
      line(name, method.bySpecies[s], false);
    }
    line("all", method.all, true);
  }
  // The pairs most confused, by the first way.
  const Method& first = validation.methods.front();
  // The pairs are collected by own species and then by the other species' number. Sorting by the
  // count alone, and stably, keeps that order among equal counts.
  std::vector<std::tuple<int, int, int>> pairs;  // count, own species, ranked first
  for (std::size_t s = 0; s < first.bySpecies.size(); ++s)
    for (const auto& [other, count] : first.bySpecies[s].identifiedAs)
      pairs.emplace_back(count, static_cast<int>(s) + 1, other);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  if (pairs.empty()) {
    out << "\nNo strain is ranked first as another species (" << first.name << ").\n";
    return;
  }
  out << "\nSpecies most confused (" << first.name << "), strains ranked first as another:\n";
  // The list stops after the ten most frequent pairs.
  for (std::size_t k = 0; k < pairs.size() && k < 10; ++k) {
    const auto& [count, own, other] = pairs[k];
    // Each number is looked up in its own list: `own` comes from the strain file and `other` from
    // the matrix.
    out << "  " << utf8Name(records.speciesNames, own) << " as "
        << utf8Name(*validation.matrixNames, other) << ": " << count << "\n";
  }
}

// Unlike the text report, the row "all" holds counts here too, so shares are left to the reader of
// the CSV.
void printCsv(const Validation& validation, std::ostream& out) {
  const StrainRecords& records = *validation.records;
  out << csvRow({"method", "species", "strains", "first", "acceptable", "atypical",
                 "not identified", "identified as"});
  for (const Method& method : validation.methods) {
    auto row = [&](const std::string& name, const Tally& tally) {
      out << csvRow({method.name, name, std::to_string(tally.strains), std::to_string(tally.first),
                     std::to_string(tally.acceptable), std::to_string(tally.atypical),
                     std::to_string(tally.notIdentified),
                     identifiedAsText(tally, *validation.matrixNames)});
    };
    for (std::size_t s = 0; s < method.bySpecies.size(); ++s) {
      if (!method.testable[s]) {
        // Four empty cells keep the row at the header's eight columns, with the reason in the
        // last. An empty cell also differs from a 0 that was counted.
        out << csvRow({method.name, cp437ToUtf8(records.speciesNames[s]),
                       std::to_string(method.bySpecies[s].strains), "", "", "", "",
                       std::string(kNotTestable)});
        continue;
      }
      row(cp437ToUtf8(records.speciesNames[s]), method.bySpecies[s]);
    }
    row("all", method.all);
  }
}

// The confusion picture of the first way: the strains' species down, the
// species ranked first across (and "none" for no species ranked first
// alone), each cell's count written in it and shaded by its share of the
// row; a species the way cannot test has no count, and says so beside its
// row.
std::string confusionSvg(const Validation& validation) {
  const StrainRecords& records = *validation.records;
  const Method& method = validation.methods.front();
  const std::vector<std::string>& columns = *validation.matrixNames;
  constexpr int kCell = 28;
  constexpr int kChar = 7;
  // It starts at 4, the length of "none", the heading of the last column. The names are still in
  // code page 437, one byte to a character, so size() counts characters.
  std::size_t longest = 4;
  for (const std::string& name : records.speciesNames) longest = std::max(longest, name.size());
  for (const std::string& name : columns) longest = std::max(longest, name.size());
  longest = std::min<std::size_t>(longest, 40);
  // The longest name decides both margins, since the column names are turned upright. With 20
  // characters, left is 10 + 140 + 8 = 158 and top is 40 + 140 + 8 = 188, the extra 30 leaving
  // room for the title.
  const int left = 10 + static_cast<int>(longest) * kChar + 8;
  const int top = 40 + static_cast<int>(longest) * kChar + 8;
  // The extra column is "none".
  const int across = static_cast<int>(columns.size()) + 1;
  const int down = static_cast<int>(records.speciesNames.size());
  PictureTitle title;
  putTitle(validation, title).words(": " + method.name);
  const bool anyUntestable =
      std::find(method.testable.begin(), method.testable.end(), false) != method.testable.end();
  const int besideRows = anyUntestable ? 6 + static_cast<int>(kNotTestable.size()) * kChar : 0;
  // The picture is as wide as the grid with its remarks or as the title, whichever needs more,
  // plus a margin of 10.
  const int width = std::max(left + across * kCell + besideRows, 10 + title.width()) + 10;
  const int height = top + down * kCell + 10;
  // A name cut to fit has its whole self as its tooltip: names that differ
  // only past the cut are told apart.
  auto label = [&](const std::string& cp437) {
    // A longer name keeps longest - 1 characters and the ellipsis fills the last place. The cut is
    // made before the conversion to UTF-8, so it cannot split a character of several bytes.
    if (cp437.size() <= longest) return xmlText(cp437);
    return xmlText(cp437.substr(0, longest - 1)) + "\u2026<title>" + xmlText(cp437) + "</title>";
  };
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"11\">\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n"
      << title.svg();
  for (int c = 1; c <= across; ++c) {
    // The text is turned about this point, so the 4 that would lower a baseline to the middle of a
    // row moves it sideways to the middle of the column.
    const int x = left + (c - 1) * kCell + kCell / 2 + 4;
    const std::string name = c < across ? label(numbered(columns, c)) : "none";
    svg << "<text x=\"" << x << "\" y=\"" << top - 6 << "\" transform=\"rotate(-90 " << x << " "
        << top - 6 << ")\">" << name << "</text>\n";
  }
  for (int s = 1; s <= down; ++s) {
    const int y = top + (s - 1) * kCell;
    svg << "<text x=\"" << left - 6 << "\" y=\"" << y + kCell / 2 + 4 << "\" text-anchor=\"end\">"
        << label(numbered(records.speciesNames, s)) << "</text>\n";
    const Tally& tally = numbered(method.bySpecies, s);
    const bool testable = method.testable[static_cast<std::size_t>(s - 1)];
    if (!testable)
      svg << "<text x=\"" << left + across * kCell + 6 << "\" y=\"" << y + kCell / 2 + 4 << "\">"
          << kNotTestable << "</text>\n";
    for (int c = 1; c <= across; ++c) {
      int count = 0;
      if (!testable) {
        // No strain of it was identified this way.
      } else if (c == across) {
        // Strains without a single first species are those left over: of 10 strains, 7 ranked
        // first as their own species and 2 as another leave 1.
        count = tally.strains - tally.first;
        for (const auto& [other, n] : tally.identifiedAs) count -= n;
      } else if (c == s && columns == records.speciesNames) {
        count = tally.first;
      } else if (auto found = tally.identifiedAs.find(c); found != tally.identifiedAs.end()) {
        count = found->second;
      }
      const int x = left + (c - 1) * kCell;
      // A species may have no strains to divide by; its cells then get the share 0.
      const double fraction = tally.strains == 0 ? 0.0 : static_cast<double>(count) / tally.strains;
      // The share runs from 245, nearly white, down to 55 in red and green while blue stays full.
      // A share of 0.5 gives 150, written "#9696ff". Within that range each part takes two
      // hexadecimal digits, so the text fits the 8 characters with its end.
      const int shade = static_cast<int>(245 - 190 * fraction);
      char fill[8];
      std::snprintf(fill, sizeof fill, "#%02x%02xff", shade, shade);
      // A count of 0 is drawn pure white rather than in the lightest shade, so that even a small
      // count stands out.
      svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << kCell - 1 << "\" height=\""
          << kCell - 1 << "\" fill=\"" << (count == 0 ? "#ffffff" : fill)
          << "\" stroke=\"#bdbdbd\"/>\n";
      // Empty cells carry no figure. Above a share of 0.6 the ground is dark enough for the figure
      // to turn white.
      if (count > 0)
        svg << "<text x=\"" << x + kCell / 2 << "\" y=\"" << y + kCell / 2 + 4
            << "\" text-anchor=\"middle\" fill=\"" << (fraction > 0.6 ? "#ffffff" : "#000000")
            << "\">" << count << "</text>\n";
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

// The strain records of `strainFile`, or none and the status the command
// ends with, its reading or its faults reported on `err`.
struct StrainFile {
  std::unique_ptr<StrainRecords> records;
  // This matters only when `records` is null; the caller then returns it as it stands.
  int status = kToolSuccess;
};
StrainFile readStrainFile(const std::filesystem::path& strainFile, std::ostream& err) {
  // The two failures end differently: a file that cannot be read gives kToolCannotRun, a file read
  // but found faulty gives kToolFindings.
  std::optional<std::string> csv = readCsvFileOrReport(strainFile, kStrainCsvFile, err);
  if (!csv) return {nullptr, kToolCannotRun};
  std::unique_ptr<StrainRecords> records =
      strainRecordsOrReport(visiblePath(strainFile), *csv, err);
  if (!records) return {nullptr, kToolFindings};
  return {std::move(records), kToolSuccess};
}

}  // namespace

int buildMatrixFromStrains(const std::filesystem::path& strainFile, const std::string& countsFile,
                           ToolStreams streams) {
  // The counts never take the place of the records they count.
  if (std::optional<std::string> why = outputOverInput(countsFile, strainFile, "the strain file"))
    return cannotRun(streams.err, *why);
  StrainFile strains = readStrainFile(strainFile, streams.err);
  if (!strains.records) return strains.status;
  const std::unique_ptr<StrainRecords> records = std::move(strains.records);
  // The counts are the common basis of the matrix and of the counts file, so the two agree.
  const StrainCounts counts(*records);
  const BuiltMatrix built = buildMatrix(counts);
  if (!countsFile.empty()) {
    try {
      // The counts are written before the matrix goes to the output, so a failure here ends the
      // command with no matrix printed.
      writeWholeFile(countsFile, countsCsv(*records, counts));
    } catch (const std::runtime_error& failure) {
      return cannotRun(streams.err, failure.what());
    }
  }
  streams.out << builtMatrixCsv(*records, built);
  streams.out.flush();
  return kToolSuccess;
}

// With a matrix file the strains are identified against that matrix. Without one they are
// identified against the matrix built from themselves, first by leave-one-out and then by
// resubstitution. The outcomes are worked out on `jobs` threads but tallied afterwards on this
// one, in strain order, so the tallies need no lock.
int validateStrains(const std::filesystem::path& strainFile, const std::string& matrixFile,
                    const ValidationOutput& output, const VerdictLimits& limits,
                    ToolStreams streams, int jobs) {
  // Nor the picture the files it is drawn from.
  for (const auto& [input, what] :
       {std::pair<std::filesystem::path, std::string_view>{strainFile, "the strain file"},
        {matrixFile, "the matrix file"}})
    if (std::optional<std::string> why = outputOverInput(output.svgFile, input, what))
      return cannotRun(streams.err, *why);
  StrainFile strains = readStrainFile(strainFile, streams.err);
  if (!strains.records) return strains.status;
  const std::unique_ptr<StrainRecords> records = std::move(strains.records);
  const StrainCounts counts(*records);
  Validation validation;
  validation.records = records.get();
  validation.strainFile = strainFile;
  validation.matrixFile = matrixFile;
  validation.strainCount = records->strains.size();
  validation.speciesCount = counts.speciesCount();
  validation.testCount = counts.testCount();
  const int speciesCount = counts.speciesCount();
  const std::vector<StrainRecord>& strainList = records->strains;
  // The reference returned points into `validation.methods`, and adding another method may move
  // the elements. Finish with one method before asking for the next, as the leave-one-out tally
  // below does.
  auto newMethod = [&](std::string name, std::string description) -> Method& {
    Method& method = validation.methods.emplace_back();
    method.name = std::move(name);
    method.description = std::move(description);
    method.bySpecies.resize(static_cast<std::size_t>(speciesCount));
    method.testable.assign(static_cast<std::size_t>(speciesCount), true);
    return method;
  };

  // This is declared outside the branch because `validation.matrixNames` may point into it and is
  // still read when the picture and the report are written.
  std::unique_ptr<MatrixFile> elsewhere;
  BuiltMatrix built;
  if (!matrixFile.empty()) {
    elsewhere = readMatrixFileOrReport(matrixFile, streams.err);
    if (!elsewhere) return kToolCannotRun;
    const GroupMatrix& matrix = elsewhere->matrix;
    // Results are matched to the matrix's columns by position, so the test names must agree in
    // order as well as in content.
    if (matrix.testNames != records->testNames)
      return cannotRun(streams.err, visiblePath(strainFile) + ": the tests of the header are not " +
                                        elsewhere->label + "'s, in the same order");
    // This leads from a species' number in the strain file to its number in the matrix: if the
    // file's first species is the matrix's fourth, the first entry is 4. A species the matrix
    // lacks ends the command, as its strains could not be identified rightly.
    std::vector<int> inMatrix;
    for (const std::string& name : records->speciesNames) {
      auto found = std::find(matrix.speciesNames.begin(), matrix.speciesNames.end(), name);
      if (found == matrix.speciesNames.end())
        return cannotRun(streams.err, visiblePath(strainFile) + ": the species " +
                                          quotedName(name) + " is not in " + elsewhere->label);
      inMatrix.push_back(static_cast<int>(found - matrix.speciesNames.begin()) + 1);
    }
    validation.matrixNames = &matrix.speciesNames;
    Method& against = newMethod("against the matrix", "Each strain against " + elsewhere->label);
    const PercentView view = elsewhere->percent.view();
    const std::vector<StrainOutcome> outcomes =
        strainOutcomes(strainList.size(), jobs, [&](std::size_t strain, StrainWorkspace& work) {
          return identifyStrain(view, strainList[strain].results, limits, work.candidates);
        });
    for (std::size_t strain = 0; strain < strainList.size(); ++strain) {
      const int species = strainList[strain].species;
      // Two numberings meet here: the tally is chosen by the strain file's number, and the outcome
      // is compared with the matrix's.
      const int own = numbered(inMatrix, species);
      numbered(against.bySpecies, species).add(own, outcomes[strain]);
      against.all.add(own, outcomes[strain]);
    }
  } else {
    built = buildMatrix(counts);
    // Here the matrix has the species of the strain file in the same order, so one number serves
    // for both.
    validation.matrixNames = &records->speciesNames;
    const PercentView view = built.percent.view();
    Method& leaveOneOut = newMethod("leave-one-out",
                                    "Leave-one-out: each strain against the matrix built from the "
                                    "other strains (its species' row recomputed without it)");
    // With its one strain left out, a species would have no strain to compute a row from.
    auto testable = [&](const StrainRecord& strain) { return counts.strainsOf(strain.species) >= 2; };
    const std::vector<StrainOutcome> leftOut =
        strainOutcomes(strainList.size(), jobs, [&](std::size_t index, StrainWorkspace& work) {
          const StrainRecord& strain = strainList[index];
          // The empty outcome just fills the strain's place; the loop below passes over such
          // strains before reading it.
          if (!testable(strain)) return StrainOutcome{};
          // Leaving a strain out changes the row of its own species and no other: where 8 of 10
          // strains were positive and this one was among them, 7 of 9 remain. So one row is
          // recomputed and laid over the shared view, instead of building a matrix per strain. The
          // row lives in the thread's own workspace, which keeps the threads out of each other's
          // way.
          rowWithout(counts, strain, work.row);
          return identifyStrain(view.withRow(strain.species, work.row.data()), strain.results,
                                limits, work.candidates);
        });
    for (std::size_t index = 0; index < strainList.size(); ++index) {
      const StrainRecord& strain = strainList[index];
      if (!testable(strain)) {
        leaveOneOut.testable[static_cast<std::size_t>(strain.species - 1)] = false;
        // The strain is counted so that the reports can say how many there are, but it is kept out
        // of `all`.
        ++numbered(leaveOneOut.bySpecies, strain.species).strains;
        continue;
      }
      numbered(leaveOneOut.bySpecies, strain.species).add(strain.species, leftOut[index]);
      leaveOneOut.all.add(strain.species, leftOut[index]);
    }
    // Here a strain has helped to make the row it is compared with, so single strains can be
    // tested too and each species stays testable.
    Method& resubstitution = newMethod(
        "resubstitution", "Resubstitution: each strain against the matrix built from all strains");
    const std::vector<StrainOutcome> resubstituted =
        strainOutcomes(strainList.size(), jobs, [&](std::size_t index, StrainWorkspace& work) {
          return identifyStrain(view, strainList[index].results, limits, work.candidates);
        });
    for (std::size_t index = 0; index < strainList.size(); ++index) {
      const int species = strainList[index].species;
      numbered(resubstitution.bySpecies, species).add(species, resubstituted[index]);
      resubstitution.all.add(species, resubstituted[index]);
    }
  }

  if (!output.svgFile.empty()) {
    try {
      // The picture is written before the report, so a failure to write it ends the command with
      // nothing on the output.
      writeWholeFile(output.svgFile, confusionSvg(validation));
    } catch (const std::runtime_error& failure) {
      return cannotRun(streams.err, failure.what());
    }
  }
  if (output.csv)
    printCsv(validation, streams.out);
  else
    printText(validation, limits, streams.out);
  streams.out.flush();
  // One strain acceptably identified as another species, by whichever method, is enough for
  // kToolFindings. Strains not identified, or ranked wrongly without an acceptable verdict, do not
  // change the status.
  bool acceptablyAsAnother = false;
  for (const Method& method : validation.methods)
    acceptablyAsAnother = acceptablyAsAnother || method.all.acceptablyAsAnother > 0;
  return acceptablyAsAnother ? kToolFindings : kToolSuccess;
}

}  // namespace korvid

// The loaded organism group: its row of the group table, where its files
// were found, the padded test names and the percent matrix. Species names
// are not held: the species catalogue reads them from the name file, the
// one the load opened, held open since (HeldFile), so that the names are
// always those of the loaded data base.
#ifndef KORVID_DATABASE_REFERENCE_DATABASE_H_
#define KORVID_DATABASE_REFERENCE_DATABASE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "database/data_directory.h"
#include "database/field_reader.h"
#include "database/group_table.h"
#include "database/held_file.h"
#include "database/percent_view.h"
#include "platform/numbering.h"

namespace korvid {

inline constexpr int kSpeciesCapacity = 463;
inline constexpr int kTestColumnCapacity = 52;
inline constexpr int kTestCapacity = 23;  // test names held, and results per isolate

// P(s, t): percentage of strains of species s positive in test t, as read.
class PercentMatrix {
 public:
  int16_t at(int species, int test) const { return values_[index(species, test)]; }
  void set(int species, int test, int16_t value) {
    values_[index(species, test)] = value;
    stamp_ = 0;
  }
  // Species s's values of every test column, contiguous: at(s, t) is row(s)[t - 1].
  const int16_t* row(int species) const { return &values_[index(species, 1)]; }
  // Names the values as they are now, for what is computed from them and
  // kept: two matrices with the same stamp hold the same values (a copy
  // keeps it; after a set, the matrix is given a stamp never given before).
  // Not for a matrix that two threads use at once.
  uint64_t contentStamp() const;
  // The first speciesCount x testCount values, for the scoring and the
  // statistics; takes the content stamp.
  PercentView view(int speciesCount, int testCount) const {
    return {speciesCount, testCount, values_.data(), kTestColumnCapacity, contentStamp()};
  }

 private:
  static std::size_t index(int species, int test) {
    return indexOf(species) * kTestColumnCapacity + indexOf(test);
  }
  std::array<int16_t, kSpeciesCapacity * kTestColumnCapacity> values_{};
  mutable uint64_t stamp_ = 0;  // 0: none given since the last set
};

struct ReferenceDatabase {
  GroupRow group{};
  DataDirectory directory;
  std::array<std::string, kTestCapacity> testNames;  // 0-based store; use testName(t)
  int16_t testNameWidth = 0;                         // W
  PercentMatrix percent;
  // The name and test files as the load read them, held open for as long as
  // the loaded group lives; none for a database not loaded from files.
  std::shared_ptr<const HeldFile> heldNames, heldTests;

  int16_t speciesCount() const { return group.speciesCount; }
  int16_t testCount() const { return group.testCount; }
  // Test t (1..T), padded with blanks to W.
  const std::string& testName(int test) const { return numbered(testNames, test); }
  // The group's N x T percentages.
  PercentView percentView() const { return percent.view(speciesCount(), testCount()); }
};

// The loaded group's name or test file.
enum class LoadedFile { names, tests };

// Opens a reader of the loaded group's name or test file at its start: the
// file the load read, held open since, or, for a database not loaded from
// files, the file of that name in the database's directory.
void openLoadedFile(std::optional<DatabaseFieldReader>& reader, const ReferenceDatabase& database,
                    LoadedFile file, std::function<void()> betweenBlocks = {});

class Console;

// Loads the group: opens its name, test and matrix files (in that order),
// calls `announce` (at the line of the loading message), reads the test
// names (padded to W) and the matrix, holds the name and test files
// (heldNames, heldTests) and closes the files; `betweenBlocks` is
// called before every block of the test and matrix files is read. Every
// failure is a RunTimeError at the line of the failing statement; `into` is
// overwritten as the load proceeds.
void loadReferenceDatabase(const DataDirectory& directory, const GroupRow& group,
                           ReferenceDatabase& into, const std::function<void()>& announce,
                           const std::function<void()>& betweenBlocks = {});

// The program's load: announced by the loading message on the console,
// which looks at the keyboard between blocks, so that a break or a pause
// acts during a long load.
void loadReferenceDatabase(Console& console, const DataDirectory& directory, const GroupRow& group,
                           ReferenceDatabase& into);

}  // namespace korvid

#endif  // KORVID_DATABASE_REFERENCE_DATABASE_H_

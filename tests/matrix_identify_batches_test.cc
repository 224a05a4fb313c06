// korvid-matrix identify on large seeded batches of isolates drawn as a
// laboratory's come, held to the bytes it has always written for them: a
// digest of each batch's output, recorded from the tool before its work
// beside the scoring was cut down, so that no shortcut of the statistics,
// the number cells or the reading of rows changes a byte anywhere in
// thousands of isolates. The small cases of matrix_identify_test.cc say
// what the bytes are; these say they stay the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/group_table.h"
#include "matrix/database_text.h"
#include "matrix_fixture.h"
#include "support/realistic_matrix.h"

namespace korvid {
namespace {

// FNV-1a, 64 bits: any change of a byte changes it.
std::uint64_t digestOf(std::string_view bytes) {
  std::uint64_t digest = 0xcbf29ce484222325;
  for (unsigned char byte : bytes) digest = (digest ^ byte) * 0x100000001b3;
  return digest;
}

// Isolates drawn from the matrix's species: each test "+" with the
// species' chance, and not done with a chance of `notDonePercent` in 100;
// plain modulo, so that every platform draws the same.
std::string drawIsolates(const PercentView& matrix, int count, int notDonePercent, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (int isolate = 1; isolate <= count; ++isolate) {
    const int species = static_cast<int>(random() % static_cast<unsigned>(matrix.speciesCount)) + 1;
    text += "ISO-" + std::to_string(isolate) + ",";
    for (int test = 1; test <= matrix.testCount; ++test) {
      char code = static_cast<int>(random() % 100) < matrix.at(species, test) ? '+' : '-';
      if (static_cast<int>(random() % 100) < notDonePercent) code = '0';
      text += code;
    }
    text += "\r\n";
  }
  return text;
}

std::uint64_t identifiedDigest(const ToolGroup& group, const TempDir& dir,
                               const std::string& isolates, int& status) {
  std::istringstream in(isolates);
  std::ostringstream out, err;
  status = identifyIsolates(group, DataDirectory(dir.path()), {in, out, err}, {}, 1);
  return digestOf(out.str());
}

TEST(IdentifyBatchesTest, TheLaboratorysIsolatesGetTheRowsTheyAlwaysGot) {
  // The laboratory's 463 x 23 matrix in group 1's files, the bundled names.
  ReferenceDatabase database;
  fillRealisticMatrix(database);
  TempDir dir;
  copyBundledData(dir);
  std::vector<std::vector<int16_t>> rows;
  for (int species = 1; species <= database.speciesCount(); ++species) {
    rows.emplace_back();
    for (int test = 1; test <= database.testCount(); ++test)
      rows.back().push_back(database.percent.at(species, test));
  }
  const ToolGroup group = builtInGroup(1);
  std::filesystem::remove(dir.path() / std::string(group.row.matrixFile));
  dir.write(std::string(group.row.matrixFile), matrixFileText(rows));
  struct Case {
    int notDonePercent;
    std::uint64_t digest;
  } cases[] = {{10, 0x14d52ce9f6875a27}, {0, 0x3df2553c56c8e2e7}, {40, 0xae4a7ad123eb0bb9}};
  for (const Case& c : cases) {
    int status = -1;
    const std::uint64_t digest = identifiedDigest(
        group, dir, drawIsolates(database.percentView(), 20000, c.notDonePercent, 27), status);
    EXPECT_EQ(status, kToolSuccess);
    EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest << std::dec << ", a share of "
                                << c.notDonePercent << " in 100 not done";
  }
}

TEST(IdentifyBatchesTest, EachBundledGroupsIsolatesGetTheRowsTheyAlwaysGot) {
  TempDir dir;
  copyBundledData(dir);
  struct Case {
    int group;
    std::uint64_t digest;
  } cases[] = {{1, 0xd6229b82663445f6},
               {2, 0xfeb3c807f6f1300e},
               {3, 0xa9c2a6652d8c4314},
               {4, 0x716a353cb5049521}};
  for (const Case& c : cases) {
    const ToolGroup group = builtInGroup(c.group);
    ReferenceDatabase database;
    loadSilently(DataDirectory(dir.path()), group.row, database);
    int status = -1;
    const std::uint64_t digest =
        identifiedDigest(group, dir, drawIsolates(database.percentView(), 5000, 10, 1983), status);
    EXPECT_EQ(status, kToolSuccess);
    EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest << ", group " << std::dec << c.group;
  }
}

}  // namespace
}  // namespace korvid

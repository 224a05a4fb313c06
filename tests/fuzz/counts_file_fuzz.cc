// The counts behind a matrix's values, read as check, evaluate and plot
// read them, over arbitrary bytes. The first two bytes choose the four
// values of a matrix of two species by two tests ("?", or a percentage
// that some counts give), the rest is the counts file. Properties: counts
// that are accepted hold 0 <= positive <= tested for every cell and give
// each value of the matrix as build would make it; written again as build
// --counts writes them, they are accepted again as the same counts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "matrix/counts_file.h"
#include "matrix/csv.h"
#include "matrix/matrix_file.h"
#include "matrix/strain_records.h"
#include "platform/cp437.h"
#include "platform/numbering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvid;
  if (size < 2) return 0;
  constexpr std::string_view kValues[] = {"?", "1", "50", "99", "33", "67", "25", "75"};
  const unsigned choice = data[0] | (data[1] << 8);
  std::string csv = "species,T1,\xC3\xA9sculine\r\n";
  for (int s = 0; s < 2; ++s) {
    csv += s == 0 ? "A" : "'=B";
    for (int t = 0; t < 2; ++t)
      csv += "," + std::string(kValues[(choice >> (3 * (2 * s + t))) & 7]);
    csv += "\r\n";
  }
  ImportedMatrix imported = parseMatrixCsv(csv);
  FUZZ_CHECK(imported.errors.empty());
  std::unique_ptr<MatrixFile> matrix = matrixFileOf("m.csv", std::move(imported));

  // Read from the input's own bytes, so that a read past them is seen.
  ReadCounts read =
      parseCountsCsv(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), *matrix);
  if (!read.errors.empty()) return 0;
  std::string again = csvRow({"species", "test", "positive", "tested"});
  for (int s = 1; s <= 2; ++s)
    for (int t = 1; t <= 2; ++t) {
      const int positive = read.counts.positive(s, t), tested = read.counts.tested(s, t);
      FUZZ_CHECK(0 <= positive && positive <= tested && tested <= kMostCountedStrains);
      const std::optional<int16_t> given = builtPercent(positive, tested);
      FUZZ_CHECK(given.has_value() == !matrix->notKnown[indexOf(s)][indexOf(t)]);
      FUZZ_CHECK(!given || *given == matrix->percent.at(s, t));
      again += csvRow({cp437ToUtf8(numbered(matrix->matrix.speciesNames, s)),
                       cp437ToUtf8(numbered(matrix->matrix.testNames, t)), std::to_string(positive),
                       std::to_string(tested)});
    }
  ReadCounts reread = parseCountsCsv(again, *matrix);
  FUZZ_CHECK(reread.errors.empty());
  for (int s = 1; s <= 2; ++s)
    for (int t = 1; t <= 2; ++t) {
      FUZZ_CHECK(reread.counts.positive(s, t) == read.counts.positive(s, t));
      FUZZ_CHECK(reread.counts.tested(s, t) == read.counts.tested(s, t));
    }
  return 0;
}

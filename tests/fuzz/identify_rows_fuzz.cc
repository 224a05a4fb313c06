// Batch identification over arbitrary rows, against a small data base of
// three species and three tests whose percentages include a 0 and a 100
// (so that some rows end in "Illegal function call"). Properties: the
// command either refuses the whole input (status 2, nothing written: a wide
// encoding, or a header that does not name each test once), identifies
// every row (status 0, nothing on standard error) or skips some (status 1,
// with messages); what it
// writes reads back as CSV, every record with as many fields as its
// header row, the rank and the score of each candidate row in range. The
// same input handed out in pieces (its first byte sets their size), each
// piece's end a pause at which the input is cut into a block, gives the
// same output, messages and status.
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "matrix/csv.h"
#include "matrix/database_text.h"
#include "matrix/group_files.h"
#include "matrix/matrix_commands.h"
#include "piecewise_input.h"

namespace {

const korvid::ToolGroup kGroup{korvid::GroupRow{"FZORG.DAT", "FZTES.DAT", "FZIDAT.DAT", 3, 3},
                               "Group F"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using korvid::nameFileText;
  writeFuzzFile("FZORG.DAT", nameFileText({"=first", "second, var. b", "-third"}));
  writeFuzzFile("FZTES.DAT", nameFileText({"Motility", "@Urease", "Gelatin"}));
  writeFuzzFile("FZIDAT.DAT", korvid::matrixFileText({{90, 10, 50}, {20, 80, 0}, {1, 99, 100}}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvid;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = identifyIsolates(kGroup, DataDirectory(fuzzDirectory()), {in, out, err});
  std::string messages = err.str();
  {
    PiecewiseInput pieces(input, size == 0 ? 1 : 1 + data[0] % 16);
    std::istream piecewise(&pieces);
    std::ostringstream piecewiseOut, piecewiseErr;
    FUZZ_CHECK(identifyIsolates(kGroup, DataDirectory(fuzzDirectory()),
                                {piecewise, piecewiseOut, piecewiseErr}) == status);
    FUZZ_CHECK(piecewiseOut.str() == out.str());
    FUZZ_CHECK(piecewiseErr.str() == messages);
  }
  if (status == kToolCannotRun) {
    FUZZ_CHECK(out.str().empty());
    FUZZ_CHECK(messages.ends_with("save it as CSV UTF-8\n") ||
               messages.ends_with("nothing identified\n"));
    return 0;
  }
  FUZZ_CHECK(status == kToolSuccess || status == kToolFindings);
  FUZZ_CHECK((status == kToolSuccess) == messages.empty());
  // A message quotes the faulty cell as it is, line breaks included: it is
  // not a line of its own, but it does end the way a skip ends.
  FUZZ_CHECK(messages.empty() || messages.ends_with("; row skipped\n"));

  std::vector<CsvRecord> records = readCsv(out.str());
  FUZZ_CHECK(!records.empty());
  std::size_t columns = records.front().fields.size();
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& record = records[i];
    FUZZ_CHECK(record.error.empty());
    FUZZ_CHECK(record.fields.size() == columns);
    const std::string& rank = record.fields[1];
    if (rank.empty()) continue;  // an isolate without candidates
    FUZZ_CHECK(rank == "1" || rank == "2" || rank == "3");
    const std::string& score = record.fields[4];
    FUZZ_CHECK(score.size() == 5 && (score.starts_with("0.") || score == "1.000"));
    FUZZ_CHECK(score >= "0.010");
  }
  return 0;
}

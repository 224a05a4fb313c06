#include "matrix/matrix_file.h"

#include <ostream>

#include "matrix/csv.h"
#include "matrix/matrix_commands.h"
#include "platform/visible_text.h"

namespace korvid {

PercentTable percentTableOf(const std::vector<std::vector<int16_t>>& percent) {
  PercentTable table(static_cast<int>(percent.size()),
                     percent.empty() ? 0 : static_cast<int>(percent.front().size()));
  for (std::size_t s = 0; s < percent.size(); ++s)
    for (std::size_t t = 0; t < percent[s].size(); ++t)
      table.set(static_cast<int>(s + 1), static_cast<int>(t + 1), percent[s][t]);
  return table;
}

std::optional<std::string> outputOverInput(const std::filesystem::path& output,
                                           const std::filesystem::path& input,
                                           std::string_view what) {
  std::error_code error;
  if (output.empty() || !std::filesystem::equivalent(output, input, error)) return std::nullopt;
  return "cannot write " + visiblePath(output) + ": it is " + std::string(what) + " " +
         visiblePath(input) + "; nothing written";
}

std::optional<std::string> readCsvFileOrReport(const std::filesystem::path& file,
                                               std::ostream& err) {
  std::string csv;
  const std::string name = visiblePath(file);
  if (std::optional<std::string> fault = readMatrixFileBytes(file, csv)) {
    reportFailure(err, "cannot read " + name + ": " + *fault);
    return std::nullopt;
  }
  if (std::optional<std::string_view> encoding = wideEncoding(csv)) {
    reportFailure(err,
                  name + " is " + std::string(*encoding) + ", not UTF-8: save it as CSV UTF-8");
    return std::nullopt;
  }
  return csv;
}

std::unique_ptr<MatrixFile> readMatrixFileOrReport(const std::filesystem::path& file,
                                                   std::ostream& err) {
  const std::string name = visiblePath(file);
  std::optional<std::string> csv = readCsvFileOrReport(file, err);
  if (!csv) return nullptr;
  ImportedMatrix imported = parseMatrixCsv(*csv);
  if (!reportCsvFindings(name, imported, err)) {
    reportFailure(err, name + " refused");
    return nullptr;
  }
  return matrixFileOf(file, std::move(imported));
}

std::unique_ptr<MatrixFile> matrixFileOf(const std::filesystem::path& file,
                                         ImportedMatrix&& imported) {
  auto read = std::make_unique<MatrixFile>();
  read->path = file;
  read->label = visiblePath(file);
  read->matrix = std::move(imported.matrix);
  read->notKnown = std::move(imported.notKnown);
  read->percent = percentTableOf(read->matrix.percent);
  return read;
}

}  // namespace korvid

// The SVG picture of a group's matrix.
#include "matrix/matrix_plot.h"
#include "matrix/matrix_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "matrix/counts_file.h"
#include "matrix/database_text.h"
#include "matrix/evidence_shares.h"
#include "matrix/group_files.h"
#include "matrix/import_journal.h"
#include "matrix/matrix_commands.h"
#include "matrix/matrix_separation.h"
#include "platform/cp437.h"
#include "platform/numbering.h"
#include "platform/visible_text.h"

namespace korvid {
namespace {

// The stops of a sequential blue scale, light to dark (after ColorBrewer's
// "Blues"), at their percentages; each darker than the one before in grey
// as in colour. The lightest is a blue well off the white ground, and the
// first stop is reached at 10, so that the 1 and the 10 that most matrices
// hold stand apart from the ground and from each other.
struct ScaleStop {
  int percent;
  std::array<int, 3> colour;
};
constexpr std::array<ScaleStop, 6> kScale{{{0, {0xd4, 0xe4, 0xf4}},
                                           {10, {0x9e, 0xca, 0xe1}},
                                           {30, {0x6b, 0xae, 0xd6}},
                                           {50, {0x42, 0x92, 0xc6}},
                                           {75, {0x21, 0x71, 0xb5}},
                                           {100, {0x08, 0x30, 0x6b}}}};

// The border of the legend's squares, which stand on the white ground.
constexpr std::string_view kSwatchBorder = "#636363";

// The mark of a value resting on few strains: a white dot ringed in black
// in the cell's top right corner, which shows on the lightest shade and on
// the darkest, in grey print too, and leaves the most of the shade in view.
constexpr int kFewMarkRadius = 3;

// Sizes in pixels. The names are set in a monospaced face of 11 pixels,
// whose characters are at most 7 pixels wide.
constexpr int kMargin = 10;
constexpr int kCharWidth = 7;
constexpr int kTitleCharWidth = 9;  // at 14 pixels
constexpr int kTitleHeight = 30;
constexpr int kLegendGap = 24;
constexpr int kLegendHeight = 50;
// The width of the legend's text "not known (50)".
constexpr int kLegendTextWidth = 14 * kCharWidth;

// The label stays in code page 437, where one byte is one character. textWidth relies on that, so
// xmlText must be applied only when the label is written, after the measuring.
std::string speciesLabel(const GroupMatrix& matrix, int species) {
  return std::to_string(species) + " " + numbered(matrix.speciesNames, species);
}

constexpr std::string_view kEllipsis = "\u2026";

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The characters of UTF-8 text: its bytes that begin one.
std::size_t characterCount(std::string_view utf8) {
  return utf8.size() -
         static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), isContinuationByte));
}

// UTF-8 text whole up to kLongestPlotLabel characters; a longer one cut to
// one less and ended by an ellipsis.
std::string boundedText(std::string_view utf8) {
  if (characterCount(utf8) <= kLongestPlotLabel) return std::string(utf8);
  std::size_t end = 0;
  for (std::size_t kept = 0; kept < kLongestPlotLabel - 1; ++kept) {
    ++end;  // past the character's first byte, then past the bytes that continue it
    while (end < utf8.size() && isContinuationByte(utf8[end])) ++end;
  }
  return std::string(utf8.substr(0, end)) + std::string(kEllipsis);
}

// A label (code page 437) as the picture shows it: bounded (boundedText),
// a label cut having the whole label as its tooltip; so that names as long
// as a text can be keep the picture a size renderers draw.
std::string labelText(std::string_view cp437) {
  const std::string utf8 = cp437ToUtf8(cp437);
  const std::string shown = boundedText(utf8);
  if (shown == utf8) return xmlEscaped(utf8);
  return xmlEscaped(shown) + "<title>" + xmlEscaped(utf8) + "</title>";
}

// The widest of the texts as labels, in pixels: one character per code
// page 437 byte.
int labelWidth(const std::vector<std::string>& texts) {
  std::size_t widest = 0;
  for (const std::string& text : texts) widest = std::max(widest, text.size());
  return static_cast<int>(std::min(widest, kLongestPlotLabel)) * kCharWidth;
}

// A cell, or with no id a square of the legend, bordered; a value not known
// has a colour of its own and the mark "?".
void putCell(std::ostream& svg, int x, int y, int percent, bool unknown, std::string_view id,
             std::string_view tooltip) {
  svg << "<rect";
  if (!id.empty()) svg << " id=\"" << id << "\"";
  svg << " x=\"" << x << "\" y=\"" << y << "\" width=\"" << kPlotCell - 1 << "\" height=\""
      << kPlotCell - 1 << "\" fill=\""
      << (unknown ? std::string(kUnknownColour) : percentColour(percent)) << "\"";
  if (id.empty()) svg << " stroke=\"" << kSwatchBorder << "\"";
  svg << ">";
  if (!tooltip.empty()) svg << "<title>" << tooltip << "</title>";
  svg << "</rect>\n";
  if (unknown)
    svg << "<text x=\"" << x + kPlotCell / 2 << "\" y=\"" << y + kPlotCell - 4
        << "\" text-anchor=\"middle\">?</text>\n";
}

// The mark of a value resting on few strains, over the cell at x, y. The
// pointer passes through it to the cell, whose tooltip tells the counts.
void putFewMark(std::ostream& svg, int x, int y) {
  svg << "<circle class=\"few\" cx=\"" << x + kPlotCell - 1 - kFewMarkRadius - 1 << "\" cy=\""
      << y + kFewMarkRadius + 1 << "\" r=\"" << kFewMarkRadius
      << "\" fill=\"#ffffff\" stroke=\"#000000\" pointer-events=\"none\"/>\n";
}

// The legend's entry of the mark, beside the one of the not known.
constexpr std::string_view kFewLegendText = "fewer than 5 strains tested";
static_assert(kFewStrains == 5, "the legend's text names kFewStrains");

// The scale under the picture: a square per 10 points (50 among them, a
// value that strains measured, variable), then the not known and, when
// `fewMark`, the mark of a value resting on few strains.
void putLegend(std::ostream& svg, int left, int top, bool fewMark) {
  svg << "<text x=\"" << left << "\" y=\"" << top + 11
      << "\">Percentage of strains positive</text>\n";
  int x = left;
  for (int percent = 0; percent <= 100; percent += 10) {
    putCell(svg, x, top + 18, percent, false, "", "");
    svg << "<text x=\"" << x + kPlotCell / 2 << "\" y=\"" << top + 18 + kPlotCell + 12
        << "\" text-anchor=\"middle\">" << percent << "</text>\n";
    x += kPlotCell + 16;
  }
  putCell(svg, x + 8, top + 18, kUnknownPercent, true, "", "");
  svg << "<text x=\"" << x + 8 + kPlotCell + 6 << "\" y=\"" << top + 18 + 12
      << "\">not known (50)</text>\n";
  if (!fewMark) return;
  x += 8 + kPlotCell + 6 + kLegendTextWidth + 16;
  putCell(svg, x, top + 18, kUnknownPercent, false, "", "");
  putFewMark(svg, x, top + 18);
  svg << "<text x=\"" << x + kPlotCell + 6 << "\" y=\"" << top + 18 + 12 << "\">" << kFewLegendText
      << "</text>\n";
}

// "17 of 20 positive", or "not tested".
std::string strainsText(const MatrixCounts& counts, int species, int test) {
  const int tested = counts.tested(species, test);
  if (tested == 0) return "not tested";
  return std::to_string(counts.positive(species, test)) + " of " + std::to_string(tested) +
         " positive";
}

}  // namespace

std::string xmlText(std::string_view cp437) { return xmlEscaped(cp437ToUtf8(cp437)); }

std::string xmlEscaped(std::string_view utf8) {
  std::string escaped;
  for (char c : utf8) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

PictureTitle& PictureTitle::words(std::string_view utf8) {
  shown_ += utf8;
  whole_ += utf8;
  return *this;
}

PictureTitle& PictureTitle::name(std::string_view outside) {
  const std::string visible = visibleText(outside);
  const std::string shown = boundedText(visible);
  cut_ = cut_ || shown != visible;
  shown_ += shown;
  whole_ += visible;
  return *this;
}

int PictureTitle::width() const {
  return static_cast<int>(characterCount(shown_)) * kTitleCharWidth;
}

std::string PictureTitle::svg() const {
  std::string element = "<text x=\"" + std::to_string(kMargin) +
                        "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" + xmlEscaped(shown_);
  if (cut_) element += "<title>" + xmlEscaped(whole_) + "</title>";
  return element + "</text>\n";
}

std::string percentColour(int percent) {
  percent = std::clamp(percent, 0, 100);
  std::size_t step = 0;
  while (step + 2 < kScale.size() && percent > kScale[step + 1].percent) ++step;
  const ScaleStop& from = kScale[step];
  const ScaleStop& to = kScale[step + 1];
  const double fraction = static_cast<double>(percent - from.percent) / (to.percent - from.percent);
  char colour[8];
  int channels[3];
  for (std::size_t c = 0; c < 3; ++c)
    channels[c] =
        static_cast<int>(std::lround(from.colour[c] + (to.colour[c] - from.colour[c]) * fraction));
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
  return colour;
}

std::vector<int> seriateSpecies(const PercentView& matrix) {
  int count = matrix.speciesCount;
  auto slots = static_cast<std::size_t>(count);
  std::vector<std::vector<double>> species(slots, std::vector<double>(slots));
  for (int a = 1; a <= count; ++a)
    for (int b = a + 1; b <= count; ++b)
      species[indexOf(a)][indexOf(b)] = species[indexOf(b)][indexOf(a)] =
          speciesDistance(matrix, a, b);

  // Cluster k lives in slot k until it joins a cluster of a lower slot.
  std::vector<std::vector<int>> clusters;
  for (int s = 1; s <= count; ++s) clusters.push_back({s});
  std::vector<std::vector<double>> linkage = species;
  std::vector<bool> active(slots, true);
  for (int joins = 1; joins < count; ++joins) {
    std::size_t first = 0, second = 0;
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t a = 0; a < clusters.size(); ++a)
      for (std::size_t b = a + 1; b < clusters.size(); ++b)
        if (active[a] && active[b] && linkage[a][b] < closest) {
          closest = linkage[a][b];
          first = a;
          second = b;
        }
    std::vector<int> left = clusters[first], right = clusters[second];
    // Of the four ways to join, the one whose meeting species are closest.
    std::vector<int> best;
    double bestGap = std::numeric_limits<double>::infinity();
    for (int turns = 0; turns < 4; ++turns) {
      std::vector<int> l = left, r = right;
      if (turns & 1) std::reverse(l.begin(), l.end());
      if (turns & 2) std::reverse(r.begin(), r.end());
      double gap = species[indexOf(l.back())][indexOf(r.front())];
      if (gap < bestGap) {
        bestGap = gap;
        best = l;
        best.insert(best.end(), r.begin(), r.end());
      }
    }
    double leftSize = static_cast<double>(left.size()),
           rightSize = static_cast<double>(right.size());
    for (std::size_t k = 0; k < clusters.size(); ++k)
      linkage[first][k] = linkage[k][first] =
          (leftSize * linkage[first][k] + rightSize * linkage[second][k]) / (leftSize + rightSize);
    clusters[first] = best;
    active[second] = false;
  }
  return count > 0 ? clusters.front() : std::vector<int>{};
}

std::string matrixPlotSvg(const PercentView& percent, const GroupMatrix& matrix,
                          std::string_view title, const std::vector<std::vector<bool>>* notKnown,
                          const MatrixCounts* counts) {
  int speciesCount = percent.speciesCount;
  int testCount = percent.testCount;
  std::vector<std::string> labels;
  for (int s = 1; s <= speciesCount; ++s) labels.push_back(speciesLabel(matrix, s));
  int gridLeft = kMargin + labelWidth(labels) + 8;
  int gridTop = kTitleHeight + labelWidth(matrix.testNames) + 10;
  int gridRight = gridLeft + testCount * kPlotCell;
  int legendTop = gridTop + speciesCount * kPlotCell + kLegendGap;
  int legendWidth = 11 * (kPlotCell + 16) + 8 + kPlotCell + 6 + kLegendTextWidth;
  if (counts)
    legendWidth += 16 + kPlotCell + 6 + static_cast<int>(kFewLegendText.size()) * kCharWidth;
  PictureTitle heading;
  heading.name(title).words(": " + std::to_string(speciesCount) + " species by " +
                            counted(static_cast<std::size_t>(testCount), "test") +
                            ", similar species together");
  int headingWidth = heading.width();
  int width = std::max({gridRight, kMargin + legendWidth, kMargin + headingWidth}) + kMargin;
  int height = legendTop + kLegendHeight + kMargin;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"11\" "
         "fill=\"#000000\">\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n"
      << heading.svg();
  // Grey lines between the cells: the grid's ground shows through their gaps.
  svg << "<rect x=\"" << gridLeft - 1 << "\" y=\"" << gridTop - 1 << "\" width=\""
      << testCount * kPlotCell + 1 << "\" height=\"" << speciesCount * kPlotCell + 1
      << "\" fill=\"#bdbdbd\"/>\n";
  for (int t = 1; t <= testCount; ++t) {
    int x = gridLeft + (t - 1) * kPlotCell + kPlotCell / 2 + 4;
    svg << "<text x=\"" << x << "\" y=\"" << gridTop - 6 << "\" transform=\"rotate(-90 " << x << " "
        << gridTop - 6 << ")\">" << labelText(numbered(matrix.testNames, t)) << "</text>\n";
  }
  std::vector<int> order = seriateSpecies(percent);
  for (std::size_t row = 0; row < order.size(); ++row) {
    int species = order[row];
    int y = gridTop + static_cast<int>(row) * kPlotCell;
    std::string label = speciesLabel(matrix, species);
    std::string name = xmlText(label);
    svg << "<text x=\"" << gridLeft - 6 << "\" y=\"" << y + kPlotCell - 4
        << "\" text-anchor=\"end\">" << labelText(label) << "</text>\n";
    for (int t = 1; t <= testCount; ++t) {
      int value = percent.at(species, t);
      const bool unknown =
          notKnown
              ? (*notKnown)[static_cast<std::size_t>(species - 1)][static_cast<std::size_t>(t - 1)]
              : value == kUnknownPercent;
      std::string tooltip = name + ", " + xmlText(numbered(matrix.testNames, t)) + ": " +
                            (unknown ? "not known" : std::to_string(value));
      if (counts) tooltip += " (" + strainsText(*counts, species, t) + ")";
      const int x = gridLeft + (t - 1) * kPlotCell;
      putCell(svg, x, y, value, unknown,
              "cell-" + std::to_string(species) + "-" + std::to_string(t), tooltip);
      if (counts && counts->restsOnFew(species, t)) putFewMark(svg, x, y);
    }
  }
  putLegend(svg, kMargin, legendTop, counts != nullptr);
  svg << "</svg>\n";
  return svg.str();
}

namespace {

// The picture to `outputFile` or, when that is empty, to the output stream.
int writePlot(const std::string& svg, const std::string& outputFile, ToolStreams streams) {
  if (outputFile.empty()) {
    streams.out << svg;
    streams.out.flush();
    return kToolSuccess;
  }
  try {
    writeWholeFile(outputFile, svg);
  } catch (const std::runtime_error& failure) {
    return cannotRun(streams.err, failure.what());
  }
  return kToolSuccess;
}

}  // namespace

int plotGroup(const ToolGroup& group, const DataDirectory& directory, const std::string& outputFile,
              ToolStreams streams) {
  std::unique_ptr<LoadedGroup> loaded = readGroupOrReport(directory, group.row, streams.err);
  if (!loaded) return kToolCannotRun;
  if (std::optional<std::string> why = unscorableMatrix(group, loaded->database))
    return cannotRun(streams.err, *why);
  // The picture never takes the place of a file the data base needs.
  if (!outputFile.empty() && directory.ownsFile(outputFile))
    return cannotRun(streams.err, "cannot write " + visiblePath(outputFile) +
                                      ": it is a file of the data base in " +
                                      visiblePath(directory.path()) + "; nothing written");
  std::optional<std::vector<std::vector<bool>>> notKnown =
      notKnownByEvidence(directory, group.row, loaded->matrix, loaded->database.percent);
  return writePlot(matrixPlotSvg(loaded->database.percentView(), loaded->matrix, group.label,
                                 notKnown ? &*notKnown : nullptr),
                   outputFile, streams);
}

int plotMatrixFile(const MatrixFile& file, const std::string& outputFile, ToolStreams streams,
                   const CountsFile* counts) {
  // Nor of the matrix it draws, nor of its counts.
  if (std::optional<std::string> why = outputOverInput(outputFile, file.path, "the matrix file"))
    return cannotRun(streams.err, *why);
  if (counts)
    if (std::optional<std::string> why =
            outputOverInput(outputFile, counts->path, "the counts file"))
      return cannotRun(streams.err, *why);
  return writePlot(matrixPlotSvg(file.percent.view(), file.matrix, file.label, &file.notKnown,
                                 counts ? &counts->counts : nullptr),
                   outputFile, streams);
}

}  // namespace korvid

// A picture of a group's matrix as SVG: species by tests, each cell shaded
// by its percentage, similar species next to each other.
#ifndef KORVID_MATRIX_MATRIX_PLOT_H_
#define KORVID_MATRIX_MATRIX_PLOT_H_

#include <string>
#include <string_view>
#include <vector>

#include "database/reference_database.h"
#include "matrix/database_text.h"

namespace korvid {

class MatrixCounts;

// The fill of a cell: "#rrggbb". A sequential scale from a light blue well
// off the white ground (0) to dark blue (100) whose lightness falls all the
// way, so that it reads in grey print too; a value not known has a colour
// of its own and the picture marks it with "?" besides.
std::string percentColour(int percent);

// UTF-8 text as XML character data or an attribute's value, with &, <, >,
// " and ' escaped.
std::string xmlEscaped(std::string_view utf8);
// Code page 437 text, the same way.
std::string xmlText(std::string_view cp437);

// A picture's title, in bold above it: the picture's own words and names
// from outside (a file's path, as given), each name made visible
// (visibleText) and, past kLongestPlotLabel characters, cut as a label is,
// the whole title then its tooltip.
class PictureTitle {
 public:
  PictureTitle& words(std::string_view utf8);
  PictureTitle& name(std::string_view outside);
  // The title's width in pixels, as the title's face sets it.
  int width() const;
  // The <text> element at the picture's top left.
  std::string svg() const;

 private:
  std::string shown_, whole_;
  bool cut_ = false;
};
inline constexpr std::string_view kUnknownColour = "#fdb863";

// The species in the order of the picture: clusters of similar species
// joined by average linkage of their distances (speciesDistance), the
// closest first, each join turning either cluster round so that the two
// species that meet are as close as they can be. Species numbers, 1-based.
std::vector<int> seriateSpecies(const PercentView& matrix);

// The SVG document: `title` above (UTF-8, the group's label or the matrix
// file's name, named as PictureTitle names it), the test names above their columns, each
// species' number and name before its row (UTF-8, from the code page 437 of
// `matrix`), each cell a square of kPlotCell pixels whose element has the
// id "cell-S-T" for species S, test T, and a legend of the scale below. A
// label longer than kLongestPlotLabel characters is cut, ended by "…", and
// has the whole label as its tooltip; a cell's tooltip names its species
// and test whole.
inline constexpr int kPlotCell = 16;
inline constexpr std::size_t kLongestPlotLabel = 60;
// `notKnown` ([s - 1][t - 1]) tells the values not known from the 50s that
// strains measured (variable), drawn on the scale; without it every 50 is
// taken as not known. `counts`, when given, puts the strains positive and
// tested in each cell's tooltip and marks the cells that rest on fewer than
// kFewStrains strains with a dot, over the shade, and in the legend.
std::string matrixPlotSvg(const PercentView& percent, const GroupMatrix& matrix,
                          std::string_view title,
                          const std::vector<std::vector<bool>>* notKnown = nullptr,
                          const MatrixCounts* counts = nullptr);

}  // namespace korvid

#endif  // KORVID_MATRIX_MATRIX_PLOT_H_

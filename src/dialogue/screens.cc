/*
 * Draws the opening screens of the dialogue from constant tables. showTitleScreen clears the
 * display, frames the notice rows in a box, waits for a key and leaves a fresh screen with the
 * program heading. showInstructions prints the instruction rows in order and stops for a key where
 * a row asks for it. Both write through the console passed in and keep no state of their own, so
 * text and pauses are changed in the tables.
 */
#include "dialogue/screens.h"

#include <array>
#include <string_view>

#include "console/screen_output.h"
#include "dialogue/keyboard.h"

namespace korvid {
namespace {

// Code page 437 line-drawing characters of the title.
constexpr int kDoubleHorizontal = 205;
// The four corners join a single horizontal line to a double vertical one, so they must change
// together with kSingleHorizontal and kDoubleVertical.
constexpr int kTopLeft = 214;
constexpr int kTopRight = 183;
constexpr int kSingleHorizontal = 196;
constexpr int kDoubleVertical = 186;
constexpr int kBottomLeft = 211;
constexpr int kBottomRight = 189;

// Column of the left side, shared by the edges and the notice rows so that the frame lines up.
constexpr int kBoxColumn = 7;
// Characters between the two sides, which are not counted: a full box row is 64 wide. No notice
// row may be longer than this.
constexpr int kBoxInnerWidth = 62;

// The notice inside the title box, one line per row.
constexpr std::array<std::string_view, 12> kNotice = {
    "    If you find KORVID of value, please support the people",
    "   who keep it with a contribution (the README tells how).",
    "",
    "            ===  The KORVID Project (KORVID)  ===",
    "       Kept by the contributors to the KORVID project.",
    "     For where to write and where to send a contribution,",
    "       see the README file that comes with the program.",
    "",
    " You are encouraged to copy KORVID and share it with other",
    " users, provided that it is not distributed in modified form,",
    " that no fee or other consideration is charged for it, and",
    " that this notice is not bypassed or removed.",
};

// One printed line of the instructions: spaces to put in front, the text, and whether to wait for
// a key once the line is out.
struct InstructionRow {
  int indent;
  std::string_view text;
  // Defaults to false, so a row has to name it only when it ends a page.
  bool pauseAfter = false;
};

// Printed from top to bottom. The two rows marked true hold the "STRIKE ANY KEY" text and split
// the instructions into three parts; a row added to a part makes it longer on the screen. Centred
// rows carry their leading blanks in the text and use indent 0.
constexpr InstructionRow kInstructions[] = {
    {3, "KORVID is an identification system for the highly diverse"},
    {0, "genera: Streptomyces, Mycobacterium, Corynebacterium, Listeria,"},
    {0, "Kurthia, Arachnia, Erysipelothrix, Rothia, & Bacterionema."},
    {3, "1).  Your strain number is your isolate designation."},
    {3, "2).  Reference spp. likelihoods are accessible."},
    {8, "ALWAYS check computer's diagnosis with reference sources"},
    {8, "(see below)."},
    {3, "3).  Test results are entered +, -, or 0 (zero), where zero"},
    {8, "=missing result."},
    {3, "4).  Streptomyces data: Bergey's Manual of Determinative Bacteriology,"},
    {8, "8th edition, Buchanan & Gibbons (eds.), 1974."},
    {8, "SEE ALSO: Kurylowicz et al., Numerical Taxonomy of Streptomycetes,"},
    {8, "Polish Medical Publishers, Warsaw, 1975."},
    {3, "5).  **IMPORTANT:Many Streptomyces 'species' really"},
    {8, "are biovars & thus there are minimal 'species' differences."},
    {8, "Also, there are considerable data missing for the genus."},
    {3, "6).  Please be patient with Streptomyces identification as the"},
    {8, "computer may require 50-60 seconds (463 spp.)."},
    {0, "                ###  STRIKE ANY KEY TO CONTINUE  ###", true},
    {3, "7).  NOTE:There are 4 Mycobacterium complex's in system."},
    {8, "See Bergey's Manual (8th edition) to separate these complexes."},
    {3, "8).  Coryneform data: Cowan & Steel (1974), Manual for the Identification"},
    {8, "of Medical Bacteria; Bergey's.  Corynebacterium spp. are divided into"},
    {8, "either ANIMAL or PLANT pathogenic spp., so you should know"},
    {8, "where your isolate originated.  If not, try both groups."},
    {3, "9).  NOTE:Listeria, Kurthia, Rothia, Arachnia, Bacterionema"},
    {8, "& Erysipelothrix spp. are included in animal-coryneform"},
    {8, "pathogen file."},
    {0, "               ##  STRIKE ANY KEY TO CONTINUE  ##", true},
    {0, ""},
    {0, "KORVID is developed and kept by the contributors to the KORVID project."},
    {0, "Please send criticism and suggested improvements; the README file of the"},
    {0, "KORVID project tells where to send them."},
    {0, "Thank you for your help!"},
    {0, "=================================================================="},
    {0, ""},
};

// Draws the top or bottom of the box, depending on the corner codes given: a corner, 62 horizontal
// characters and the other corner, then ends the line.
void boxEdge(Console& console, int left, int right) {
  console.tabTo(kBoxColumn);
  console.printText(charText(left));
  console.printText(repeatText(kBoxInnerWidth, kSingleHorizontal));
  console.printText(charText(right));
  console.endLine();
}

}  // namespace

// Shows two screens in turn. The first, with the notice, stays until a key is pressed; the second
// holds the heading, and the dialogue goes on below it.
void showTitleScreen(Console& console) {
  console.clearScreen();
  console.setSoftKeyLine(false);
  console.locateCursor(std::nullopt, std::nullopt, 0);

  console.tabTo(20);
  console.printText(repeatText(15, kDoubleHorizontal));
  console.printText(" D L W ");
  console.printText(repeatText(15, kDoubleHorizontal));
  console.endLine();
  console.endLine();
  console.tabTo(28);
  console.printText("User-Supported Software");
  console.endLine();

  boxEdge(console, kTopLeft, kTopRight);
  for (std::string_view line : kNotice) {
    console.tabTo(kBoxColumn);
    console.printText(charText(kDoubleVertical));
    console.printText(line);
    // Fills the row up to the inner width so that the right side falls in the same column on every
    // row. The first notice row has 58 characters and gets 4 blanks; an empty row gets 62.
    console.printText(spaceText(kBoxInnerWidth - static_cast<int>(line.size())));
    console.printText(charText(kDoubleVertical));
    console.endLine();
  }
  boxEdge(console, kBottomLeft, kBottomRight);
  console.endLine();
  console.tabTo(27);
  console.printText("Please share KORVID on the conditions above.");
  console.endLine();

  // Places the key prompt by absolute position, so it does not depend on how many rows the box
  // took.
  console.locateCursor(25, 1);
  console.printText("Hit any key to continue ...");
  // The key is discarded, so it cannot answer a later question.
  waitForKey(console);

  console.clearScreen();
  console.tabTo(15);
  console.printText("                   K O R V I D");
  console.endLine();
  console.tabTo(15);
  console.printText("** COMPUTER IDENTIFICATION OF ACTINOMYCETALES  **");
  console.endLine();
  console.endLine();
}

// Walks the table once. A pause comes after its row is printed, so the request for a key is
// visible before the wait begins.
void showInstructions(Console& console) {
  for (const InstructionRow& row : kInstructions) {
    // Rows without an indent skip the call and start directly with their text.
    if (row.indent > 0) console.printSpaces(row.indent);
    console.printText(row.text, Separator::endOfLine);
    if (row.pauseAfter) waitForKey(console);
  }
}

}  // namespace korvid

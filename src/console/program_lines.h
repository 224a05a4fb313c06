// The program lines of the statements that can fail, as the error report
// names them: one fixed number for each statement, in the order the
// statements stand in the program.
#ifndef KORVID_CONSOLE_PROGRAM_LINES_H_
#define KORVID_CONSOLE_PROGRAM_LINES_H_

namespace korvid {

// The two statements of a lookup of species names: the one that opens the
// name file and the one that reads the names.
struct LookupLines {
  int open;
  int read;
};

namespace line {
// The run.
inline constexpr int title = 100;
inline constexpr int runStart = 200;
inline constexpr int groupPrompt = 300;
inline constexpr int groupKey = 330;
inline constexpr int databaseLoad = 460;

// The load of a group.
inline constexpr int openNameFile = 470;
inline constexpr int openTestFile = 480;
inline constexpr int openMatrixFile = 490;
inline constexpr int loadingMessage = 500;
inline constexpr int readTestName = 513;
inline constexpr int testNameWidth = 515;
inline constexpr int padTestName = 520;
inline constexpr int readMatrixValue = 530;

// The offer of the species list.
inline constexpr int speciesList = 580;
inline constexpr int speciesListPause = 620;
inline constexpr int speciesListPrint = 630;

// The identification.
inline constexpr int options = 700;
inline constexpr int strain = 800;
inline constexpr int resultEntry = 850;
inline constexpr int identification = 900;
// The logarithms of the scoring: ln P for a "+", ln(100 - P) for a "-".
inline constexpr int positiveLogarithm = 940;
inline constexpr int negativeLogarithm = 960;
inline constexpr int completion = 2400;

// The offer of the reference percentages.
inline constexpr int probabilities = 2500;
inline constexpr int choiceHeading = 2510;
inline constexpr int choiceListPrint = 2550;
inline constexpr int choiceListPause = 2560;
inline constexpr int speciesChoice = 2600;
inline constexpr int referenceValues = 2650;
inline constexpr int anotherChoice = 2680;

// The end of an isolate and of the run.
inline constexpr int anotherIsolate = 2800;
inline constexpr int nextIsolate = 2900;
inline constexpr int runEnd = 3000;
}  // namespace line

// The lookups of species names.
inline constexpr LookupLines kSpeciesListLines{590, 610};
inline constexpr LookupLines kDiagnosisLookup{1470, 1500};
inline constexpr LookupLines kMissingTestLookup{1910, 1920};
inline constexpr LookupLines kChoiceListLines{2520, 2540};
inline constexpr LookupLines kChosenSpeciesLookup{2630, 2640};

}  // namespace korvid

#endif  // KORVID_CONSOLE_PROGRAM_LINES_H_

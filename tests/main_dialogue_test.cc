/*
 * Runs the whole dialogue on scripted keys and checks what it leaves behind: transcript, screen
 * rows, exit code, keys not yet taken and the cause meant for standard error. A test queues its
 * answers in the order in which the questions will come, calls `run()`, then takes the transcript
 * apart with `lines`, `linesFrom` and `count`. One key too many or too few shifts all later
 * answers, so the scripts share pieces for the opening, group 4 and twelve results. A script may
 * also stop early: running out of keys ends the run with a fatal error. Date formatting and
 * failure causes are tested directly, without a dialogue.
 */
#include "dialogue/main_dialogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "dialogue_fixture.h"

namespace korvid {
namespace {

// Blank lines are kept as empty strings, but a line end at the very end adds no further entry:
// "a\n\nb\n" gives "a", "", "b". The expected lists and `back()` rely on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The lines from the first one that starts with `first`.
std::vector<std::string> linesFrom(const std::string& text, const std::string& first) {
  // The search is for the first match, so with several isolates in one transcript the result
  // begins at the earliest one and runs to the end of the text.
  std::vector<std::string> all = lines(text);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].rfind(first, 0) == 0) return {all.begin() + static_cast<long>(i), all.end()};
  // A miss is recorded as a failure but does not stop the test; the caller gets an empty vector,
  // which is why sizes are asserted before deeper indexing.
  ADD_FAILURE() << "no line starts with " << first << " in:\n" << text;
  return {};
}

// Matches may overlap, because the search resumes one character after the last hit: five asterisks
// are found 61 times in a row of 65. Tests for zero or for distinct texts are not affected.
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Both prompt rows are held without line ends, so that they compare equal to a transcript line as
// well as to a trimmed screen row.
constexpr const char* kPromptLine1 = "*ENTER TYPE OF ORGANISM:  1) Streptomyces, 2) Mycobacterium,";
constexpr const char* kPromptLine2 =
    "3) Coryneform (animal isolate), 4) Coryneform (plant isolate)";

// Keys up to the group prompt: the title's key, no hardcopy, no instructions.
constexpr const char* kOpening = " nn";
// Group 4 with every option declined.
constexpr const char* kGroup4NoOptions = "4nnn";
// Twelve results "0" in prompted entry.
std::string twelveZeros() {
  // Prompted entry takes one line per test, so each result carries its own line end; column entry
  // takes all twelve on a single line instead.
  std::string keys;
  for (int t = 0; t < 12; ++t) keys += "0\n";
  return keys;
}

// Gives each test a fresh machine whose data directory holds files for groups 2 and 4. Tests of a
// missing file delete it after this set-up, while plain `TEST` cases build their own machine and
// start without group files.
struct DialogueTest : testing::Test {
  DialogueMachine m;
  void SetUp() override {
    // The same value, 50, for whatever species and test, so that no species of a group can score
    // better than another.
    for (OrganismGroup g : {2, 4})
      writeGroupFiles(m.dataDir.path(), g, [](int, int) { return 50; });
  }
};

// The full path through one isolate, compared in two pieces: the start up to the first test, and
// the end from the completion line on.
TEST_F(DialogueTest, OneIsolateFromGroupChoiceToTheClosingLine) {
  m.keys.type(kOpening).type(kGroup4NoOptions).type("abc\n").type(twelveZeros()).type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  std::vector<std::string> start = linesFrom(m.transcript(), kPromptLine1);
  std::vector<std::string> expected = {
      kPromptLine1,
      kPromptLine2,
      "",
      "*ONE MOMENT, LOADING DATA BASES*",
      "",
      "*WOULD YOU LIKE A LIST OF 12 SPECIES IN DATA BASE*? ",
      "",
      "*WOULD YOU LIKE AN EVALUATION OF YOUR MISSING TESTS*? ",
      "",
      "*DO YOU WISH TESTS PRINTED VERTICALLY*? ",
      "",
      "*WHAT IS YOUR STRAIN NUMBER* ? abc",
      "TEST 1   ? 0",
  };
  // Without this check the range built from `start` below would run past its end when the
  // transcript is too short.
  ASSERT_GE(start.size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(start.begin(), start.begin() + static_cast<long>(expected.size())),
      expected);
  // Here the whole rest of the transcript is compared, so any line printed after the closing row
  // fails the test. The date and time come from the machine's clock, not from the system.
  EXPECT_EQ(linesFrom(m.transcript(), "*COMPUTER ANALYSIS COMPLETED"),
            (std::vector<std::string>{
                "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # abc",
                "",
                "*WOULD YOU LIKE PROBABILITIES FOR ONE OF THE STRAINS*?",
                "",
                "*ANOTHER ISOLATE IDENTIFICATION*?",
                "                         PERFORMED ON 12-22-2026        14:47:11",
            }));
  EXPECT_EQ(count(m.transcript(), "*****"), 0) << "no asterisk line at the end of a run";
  EXPECT_EQ(m.keys.remaining(), 0u) << "the run ends without waiting for a key";
}

TEST_F(DialogueTest, UnacceptedGroupKeysAskAgain) {
  // Six keys are refused: 0, 5, 9, A, Enter and F1, the last one a key without a character. The 4
  // that follows is the seventh attempt.
  m.keys.type(kOpening)
      .type("059A\n")
      .pressScan(scan::f1)
      .type(kGroup4NoOptions)
      .type("\n")
      .type(twelveZeros())
      .type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  std::vector<std::string> all = linesFrom(m.transcript(), kPromptLine1);
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::size_t at = static_cast<std::size_t>(attempt) * 4;
    ASSERT_GT(all.size(), at + 4);
    EXPECT_EQ(all[at], kPromptLine1);
    EXPECT_EQ(all[at + 1], kPromptLine2) << "the key pressed is never shown";
    EXPECT_EQ(all[at + 2], "*PLEASE ENTER A NUMBER FROM 1-4");
    EXPECT_EQ(all[at + 3], "");
  }
  EXPECT_EQ(all[24], kPromptLine1);
  EXPECT_EQ(all[26], "");
  EXPECT_EQ(all[27], "*ONE MOMENT, LOADING DATA BASES*");
}

TEST_F(DialogueTest, RejectionStandsOnTheScreenUnderThePrompt) {
  m.keys.type(kOpening).type("x");
  ASSERT_EQ(m.run(), kExitFatalError);  // the script ends at the next prompt
  // Rows are counted upwards from where the cursor ends, so the test does not depend on how many
  // rows the opening took.
  int row = m.display.cursorRow();
  EXPECT_EQ(m.display.trimmedRow(row - 5), kPromptLine1);
  EXPECT_EQ(m.display.trimmedRow(row - 4), kPromptLine2);
  EXPECT_EQ(m.display.trimmedRow(row - 3), "*PLEASE ENTER A NUMBER FROM 1-4");
  EXPECT_EQ(m.display.trimmedRow(row - 2), "");
}

TEST_F(DialogueTest, GroupTwoListQuestionShowsItsCount) {
  m.keys.type(kOpening).type("2");
  // The keys run out after the group choice, so the exit code says nothing here and is not
  // compared.
  m.run();
  // The line end in the searched text makes sure that nothing, not even the answer, stands behind
  // the question.
  EXPECT_EQ(count(m.transcript(), "*WOULD YOU LIKE A LIST OF 18 SPECIES IN DATA BASE*? \n"), 1);
}

TEST_F(DialogueTest, SameGroupKeepsDatabaseAndOptionsOtherGroupAsksAgain) {
  // The last y of "4nny" chooses vertical printing, which switches to column entry: one line of
  // twelve results in place of twelve lines.
  std::string columnLine(12, '0');
  m.keys.type(kOpening).type("4nny").type("first\n").type(columnLine + "\n").type(" n");
  m.keys.type("y").type("n").type("y");  // another isolate, no hardcopy, same group
  m.keys.type("second\n").type(columnLine + "\n").type(" n");  // column entry still in force
  m.keys.type("y").type("n").type("n");  // another isolate, no hardcopy, other group
  // Choosing 4 once more at the group prompt counts as a new choice: the data base is loaded again
  // and the options are asked again. Declining all three returns to prompted entry, hence twelve
  // separate lines for the third isolate.
  m.keys.type("4").type("nnn").type("third\n").type(twelveZeros()).type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  const std::string& t = m.transcript();
  // Three isolates but two loads: the second isolate kept the group and went straight to its
  // strain question.
  EXPECT_EQ(count(t, "*ONE MOMENT, LOADING DATA BASES*"), 2) << "loaded at both group choices only";
  EXPECT_EQ(count(t, "*WOULD YOU LIKE A LIST OF"), 2);
  EXPECT_EQ(count(t, "*DO YOU WISH TESTS PRINTED VERTICALLY*?"), 2);
  EXPECT_EQ(count(t, "*WHAT IS YOUR STRAIN NUMBER* ? second\n\n" + columnLine.substr(0, 0)), 1)
      << "column heads follow the second strain question";
  // Taken from the first isolate's end. The asterisk row appears because the session goes on; the
  // single-isolate test checks that it is absent when the run ends.
  std::vector<std::string> next = linesFrom(t, "*ANOTHER ISOLATE IDENTIFICATION*?");
  ASSERT_GE(next.size(), 4u);
  EXPECT_EQ(next[0], "*ANOTHER ISOLATE IDENTIFICATION*?");
  EXPECT_EQ(next[1], std::string(65, '*'));
  EXPECT_EQ(next[2], "");
  EXPECT_EQ(next[3], "*DO YOU WANT HARDCOPY FOR THIS SESSION*?");
  // The strain question follows the answer after one blank line, so neither a load nor an option
  // question can have come between them.
  std::vector<std::string> same = linesFrom(t, "*SAME MICROBIAL GROUP*?");
  ASSERT_GE(same.size(), 3u);
  EXPECT_EQ(same[1], "");
  EXPECT_EQ(same[2], "*WHAT IS YOUR STRAIN NUMBER* ? second");
  EXPECT_EQ(count(t, "COMPLETED FOR STRAIN # third\n"), 1);
}

// A label is read as an input field: blanks around it are dropped, blanks inside stay, and quotes
// keep a comma as part of the label while being removed themselves. An empty line is a valid,
// empty label.
TEST_F(DialogueTest, EmptyAndQuotedStrainLabels) {
  struct Case {
    std::string typed;
    std::string completion;
  } cases[] = {
      {"\n", "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # "},
      {"   ATCC 3463  \n", "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # ATCC 3463"},
      {"\"a, b\"\n", "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # a, b"},
  };
  for (const Case& c : cases) {
    // A new machine per case, since `linesFrom` stops at the first match and would find the first
    // case's line again in a shared transcript.
    DialogueMachine machine;
    writeGroupFiles(machine.dataDir.path(), 4, [](int, int) { return 50; });
    machine.keys.type(kOpening)
        .type(kGroup4NoOptions)
        .type(c.typed)
        .type(twelveZeros())
        .type(" nn");
    ASSERT_EQ(machine.run(), kExitNormal) << c.typed;
    EXPECT_EQ(linesFrom(machine.transcript(), "*COMPUTER ANALYSIS")[0], c.completion);
  }
}

TEST_F(DialogueTest, LongStrainLabelStartsOnTheNextRow) {
  // The completion text takes 42 columns, and with 39 more the line would need 81, one more than
  // an 80-column row holds. The label then moves to the next row whole instead of being split.
  std::string label(39, 'L');
  m.keys.type(kOpening).type(kGroup4NoOptions).type(label + "\n").type(twelveZeros()).type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  std::vector<std::string> done = linesFrom(m.transcript(), "*COMPUTER ANALYSIS");
  EXPECT_EQ(done[0], "*COMPUTER ANALYSIS COMPLETED FOR STRAIN # ");
  EXPECT_EQ(done[1], label);
}

TEST_F(DialogueTest, MissingTestOptionWithEqualScoresEvaluatesEveryRunnerUp) {
  m.keys.type(kOpening).type("4nyn").type("s\n").type(twelveZeros()).type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  // Group 4 has 12 species; one leads and the other 11 tie with it, so the heading appears 11
  // times.
  EXPECT_EQ(count(m.transcript(), "*SIGNIFICANT TESTS NOT DONE TO DIFFERENTIATE"), 11);
}

TEST_F(DialogueTest, YesNoAnswersOnlyYAndSmallYMeanYes) {
  // At the instructions question every key but Y/y declines.
  for (std::string answer : {"N", "n", "\n", "\x1b", " ", "1"}) {
    // The title's key and the refused hardcopy come first, which puts `answer` at the instructions
    // question. The q after it is merely a refused group key, and the run then ends for lack of
    // input.
    DialogueMachine machine;
    machine.keys.type(" n").type(answer).type("q");
    machine.run();
    EXPECT_EQ(count(machine.transcript(), "KORVID is an identification system"), 0)
        << int(answer[0]);
  }
  // After a yes the script has no more keys; the instructions' opening text is already in the
  // transcript by then.
  for (std::string answer : {"Y", "y"}) {
    DialogueMachine machine;
    machine.keys.type(" n").type(answer);
    machine.run();
    EXPECT_EQ(count(machine.transcript(), "KORVID is an identification system"), 1) << answer;
  }
}

TEST(DateAndTimeTest, SecondsRoundToTheNearestWithCarry) {
  // The last number of a reading is hundredths of a second: 11.49 stays at 11 and 11.50 becomes
  // 12. A carry can run through to the year, as 59.60 on the last evening of 2026 gives
  // 01-01-2027. The February rows cover the century rule: 2000 and 2028 have a 29th, 2100 has
  // none.
  struct Case {
    ClockReading reading;
    std::string date, time;
  } cases[] = {
      {{2026, 12, 22, 14, 47, 11, 49}, "12-22-2026", "14:47:11"},
      {{2026, 12, 22, 14, 47, 11, 50}, "12-22-2026", "14:47:12"},
      {{2026, 12, 22, 14, 47, 59, 60}, "12-22-2026", "14:48:00"},
      {{2026, 12, 22, 14, 59, 59, 99}, "12-22-2026", "15:00:00"},
      {{2026, 12, 22, 23, 59, 59, 60}, "12-23-2026", "00:00:00"},
      {{2026, 12, 31, 23, 59, 59, 60}, "01-01-2027", "00:00:00"},
      {{2028, 2, 28, 23, 59, 59, 50}, "02-29-2028", "00:00:00"},
      {{2026, 2, 28, 23, 59, 59, 50}, "03-01-2026", "00:00:00"},
      {{2100, 2, 28, 23, 59, 59, 50}, "03-01-2100", "00:00:00"},
      {{2000, 2, 28, 23, 59, 59, 50}, "02-29-2000", "00:00:00"},
      {{2026, 4, 30, 23, 59, 59, 50}, "05-01-2026", "00:00:00"},
      {{2026, 1, 5, 3, 4, 5, 0}, "01-05-2026", "03:04:05"},
  };
  for (const Case& c : cases) {
    DateAndTime formatted = formatDateAndTime(c.reading);
    EXPECT_EQ(formatted.date, c.date);
    EXPECT_EQ(formatted.time, c.time) << c.date;
  }
}

TEST_F(DialogueTest, ClosingRowWithTheClockJustBeforeMidnight) {
  // Date and time must come from the same rounded reading: rounding the time alone would print
  // midnight with the old day's date.
  m.clock.reading = {2026, 12, 31, 23, 59, 59, 60};
  m.keys.type(kOpening).type(kGroup4NoOptions).type("\n").type(twelveZeros()).type(" nn");
  ASSERT_EQ(m.run(), kExitNormal);
  EXPECT_EQ(lines(m.transcript()).back(),
            std::string(25, ' ') + "PERFORMED ON 01-01-2027        00:00:00");
}

TEST_F(DialogueTest, MissingFileEndsTheRunBeforeTheLoadingMessage) {
  // The set-up wrote this file, so it is the one piece missing from an otherwise complete group 2.
  std::filesystem::remove(m.dataDir.path() / "MYCIDAT.DAT");
  m.keys.type(kOpening).type("2");
  ASSERT_EQ(m.run(), kExitFatalError);
  std::vector<std::string> tail = linesFrom(m.transcript(), kPromptLine2);
  // Exactly two lines, the prompt row and the report, so neither the loading message nor a key
  // prompt has been printed.
  ASSERT_EQ(tail.size(), 2u) << m.transcript();
  // Only the start of the line is compared, which leaves the address at its end open.
  EXPECT_EQ(tail[1].rfind("File not found in line 490 of module KORVID2  at address ", 0), 0u)
      << tail[1];
  EXPECT_EQ(count(m.transcript(), "LOADING"), 0);
  EXPECT_EQ(count(m.transcript(), "Hit any key to return to system"), 0)
      << "redirected: no key wait";
  EXPECT_EQ(m.cause, "korvid: File not found: no MYCIDAT.DAT, in any case, in " +
                         m.dataDir.path().string())
      << "for standard error, not the transcript";
}

// The line for standard error names the data base file as found (in its
// own case), or the name looked for and the directory, or the printer; an
// error that no file or device caused has none.
TEST(FailureCauseTest, NamesTheFileOrPrinterThatCausedTheError) {
  // Each file stands for one situation: MYCTES.DAT exists under a lower-case name, MYCIDAT.DAT
  // exists but is a directory, and MYCORG.DAT does not exist. The causes must tell the last two
  // apart although both carry the same error code.
  TempDir dir;
  const std::string d = dir.path().string();
  std::ofstream(dir.path() / "myctes.dat") << "TEST\r\n";
  std::filesystem::create_directory(dir.path() / "MYCIDAT.DAT");
  struct Case {
    RunTimeError error;
    std::string cause;
  } cases[] = {
      {RunTimeError(ErrorCode::fileNotFound, 470, "MYCORG.DAT"),
       "korvid: File not found: no MYCORG.DAT, in any case, in " + d},
      {RunTimeError(ErrorCode::fileNotFound, 490, "MYCIDAT.DAT"),
       "korvid: File not found: " + d + "/MYCIDAT.DAT is not a regular file that can be read"},
      {RunTimeError(ErrorCode::overflow, 480, "MYCTES.DAT"), "korvid: Overflow: " + d + "/myctes.dat"},
      {RunTimeError(ErrorCode::inputPastEndOfFile, 513, "MYCTES.DAT"),
       "korvid: Input past end of file: " + d + "/myctes.dat"},
      {RunTimeError::ofDevice(ErrorCode::deviceUnavailable, "/no/such/dir/hardcopy.txt"),
       "korvid: Device unavailable: printer /no/such/dir/hardcopy.txt"},
      {RunTimeError::ofDevice(ErrorCode::deviceTimeout, "/tmp/korvid.fifo"),
       "korvid: Device timeout: printer /tmp/korvid.fifo"},
      {RunTimeError(ErrorCode::illegalFunctionCall, 940), ""},
      {RunTimeError(ErrorCode::inputPastEndOfFile, 700), ""},  // the keys ran out
  };
  // The directory is searched when the cause is worded, not when the error is made: the error
  // holds MYCTES.DAT, the text shows myctes.dat.
  for (const Case& c : cases) {
    EXPECT_EQ(failureCause(c.error, DataDirectory(dir.path())), c.cause)
        << errorMessage(c.error.code()) << " in line " << c.error.lineNumber();
  }
}

// A path holding control characters (a line break, an escape sequence)
// cannot break the line or drive the terminal: they are written by their
// codes.
TEST(FailureCauseTest, NamesAPathWithItsControlCharactersVisible) {
  TempDir parent;
  // Written raw, the line feed would split the report in two and the escape sequence would clear
  // the terminal's screen.
  const std::filesystem::path data = parent.path() / "da\nta\x1b[2J";
  std::filesystem::create_directory(data);
  std::ofstream(data / "MYCTES.DAT") << "TEST\r\n";
  // Spelled out by hand as the expected form: byte 0x0A becomes <U+000A> and 0x1B becomes
  // <U+001B>, while the printable "[2J" after it stays as it is.
  const std::string shown = parent.path().string() + "/da<U+000A>ta<U+001B>[2J";
  struct Case {
    RunTimeError error;
    std::string cause;
  } cases[] = {
      {RunTimeError(ErrorCode::fileNotFound, 470, "MYCORG.DAT"),
       "korvid: File not found: no MYCORG.DAT, in any case, in " + shown},
      {RunTimeError(ErrorCode::overflow, 480, "MYCTES.DAT"),
       "korvid: Overflow: " + shown + "/MYCTES.DAT"},
      {RunTimeError::ofDevice(ErrorCode::deviceFault, "/tmp/lp\r\x1b]0;x\x07"),
       "korvid: Device fault: printer /tmp/lp<U+000D><U+001B>]0;x<U+0007>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureCause(c.error, DataDirectory(data)), c.cause) << errorMessage(c.error.code());
}

// A current directory that was removed while korvid started in it has no
// path; the files were looked for there all the same.
TEST(FailureCauseTest, NamesTheCurrentDirectoryThatHasNoPath) {
  // An empty path stands for a directory that cannot be named, so the message uses words where the
  // path would otherwise go.
  EXPECT_EQ(failureCause(RunTimeError(ErrorCode::fileNotFound, 470, "MYCORG.DAT"), DataDirectory(std::filesystem::path())),
            "korvid: File not found: no MYCORG.DAT, in any case, in the current directory");
}

TEST_F(DialogueTest, FatalReportWaitsForAKeyOnAConsole) {
  // Neither input nor output is redirected, which is what makes the report wait for the final k.
  m.machine.facts = ProcessFacts{false, false};
  std::filesystem::remove(m.dataDir.path() / "MYCORG.DAT");
  m.keys.type(kOpening).type("2").type("k");
  ASSERT_EQ(m.run(), kExitFatalError);
  std::vector<std::string> tail = linesFrom(m.transcript(), "File not found");
  // The report, a blank line and the key prompt; the key that answers it leaves no trace in the
  // transcript.
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail[0].rfind("File not found in line 470 ", 0), 0u);
  EXPECT_EQ(tail[1], "");
  EXPECT_EQ(tail[2], "Hit any key to return to system");
  EXPECT_EQ(m.keys.remaining(), 0u) << "the key was taken";
}

// The exit sequence waits for a key only on a console: when either stream is
// redirected, a fatal error and a break end the run at once.
TEST(ExitSequenceTest, WaitsForAKeyOnlyWhenNeitherStreamIsRedirected) {
  struct Case {
    ProcessFacts facts;
    bool waits;
  } cases[] = {
      {{false, false}, true},
      {{true, false}, false},
      {{false, true}, false},
      {{true, true}, false},
  };
  for (const Case& c : cases) {
    // Four combinations of redirection times two ways to end give eight runs. The final k tells
    // them apart: it is taken when the run waits and left in the queue when it does not.
    for (bool fatal : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "input redirected " << c.facts.inputRedirected << ", output redirected "
                   << c.facts.outputRedirected << (fatal ? ", fatal error" : ", break"));
      DialogueMachine machine;
      machine.machine.facts = c.facts;
      machine.keys.type(kOpening)
          .type(fatal ? "2" : "\x03")
          .type("k");  // group 2 has no files here
      EXPECT_EQ(machine.run(), fatal ? kExitFatalError : kExitBreak);
      EXPECT_EQ(count(machine.transcript(), "Hit any key to return to system"), c.waits ? 1 : 0);
      EXPECT_EQ(machine.keys.remaining(), c.waits ? 0u : 1u) << "the key after the report";
      // The cause follows the kind of ending and not the redirection: it is filled for the fatal
      // error even where no key is awaited.
      EXPECT_EQ(machine.cause.empty(), !fatal) << "a missing file is named, a break is not";
    }
  }
}

TEST_F(DialogueTest, BreakAtTheGroupPromptStandsBehindThePrompt) {
  m.machine.facts = ProcessFacts{false, false};
  m.keys.type(kOpening).type("\x03").type("k");
  ASSERT_EQ(m.run(), kExitBreak);
  int row = m.display.cursorRow();  // the row after the exit sequence
  // The break text continues the prompt's own row, because the cursor is still waiting behind the
  // prompt when Ctrl+C arrives.
  EXPECT_EQ(m.display.trimmedRow(row - 2), std::string(kPromptLine2) + "*Break*");
  EXPECT_EQ(m.display.trimmedRow(row - 1), "Hit any key to return to system");
}

// The record of an import that did not finish, found when the group is
// loaded, ends the run: before the load, nothing of it is shown; one that
// appears while the files are read (as the keyboard is looked at between
// blocks) stops the run before the group's files are used.
class RecordDuringLoad : public ScriptedKeys {
 public:
  // Keeps a reference, so the machine must outlive these keys; its transcript tells when loading
  // has begun and its data directory receives the record.
  RecordDuringLoad(const DialogueMachine& m) : m_(m) {}
  std::optional<KeyPress> nextKey(bool wait) override {
    // A look at the keyboard that does not wait, after the loading message, happens during the
    // load. Both conditions are needed: a record written sooner would be found by the check before
    // the load, which the first half of the test already covers.
    if (!wait && m_.transcript().find("LOADING") != std::string::npos)
      std::ofstream(m_.dataDir.path() / ".korvid-import") << "MYCORG.DAT\n";
    // The scripted keys are passed on unchanged, so apart from the new file the run sees an
    // ordinary keyboard.
    return ScriptedKeys::nextKey(wait);
  }

 private:
  const DialogueMachine& m_;
};

TEST_F(DialogueTest, AnUnfinishedImportFoundAtTheLoadEndsTheRun) {
  std::ofstream(m.dataDir.path() / ".korvid-import") << "MYCORG.DAT\n";
  m.keys.type(kOpening).type("2nnn");
  EXPECT_THROW(m.run(), UnfinishedImport);
  // Has to be checked before the second run, which does print the loading message to the same
  // display.
  EXPECT_EQ(count(m.transcript(), "LOADING"), 0) << m.transcript();
  EXPECT_TRUE(std::filesystem::exists(m.dataDir.path() / ".korvid-import"))
      << "the record is only read";

  // The old record must go first, or the second run would stop before its load just like the
  // first.
  std::filesystem::remove(m.dataDir.path() / ".korvid-import");
  RecordDuringLoad keys(m);
  keys.type(kOpening).type("2nnn");
  // Built by hand to put the special keys in place of `m.keys`; display, printer, clock, data and
  // facts remain those of `m`, so `m.transcript()` shows this run too.
  Machine machine{m.display, keys, m.printer, m.clock, m.machine.data, m.machine.facts};
  // A catch instead of `EXPECT_THROW`, because the text of the exception is examined as well.
  try {
    runProgram(machine);
    ADD_FAILURE() << "the run went on: " << m.transcript();
  } catch (const UnfinishedImport& unfinished) {
    EXPECT_NE(std::string(unfinished.what()).find("did not finish"), std::string::npos)
        << unfinished.what();
  }
  // The species list question is the first one after a load, so its absence shows that the run
  // stopped before using the files.
  EXPECT_EQ(count(m.transcript(), "LIST OF"), 0) << "nothing after the load: " << m.transcript();
}

TEST_F(DialogueTest, EndOfInputIsAFatalError) {
  // The keys end exactly at the group prompt, and the error is reported once with that prompt's
  // line instead of the dialogue asking again.
  m.keys.type(kOpening);
  EXPECT_EQ(m.run(), kExitFatalError);
  EXPECT_EQ(count(m.transcript(), "Input past end of file in line 330 "), 1) << m.transcript();
}

}  // namespace
}  // namespace korvid

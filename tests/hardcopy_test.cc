/*
 * Runs the hardcopy dialogue and the printer echo against a scripted keyboard, a virtual screen
 * and a fake printer. A test queues its keys first, since offerHardcopy reads them as it runs,
 * then compares the screen, the cursor, the bells, the port reads and the paper. The echo is
 * attached to the console as a sink but stays off until it is toggled, so the paper shows exactly
 * what was printed while it was on. The last test drives the echo without a console.
 */
#include "console/hardcopy.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "dialogue/keyboard.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

constexpr std::string_view kCtrlP = "\x10";  // the terminal's Ctrl+PrtSc

const std::string kQuestion = "*DO YOU WANT HARDCOPY FOR THIS SESSION*?";
const std::string kStillWant = "Still want hardcopy for this session?";
const std::string kEchoRequest = "*SIMULTANEOUSLY DEPRESS Ctrl + PrtSc KEYS*";

// A printer whose presence and status a test sets, and whose paper it reads.
class FakePrinter : public PrinterPort {
 public:
  bool present = true;
  PrinterAbsence why = PrinterAbsence::noAdapter;
  // Each status read takes the next value; the last one stays.
  std::deque<uint8_t> statuses{0x80};
  // While this is set, send throws before it touches the paper, so a failed send leaves no partial
  // text.
  std::optional<ErrorCode> failure;
  // The two counters let a test prove that the dialogue stopped before it reached the port, or how
  // often it went back to it.
  int presenceChecks = 0;
  int statusReads = 0;
  std::string paper;

  bool adapterPresent() override {
    ++presenceChecks;
    return present;
  }
  PrinterAbsence absence() const override { return why; }
  uint8_t status() override {
    ++statusReads;
    // The deque must never be empty, because front() has no defined result then; keeping the last
    // value also lets a one-element list answer any number of reads.
    uint8_t value = statuses.front();
    if (statuses.size() > 1) statuses.pop_front();
    return value;
  }
  void send(std::string_view bytes) override {
    if (failure) throw RunTimeError(*failure);
    paper += bytes;
  }
};

// The printer is declared before the echo because the echo is constructed from it. Tests that loop
// over cases build their own console and printer instead, so that rows and bells do not add up
// from one case to the next.
class HardcopyTest : public testing::Test {
 protected:
  HardcopyTest() { vc.console.setEchoSink(&echo); }

  std::vector<std::string> rows(int last) const { return vc.display.rows(1, last); }

  VirtualConsole vc;
  FakePrinter printer;
  PrinterEcho echo{printer};
};

TEST_F(HardcopyTest, NoReadsNoPortAndLeavesTheEchoAlone) {
  vc.keys.type("n");
  offerHardcopy(vc.console, printer);
  EXPECT_EQ(rows(2), (std::vector<std::string>{kQuestion, ""}));
  EXPECT_EQ(vc.cursor(), std::make_pair(2, 1));
  EXPECT_EQ(printer.presenceChecks + printer.statusReads, 0);
  EXPECT_FALSE(echoIsOn(vc.console, &echo));
}

TEST_F(HardcopyTest, NoAdapterSaysSoWithABeepAndReturns) {
  struct Case {
    PrinterAbsence why;
    std::string message;
  } cases[] = {
      {PrinterAbsence::noAdapter, "No printer adapter present!"},
      {PrinterAbsence::dataBaseFile, "No printer: KORVID_PRINTER names a data base file!"},
  };
  for (const Case& c : cases) {
    VirtualConsole console;
    FakePrinter absent;
    absent.present = false;
    absent.why = c.why;
    console.keys.type("y");
    offerHardcopy(console.console, absent);
    EXPECT_EQ(console.display.rows(1, 3), (std::vector<std::string>{kQuestion, c.message, ""}));
    EXPECT_EQ(console.display.bells(), 1);
    EXPECT_EQ(console.cursor(), std::make_pair(3, 1));
    // The adapter is checked first, and without one the status is never read.
    EXPECT_EQ(absent.statusReads, 0);
    EXPECT_EQ(console.keys.remaining(), 0u);
  }
}

// Bits 7 and 5 alone decide: 0x80 is ready, 0x00 not ready, 0x20 out of paper and 0xA0 not on. So
// 0x5F counts as 0x00, 0x7F as 0x20 and 0xFF as 0xA0.
TEST_F(HardcopyTest, EachPrinterTroubleIsNamedWithABeepAndTheOfferToGoOn) {
  struct Case {
    uint8_t status;
    std::string message;
  } cases[] = {
      {0x00, "Printer not ready!"},    {0x20, "Printer Out of Paper!"},
      {0xA0, "Printer not on!"},       {0x5F, "Printer not ready!"},  // only bits 7 and 5 count
      {0x7F, "Printer Out of Paper!"}, {0xFF, "Printer not on!"},
  };
  for (const Case& c : cases) {
    VirtualConsole vc;
    FakePrinter printer;
    printer.statuses = {c.status};
    vc.keys.type("yn");
    offerHardcopy(vc.console, printer);
    EXPECT_EQ(vc.display.rows(1, 5),
              (std::vector<std::string>{kQuestion, c.message, "", kStillWant, ""}))
        << int{c.status};
    EXPECT_EQ(vc.display.bells(), 1) << int{c.status};
    EXPECT_EQ(vc.cursor(), std::make_pair(5, 1)) << int{c.status};
  }
}

TEST_F(HardcopyTest, AfterTheFixThePrinterIsCheckedAgain) {
  printer.statuses = {0xA0, 0x20, 0x80};
  // In order: "y" to the offer, "y" to go on after "not on", F1 as the any key, "y" to go on after
  // "out of paper", "k" as the any key, then Ctrl+PrtSc at the echo request. An extended key such
  // as F1 must count as any key too.
  vc.keys.type("yy").pressScan(scan::f1).type("y").type("k").type(kCtrlP);
  offerHardcopy(vc.console, printer);
  EXPECT_EQ(rows(13),
            (std::vector<std::string>{
                kQuestion, "Printer not on!", "", kStillWant, "Hit any key when ready",  //
                "Printer Out of Paper!", "", kStillWant, "Hit any key when ready",       //
                "", kEchoRequest, "", ""}));
  // The adapter is looked for again on every round, not just the status.
  EXPECT_EQ(printer.presenceChecks, 3);
  EXPECT_EQ(printer.statusReads, 3);
  EXPECT_EQ(vc.display.bells(), 2);
  EXPECT_TRUE(echoIsOn(vc.console, &echo));
}

TEST_F(HardcopyTest, TheEchoRequestIsRepeatedUntilCtrlPrtSc) {
  printer.statuses = {0x9F};  // ready; the other bits mean nothing
  // Enter, a letter, "r" (the character with code 114), F1 and Up are all
  // wrong keys.
  vc.keys.type("y").type("\nar").pressScan(scan::f1).pressScan(scan::up).type(kCtrlP);
  offerHardcopy(vc.console, printer);
  std::vector<std::string> expected{kQuestion};
  // Five wrong keys and the right one make six requests, two rows each; with the question before
  // them the cursor ends on row 1 + 12 + 1 = 14.
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {"", kEchoRequest});
  expected.push_back("");
  EXPECT_EQ(rows(14), expected);
  EXPECT_EQ(vc.cursor(), std::make_pair(14, 1));
  EXPECT_EQ(vc.display.bells(), 0);
  EXPECT_TRUE(echoIsOn(vc.console, &echo));
  EXPECT_EQ(printer.paper, "") << "the dialogue's own lines are not on paper";
  vc.console.printText("after", Separator::endOfLine);
  EXPECT_EQ(printer.paper, "after\r\n");
}

TEST_F(HardcopyTest, CtrlPrtScAtAQuestionAnswersNoAndSwitchesTheEcho) {
  vc.keys.type(kCtrlP);
  offerHardcopy(vc.console, printer);
  EXPECT_TRUE(echoIsOn(vc.console, &echo));
  EXPECT_EQ(printer.presenceChecks, 0);

  // The second offer starts with the echo on, so its question reaches the paper. The first offer's
  // question does not, as its line was already ended when the key switched the echo on.
  printer.statuses = {0x00};
  vc.keys.type("y").type(kCtrlP);
  offerHardcopy(vc.console, printer);
  EXPECT_FALSE(echoIsOn(vc.console, &echo));
  EXPECT_EQ(printer.statusReads, 1);
  // The echo was on up to the key press at "Still want hardcopy ...?".
  EXPECT_EQ(printer.paper, kQuestion + "\r\nPrinter not ready!\r\n\r\n" + kStillWant + "\r\n");
}

// The request is met by the key press, not by the state of the echo: the key toggles, so an echo
// that was already on ends up off and the dialogue still returns.
TEST_F(HardcopyTest, CtrlPrtScWithTheEchoOnTurnsItOff) {
  vc.console.togglePrinterEcho();
  vc.keys.type("y").type(kCtrlP);
  offerHardcopy(vc.console, printer);
  EXPECT_FALSE(echoIsOn(vc.console, &echo));
  EXPECT_EQ(printer.paper, kQuestion + "\r\n\r\n" + kEchoRequest + "\r\n");
}

TEST_F(HardcopyTest, TheEchoOfAShortSession) {
  vc.console.togglePrinterEcho();
  vc.console.printText("AB", Separator::endOfLine);
  vc.console.printText(std::string(80, 'a'),
                       Separator::endOfLine);  // the printer's line end, then ours
  vc.console.printText(std::string(85, 'b'),
                       Separator::endOfLine);  // wraps on paper as on the screen
  vc.console.tabTo(5);
  vc.console.printInteger(-7);
  vc.console.beep();
  // Four blanks from the tab and "-7 " put the N in column 8; six more blanks reach the next print
  // zone, so the Z stands in column 15. The beep before it leaves nothing on paper.
  vc.console.printText("N", Separator::nextZone);
  vc.console.printText("Z", Separator::endOfLine);
  vc.console.printUsing("#.###", {0.25f});
  vc.keys.type("  typed, \"as is\"\n");
  std::string typed = readRawLine(vc.console, "");
  vc.console.endLine();
  EXPECT_EQ(printer.paper, "AB\r\n" + std::string(80, 'a') + "\r\n\r\n" + std::string(80, 'b') +
                               "\r\n" + "bbbbb\r\n" + "    -7 N" + std::string(6, ' ') + "Z\r\n" +
                               "0.250\r\n" + typed + "\r\n");
  EXPECT_EQ(typed, "  typed, \"as is\"");
  EXPECT_EQ(vc.display.bells(), 1);
}

TEST_F(HardcopyTest, ATypedLineGoesWholeAtEnterAndWrapsWithThePrinter) {
  vc.console.togglePrinterEcho();
  vc.console.printText(std::string(76, '.'));
  vc.keys.type("uvwxyz\n");
  readTextLine(vc.console, "");
  // The 76 dots and the "? " prompt fill 78 columns, so two typed characters fit before the
  // printer's line end and four go to the next line.
  EXPECT_EQ(printer.paper, std::string(76, '.') + "? uv\r\nwxyz\r\n");
}

TEST_F(HardcopyTest, APrinterFailureWhileEchoingEndsTheRunAtTheStatementsLine) {
  vc.console.togglePrinterEcho();
  printer.failure = ErrorCode::outOfPaper;
  // The fake printer throws with a code alone; the line number in the error has to come from this
  // object, which must still be alive when printText runs.
  StatementLine line(1234);
  try {
    vc.console.printText("x");
    // Without this the test would pass when nothing is thrown.
    FAIL() << "the echo did not fail";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), ErrorCode::outOfPaper);
    EXPECT_EQ(error.lineNumber(), 1234);
  }
}

TEST(PrinterEchoTest, ThePrintersOwnLineEndComesAfterEightyCharacters) {
  FakePrinter printer;
  PrinterEcho echo(printer);
  for (int i = 0; i < 79; ++i) echo.character('a');
  EXPECT_EQ(printer.paper, std::string(79, 'a'));
  echo.character('b');
  EXPECT_EQ(printer.paper, std::string(79, 'a') + "b\r\n");
  // The 80th character has just ended the line, so the count starts again from zero: 80 of the 81
  // characters fill a line and one is left over. The empty typed line further down adds nothing,
  // not even a line end.
  echo.typedLine(std::string(81, 't'));
  echo.lineBreak();
  echo.typedLine("");
  echo.character('c');
  EXPECT_EQ(printer.paper, std::string(79, 'a') + "b\r\n" + std::string(80, 't') + "\r\nt\r\nc");
}

}  // namespace
}  // namespace korvid

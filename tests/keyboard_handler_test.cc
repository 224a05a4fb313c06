/*
 * Checks what Console does with special keys on their way from a KeySource to the reader: pause,
 * break, the echo switch and interrupted waits. Most tests queue keys in a TypedAheadKeys, build a
 * Console on it and look at what readKey or pollKey delivers. InterruptedKeys instead ends its
 * first wait without a key, to show that the console redraws and waits again.
 */
#include <gtest/gtest.h>

#include <deque>

#include "console/fatal_error.h"
#include "console/screen_output.h"
#include "console_fixture.h"
#include "support/virtual_display.h"

namespace korvid {
namespace {

// Keys that have all been typed already, as on a terminal where the user
// types ahead: each is available without waiting.
class TypedAheadKeys : public KeySource {
 public:
  explicit TypedAheadKeys(std::string_view keys) {
    for (char c : keys) keys_.push_back(characterKey(static_cast<uint8_t>(c)));
  }
  void append(KeyPress key) { keys_.push_back(key); }
  // Waiting on an empty queue throws, so a test that asks for one key too many fails instead of
  // hanging.
  std::optional<KeyPress> nextKey(bool wait) override {
    if (keys_.empty()) {
      if (wait) throw RunTimeError(ErrorCode::inputPastEndOfFile);
      return std::nullopt;
    }
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<KeyPress> keys_;
};

// The console is declared after the keys and display it refers to, so it is destroyed before them.
struct HandlerTest : testing::Test {
  VirtualDisplay display;
  std::unique_ptr<TypedAheadKeys> keys;
  std::unique_ptr<Console> console;
  // The key source is made first because the console is built on a reference to it.
  void type(std::string_view typed) {
    keys = std::make_unique<TypedAheadKeys>(typed);
    console = std::make_unique<Console>(display, *keys);
  }
};

TEST_F(HandlerTest, PauseIsEndedBySwallowingTheNextKey) {
  // Ctrl+S (0x13) starts the pause, x ends it and is lost, and y is the first key the reader sees.
  type("\x13xy");
  EXPECT_EQ(console->readKey(), characterKey('y'));
}

TEST_F(HandlerTest, InsDoesNotEndAPause) {
  // type() makes only character keys, so the queue with the Ins key is built by hand.
  keys = std::make_unique<TypedAheadKeys>("");
  keys->append(characterKey(19));
  keys->append(scanKey(scan::insert));
  keys->append(characterKey('x'));
  keys->append(characterKey('y'));
  console = std::make_unique<Console>(display, *keys);
  EXPECT_EQ(console->readKey(), characterKey('y'));
}

TEST_F(HandlerTest, BreakDuringAPause) {
  type("\x13\x03y");
  EXPECT_THROW(console->readKey(), BreakRequest);
}

TEST_F(HandlerTest, BreakDiscardsTheKeysTypedBeforeIt) {
  // clang-format off
  type("ab\x03" "c");
  // clang-format on
  EXPECT_THROW(console->readKey(), BreakRequest);
  // Only the keys in front of the break are dropped; c came after it and survives.
  EXPECT_EQ(console->readKey(), characterKey('c'));
}

TEST_F(HandlerTest, CtrlPrtScTogglesTheEchoAtOnceAndIsDeliveredAsScanCode114) {
  // 0x10 is Ctrl+P. Both presses come out as the Ctrl+PrtSc scan key, and the q between them keeps
  // its place.
  type("\x10q\x10");
  console->flush();
  EXPECT_FALSE(echoIsOn(*console)) << "toggled twice by the two presses";
  EXPECT_EQ(console->pollKey(), scanKey(scan::ctrlPrtSc));
  EXPECT_EQ(console->pollKey(), characterKey('q'));
  EXPECT_EQ(console->pollKey(), scanKey(scan::ctrlPrtSc));
  EXPECT_EQ(console->pollKey(), std::nullopt);
}

TEST_F(HandlerTest, BreakActsWhileALongStretchIsPrinted) {
  // Nothing reads a key in this test, so the break has to be noticed by the printing itself.
  type("\x03");
  EXPECT_THROW(
      for (int i = 0; i < 100; ++i) console->printText(std::string(79, 'x'), Separator::endOfLine),
      BreakRequest);
}

// A terminal whose first wait a resize interrupts before the key comes.
class InterruptedKeys : public KeySource {
 public:
  std::optional<KeyPress> nextKey(bool wait) override {
    if (!wait) return std::nullopt;
    // Returning nothing from a waiting call is how a source reports that the wait was interrupted;
    // the second wait gets the key.
    if (!interrupted_) {
      interrupted_ = true;
      return std::nullopt;
    }
    return characterKey('k');
  }

 private:
  bool interrupted_ = false;
};

TEST(InterruptedWaitTest, TheScreenIsShownAgainAndTheWaitGoesOn) {
  VirtualDisplay display;
  InterruptedKeys keys;
  Console console(display, keys);
  console.printText("question");
  EXPECT_EQ(console.readKey(), characterKey('k'));
  EXPECT_EQ(display.flushes(), 3)
      << "before the read, before its wait, and again after the interruption";
}

TEST_F(HandlerTest, WaitForInputLeavesTheKeyForTheNextRead) {
  type("k");
  console->waitForInput();
  EXPECT_EQ(console->pollKey(), characterKey('k'));
}

}  // namespace
}  // namespace korvid

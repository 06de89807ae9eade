// SPDX-License-Identifier: GPL-3.0-or-later
// The field editor and the review mode with a Braille display (its
// headless double): every key updates the display, a routing key moves the
// field's cursor, the review mode shows the review row.
#include "speech/speech_fixture.h"

#include "console/braille_display.h"
#include "console/screen.h"
#include "editor/field_editor.h"
#include "review/screen_review.h"

namespace {

class BrailleField : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    BrailleDouble = TBrailleDouble{};
    SetBrailleDriver(BrailleDoubleDriver());
    field_editor::Reset();
    field_editor::State.ScreenReviewProc = nullptr;
    WriteSettings("[BRAILLE]\r\nLINHA=S\r\n");
    ClearScreen();
    BrailleDisplayFocus(true);
  }
  void TearDown() override {
    braille_display::Reset();
    SetBrailleDriver(nullptr);
    field_editor::State.ScreenReviewProc = nullptr;
    SpeechTest::TearDown();
  }
  // What the double was shown, in order: "cells|cursor", cells without
  // trailing blanks, UTF-8.
  static std::vector<std::string> Shows() {
    std::vector<std::string> out;
    for (const auto& e : plat::headless::Events()) {
      if (e.what.rfind("braille |", 0) != 0) continue;
      const size_t bar = e.what.rfind('|');
      std::string cells = e.what.substr(9, bar - 9);
      cells.erase(cells.find_last_not_of(' ') + 1);
      out.push_back(cells + "|" + e.what.substr(bar + 2));
    }
    return out;
  }
  static bool Shown(const std::string& what) {
    const auto shows = Shows();
    return std::find(shows.begin(), shows.end(), what) != shows.end();
  }
};

TEST_F(BrailleField, EveryKeyShowsTheItemAndTheAnswer) {
  ConsoleWriteLn("casa azul");
  Script("\"ca\"\nBackspace\nEnter\n");
  BrailleFieldLabel("casa azul");
  EXPECT_EQ(ReadLine(), "c");
  const std::vector<std::string> expected = {"casa azul|0", "casa azul:|12", "casa azul: c|13", "casa azul: ca|14",
                                             "casa azul: c|13", "c|0"};
  std::vector<std::string> shows = Shows();
  // The first show is the display taken with nothing written yet.
  if (!shows.empty() && shows[0] == "|0") shows.erase(shows.begin());
  EXPECT_EQ(shows, expected);
}

TEST_F(BrailleField, ARoutingKeyMovesTheCursorAndSaysTheCharacter) {
  // The reader touches the "a" of "azul": cell 8 ("ditado: ") + 6.
  plat::PostCall([](uintptr_t) { BrailleDisplayKey(TBrailleKey::Route, 14); }, 0);
  Script("\"x\"\nEnter\n");
  BrailleFieldLabel("ditado");
  std::string text = "casa azul";
  FieldEdit(text, 1, 1, 40, 40, true);
  EXPECT_EQ(text, "casa xazul");
  EXPECT_TRUE(Shown("ditado: casa azul|14"));
  EXPECT_TRUE(Shown("ditado: casa xazul|15"));
  const auto log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "char " + std::to_string('a'));
}

TEST_F(BrailleField, ARoutingKeyPastTheTextGoesToItsEnd) {
  plat::PostCall([](uintptr_t) { BrailleDisplayKey(TBrailleKey::Route, 30); }, 0);
  Script("\"s\"\nEnter\n");
  std::string text = "casa";
  FieldEdit(text, 1, 1, 40, 40, true);
  EXPECT_EQ(text, "casas");
}

TEST_F(BrailleField, TheReviewModeShowsTheReviewRow) {
  ConsoleWriteLn("primeira linha");
  ConsoleWriteLn("segunda linha");
  field_editor::State.ScreenReviewProc = ScreenReview;
  // Into the review from the field, up one row, one character right, out.
  // Alt is read when the key is handled, so it is held across F9.
  Script("down Ctrl\ndown Alt\nF9\nup Alt\nup Ctrl\nUp\nRight\nEsc\nEnter\n");
  ReadLine();
  EXPECT_TRUE(Shown("segunda linha|1"));
  EXPECT_TRUE(Shown("segunda linha|2"));
  // Back in the field after the review.
  const auto shows = Shows();
  ASSERT_GE(shows.size(), 2u);
  EXPECT_EQ(shows[shows.size() - 2], "|1");
}

}  // namespace

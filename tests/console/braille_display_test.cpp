// SPDX-License-Identifier: GPL-3.0-or-later
// The Braille display on its headless double: what a 40-cell display shows
// outside a field, in a field, in the review mode, on a line longer than
// the display, and the cursor's cell; the setting, the focus and a missing
// server.
#include "console_fixture.h"

#include "console/braille_display.h"

namespace {

class BrailleDisplayTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    BrailleDouble = TBrailleDouble{};
    SetBrailleDriver(BrailleDoubleDriver());
  }
  void TearDown() override {
    braille_display::Reset();
    SetBrailleDriver(nullptr);
    BrailleDouble = TBrailleDouble{};
    ConsoleTest::TearDown();
  }
  // The window created with the setting on and the window focused.
  void Open(const std::string& linha = "S") {
    WriteSettings("[BRAILLE]\r\nLINHA=" + linha + "\r\n");
    EnsureConsoleWindow();
    // A case after the first finds the window made.
    BrailleDisplayStart();
    BrailleDisplayFocus(true);
  }
};

std::string Shown() {
  std::string s = BrailleDouble.shown;
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : cp1252::ToUtf8(s.substr(0, e + 1));
}

// One step of what the program does, then what the display shows.
struct Step {
  enum Op { Write, Label, Field, FieldEnd, Review, ReviewEnd, PanLeft, PanRight } op;
  std::string text = {};
  int a = 0, b = 0;
};

void Do(const Step& s) {
  switch (s.op) {
    case Step::Write: ConsoleWrite(W(s.text.c_str())); break;
    case Step::Label: BrailleFieldLabel(W(s.text.c_str())); break;
    case Step::Field: BrailleFieldShow(W(s.text.c_str()) + std::string(20, ' '), s.a); break;
    case Step::FieldEnd: BrailleFieldEnd(); break;
    case Step::Review: BrailleReviewShow(s.a, s.b); break;
    case Step::ReviewEnd: BrailleReviewEnd(); break;
    case Step::PanLeft: BrailleDisplayKey(TBrailleKey::PanLeft, 0); break;
    case Step::PanRight: BrailleDisplayKey(TBrailleKey::PanRight, 0); break;
  }
}

const std::string Sixty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";

TEST_F(BrailleDisplayTest, ShowsWhatEachStateAsksFor) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string shown;
    int cursor;
  };
  const Case cases[] = {
      {"the line just written", {{Step::Write, "Tecle enter após a digitação.\r\n"}}, "Tecle enter após a digitação.", 0},
      {"a blank line keeps the last one", {{Step::Write, "Fase 1.\r\n\r\n"}}, "Fase 1.", 0},
      {"a line being written, key after key", {{Step::Write, "Fim\r\na b "}, {Step::Write, "<enter> "}}, "a b <enter>", 0},
      {"a backspace takes the last character back", {{Step::Write, "abc\b"}}, "ab", 0},
      {"a carriage return writes the row again", {{Step::Write, "velho\rnovo"}}, "novo", 0},
      {"the dictated item, then the answer and the cursor after it",
       {{Step::Write, "casa azul\r\nTecle enter após a digitação.\r\n"}, {Step::Label, "casa azul"}, {Step::Field, "casa a", 7}},
       "casa azul: casa a", 18},
      {"the cursor inside the answer", {{Step::Label, "pé"}, {Step::Field, "pa", 2}}, "pé: pa", 6},
      {"an empty field: the item and the cursor", {{Step::Label, "casa azul"}, {Step::Field, "", 1}}, "casa azul:", 12},
      {"without an item the prompt before the field", {{Step::Write, "Nome: "}, {Step::Field, "Ana", 4}}, "Nome: Ana", 10},
      {"after the field its answer is the line", {{Step::Label, "casa"}, {Step::Field, "casa", 5}, {Step::FieldEnd}, {Step::Write, "\r\n"}}, "casa", 0},
      {"the item is for one field only",
       {{Step::Label, "casa"}, {Step::Field, "c", 2}, {Step::FieldEnd}, {Step::Write, "\r\n"}, {Step::Field, "d", 2}}, "d", 2},
      {"a field writes nothing into the line", {{Step::Write, "fala\r\n"}, {Step::Field, "x", 2}, {Step::Write, "      "}, {Step::FieldEnd}}, "x", 0},
      {"the review row and its cursor", {{Step::Write, "primeira\r\nsegunda linha\r\n"}, {Step::Review, "", 2, 9}}, "segunda linha", 9},
      {"the review cursor past the row's text", {{Step::Write, "abc\r\n"}, {Step::Review, "", 1, 6}}, "abc", 6},
      {"the review's end brings the field back",
       {{Step::Label, "casa"}, {Step::Field, "ca", 3}, {Step::Review, "", 1, 1}, {Step::ReviewEnd}}, "casa: ca", 9},
      {"a long line from its start", {{Step::Write, Sixty + "\r\n"}}, Sixty.substr(0, 40), 0},
      {"panning right shows the rest", {{Step::Write, Sixty + "\r\n"}, {Step::PanRight}}, Sixty.substr(40), 0},
      {"panning past the end stays", {{Step::Write, Sixty + "\r\n"}, {Step::PanRight}, {Step::PanRight}}, Sixty.substr(40), 0},
      {"panning left comes back", {{Step::Write, Sixty + "\r\n"}, {Step::PanRight}, {Step::PanLeft}}, Sixty.substr(0, 40), 0},
      {"panning left at the start stays", {{Step::Write, "curta\r\n"}, {Step::PanLeft}}, "curta", 0},
      {"a short line does not pan", {{Step::Write, "curta\r\n"}, {Step::PanRight}}, "curta", 0},
      {"a line written at once is read from its start", {{Step::Write, Sixty}}, Sixty.substr(0, 40), 0},
      {"a line growing write after write follows its end",
       {{Step::Write, Sixty.substr(0, 30)}, {Step::Write, Sixty.substr(30)}}, Sixty.substr(40), 0},
      {"a new line starts from the left again", {{Step::Write, Sixty + "\r\n"}, {Step::PanRight}, {Step::Write, "nova\r\n"}}, "nova", 0},
      {"a field's cursor past the display's width",
       {{Step::Label, "uma frase bem comprida de ditado"}, {Step::Field, "uma frase bem", 14}}, "ase bem", 8},
      {"panning left in a field shows the item",
       {{Step::Label, "uma frase bem comprida de ditado"}, {Step::Field, "uma frase bem", 14}, {Step::PanLeft}},
       "uma frase bem comprida de ditado: uma fr", 0},
      {"the next key brings the window back to the cursor",
       {{Step::Label, "uma frase bem comprida de ditado"}, {Step::Field, "uma frase bem", 14}, {Step::PanLeft},
        {Step::Field, "uma frase bem ", 15}},
       "ase bem", 9},
      {"the cursor on the first cell after the window",
       {{Step::Label, std::string(38, 'x')}, {Step::Field, "", 1}}, "", 1},
      {"the review row far right", {{Step::Write, Sixty + "\r\n"}, {Step::Review, "", 1, 45}}, Sixty.substr(40), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    braille_display::Reset();
    ClearScreen();
    BrailleDouble = TBrailleDouble{};
    Open();
    for (const Step& s : c.steps) Do(s);
    EXPECT_EQ(Shown(), cp1252::ToUtf8(W(c.shown.c_str())));
    EXPECT_EQ(BrailleDouble.cursor, c.cursor);
    EXPECT_EQ(BrailleDouble.shown.size(), 40u);
  }
}

TEST_F(BrailleDisplayTest, TheSettingOffConnectsNothing) {
  for (const char* value : {"N", "", "0", "nao"}) {
    SCOPED_TRACE(value);
    braille_display::Reset();
    BrailleDouble = TBrailleDouble{};
    Open(value);
    ConsoleWriteLn("Fase 1.");
    BrailleFieldShow("abc", 4);
    BrailleDisplayKey(TBrailleKey::PanRight, 0);
    EXPECT_FALSE(BrailleDouble.opened);
    EXPECT_EQ(BrailleDouble.shows, 0);
    EXPECT_EQ(TakeBrailleDisplayProblem(), "");
  }
}

TEST_F(BrailleDisplayTest, HeldOnlyWhileTheWindowHasTheFocus) {
  WriteSettings("[BRAILLE]\r\nLINHA=SIM\r\n");
  EnsureConsoleWindow();
  plat::headless::SetFocus(false);
  PumpMessages();
  const int before = BrailleDouble.shows;
  ConsoleWriteLn("antes do foco");
  EXPECT_TRUE(BrailleDouble.opened);
  EXPECT_FALSE(BrailleDouble.taken);
  EXPECT_EQ(BrailleDouble.shows, before);
  // Through the window's own focus messages.
  plat::headless::SetFocus(true);
  PumpMessages();
  EXPECT_TRUE(BrailleDouble.taken);
  EXPECT_EQ(Shown(), "antes do foco");
  plat::headless::SetFocus(false);
  PumpMessages();
  EXPECT_FALSE(BrailleDouble.taken);
  ConsoleWriteLn("sem foco");
  const int shows = BrailleDouble.shows;
  EXPECT_EQ(shows, before + 1);
  plat::headless::SetFocus(true);
  PumpMessages();
  EXPECT_EQ(Shown(), "sem foco");
  // The same cells are not sent again.
  BrailleDisplayOutput("", 0);
  ConsoleWrite("");
  EXPECT_EQ(BrailleDouble.shows, shows + 1);
  BrailleDisplayStop();
  EXPECT_FALSE(BrailleDouble.opened);
}

TEST_F(BrailleDisplayTest, NoServerIsSaidOnceAndTheConsoleGoesOn) {
  BrailleDouble.fails = true;
  Open();
  EXPECT_EQ(cp1252::ToUtf8(TakeBrailleDisplayProblem()), "Nenhuma linha braille foi encontrada.");
  EXPECT_EQ(TakeBrailleDisplayProblem(), "");
  ConsoleWriteLn("Fase 1.");
  BrailleFieldShow("abc", 4);
  BrailleDisplayKey(TBrailleKey::Route, 3);
  EXPECT_EQ(QueuedKeyCount(), 0);
  EXPECT_EQ(ScreenRowText(1), "Fase 1.");
}

TEST_F(BrailleDisplayTest, ARoutingKeyInAFieldQueuesTheMove) {
  struct Case {
    const char* name;
    bool inField;
    int panRight;  // times
    int cell;
    int place;  // 0: nothing queued
  };
  const Case cases[] = {
      {"a cell of the answer", true, 0, 14, 3},
      {"the cell just past the answer", true, 0, 17, 6},
      {"a cell of the item", true, 0, 5, 0},
      {"the blank after the item's colon", true, 0, 11, 0},
      {"a cell after panning", true, 1, 2, 31},
      {"outside a field", false, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    braille_display::Reset();
    BrailleDouble = TBrailleDouble{};
    while (KeyAvailable()) ReadKeyCode();
    Open();
    if (c.inField) {
      BrailleFieldLabel("casa azul");
      BrailleFieldShow(c.panRight ? std::string(40, 'a') : "casa", 5);
    } else {
      ConsoleWriteLn("casa azul");
    }
    for (int i = 0; i < c.panRight; ++i) BrailleDisplayKey(TBrailleKey::PanRight, 0);
    BrailleDisplayKey(TBrailleKey::Route, c.cell);
    if (c.place == 0) {
      EXPECT_EQ(QueuedKeyCount(), 0);
      EXPECT_EQ(BrailleTakeRoute(), 0);
      continue;
    }
    ASSERT_EQ(QueuedKeyCount(), 2);
    EXPECT_EQ(ReadKeyCode(), 0);
    EXPECT_EQ(ReadKeyCode(), BrailleRouteCode);
    EXPECT_EQ(BrailleTakeRoute(), c.place);
    EXPECT_EQ(BrailleTakeRoute(), 0);
  }
}

TEST_F(BrailleDisplayTest, TheServerIsThereOnLinuxOnly) {
#ifdef _WIN32
  // The program's own start: no server driver, the setting says so.
  SetBrailleDriver(nullptr);
  Open();
  EXPECT_EQ(ServerBrailleDriver(), nullptr);
  EXPECT_EQ(cp1252::ToUtf8(TakeBrailleDisplayProblem()),
            "A linha braille não está disponível nesta versão do programa.");
#else
  EXPECT_NE(ServerBrailleDriver(), nullptr);
#endif
}

TEST_F(BrailleDisplayTest, AHeadlessRunNotesWhatWasShown) {
  Open();
  ConsoleWriteLn("Fase 1.");
  bool seen = false;
  for (const auto& e : plat::headless::Events())
    seen = seen || e.what == "braille |Fase 1." + std::string(33, ' ') + "| 0";
  EXPECT_TRUE(seen);
}

}  // namespace

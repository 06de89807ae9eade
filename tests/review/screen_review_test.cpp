// SPDX-License-Identifier: GPL-3.0-or-later
// The screen review mode: where each key takes the review cursor and what
// the user hears on the way, read from a screen laid out for the case.
#include "speech/speech_fixture.h"

#include "console/screen.h"
#include "editor/field_editor.h"
#include "review/screen_review.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// The log line for one spoken character, by its decimal code in Windows-1252.
std::string Char(int c) { return "char " + std::to_string(c); }
// The log line for a word spoken as a whole. The closing blank is part of what is spoken, and an
// empty word leaves the bare "group  " that follows numbers and some signs.
std::string Group(const std::string& word) { return "group " + word + " "; }

// Text placed on the screen before the mode starts.
struct Cell {
  // Both count from 1, as on the console.
  int row, column;
  std::string text;
  uint8_t attribute = 0x07;
};

// What one run of the mode gave: the sounds in between, and the place of the review cursor at the
// end.
struct Reviewed {
  Lines sounds;  // without the beep on entry and the two on leaving
  int row = 0, column = 0;
};

// A system voice that only notes what it is given.
const TSystemVoice NotingVoice = {
    nullptr, nullptr, [](const std::string& text) { SpeechLog().push_back("say " + text); },
    [](int) { return false; }, [] {}};

class Review : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    // Fields are told apart by colour as well, so each test begins from one known attribute.
    screen::State.CurrentAttribute = 0x07;
    ClearScreen();
    // The search text outlives the mode, so it has to be cleared between tests or a repeated
    // search could find the text of an earlier one.
    review::Reset();
  }
  void TearDown() override {
    review::Reset();
    SpeechTest::TearDown();
  }

  static void Lay(const std::vector<Cell>& cells) {
    const uint8_t attribute = screen::State.CurrentAttribute;
    for (const Cell& c : cells) {
      // The console takes the column first, while a Cell and the tests name the row first.
      MoveCursor(c.column, c.row);
      screen::State.CurrentAttribute = c.attribute;
      ConsoleWrite(c.text);
    }
    // The attribute is put back so that the colour of the last cell does not reach text written
    // later.
    screen::State.CurrentAttribute = attribute;
  }

  // Runs the mode from (row, column) with the keys given, then Esc.
  Reviewed Run(int row, int column, const std::string& keys) {
    // Esc must stand on a script line of its own, so the keys handed in have to end with a line
    // break; "F1" without one would become the unknown key "F1Esc".
    Script(keys + "Esc\n");
    // The mode starts reviewing at the console cursor, so this is how a case picks its starting
    // place. It comes after Lay, which moves the cursor while writing.
    MoveCursor(column, row);
    // Cleared last before the mode starts, so that the first line logged is the beep on entry.
    SpeechLog().clear();
    ScreenReview();
    Reviewed r;
    // The state keeps the last review position after the mode has ended, so it can be read here.
    r.row = review::State.ReviewRow;
    r.column = review::State.ReviewColumn;
    // What the system voice was handed is its own "say" line here.
    Lines log;
    for (const std::string& l : Log())
      if (l.rfind("system ", 0) != 0) log.push_back(l);
    EXPECT_GE(log.size(), 3u);
    // A failed EXPECT does not stop the test, and with fewer than three lines the range from begin
    // + 1 to end - 2 would run backwards. With exactly three it is empty: the mode made no sound
    // between entry and leaving.
    if (log.size() >= 3) {
      EXPECT_EQ(log.front(), "beep") << "the beep on entry";
      EXPECT_EQ(log[log.size() - 2], "beep") << "the beeps on leaving";
      EXPECT_EQ(log.back(), "beep") << "the beeps on leaving";
      r.sounds.assign(log.begin() + 1, log.end() - 2);
    }
    // The console cursor is back where the mode found it.
    EXPECT_EQ(CursorRow(), row);
    EXPECT_EQ(CursorColumn(), column);
    return r;
  }

  // The position is where the console cursor stands on entry, and the end is where the review
  // cursor must be on leaving. An end column of 81 is valid: it is the place just past the row.
  struct Case {
    const char* name;
    std::vector<Cell> screen;
    int row, column;
    std::string keys;
    Lines sounds;
    int endRow, endColumn;
  };

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Only the screen is renewed for each case. The fixture resets the review state once per
      // test, so cases run in order share what it keeps, such as the search text.
      ClearScreen();
      Lay(c.screen);
      Reviewed r = Run(c.row, c.column, c.keys);
      EXPECT_EQ(r.sounds, c.sounds);
      EXPECT_EQ(r.row, c.endRow);
      EXPECT_EQ(r.column, c.endColumn);
    }
  }
};

// A key that is refused gives these three sounds, which sets it apart from a move that hits an
// edge and only beeps.
const Lines ErrorSignal = {"beep", "click", "beep"};

// ------------------------------------------------------------------ moves

TEST_F(Review, ArrowsHomeEndAndTheEdgesOfTheScreen) {
  const std::vector<Cell> row3 = {{3, 1, "ola mar"}};
  // The three letters fill columns 78 to 80, so the row has no blank at its end.
  const std::vector<Cell> lastColumn = {{1, 78, "xyz"}};
  // Right speaks the cell it leaves and Left the cell it comes to. From column 80, Right speaks
  // "z" and stands at 81; the next one speaks a blank, leaves the range, beeps and is put back to
  // 80. End goes one past the text: "ola mar" has 7 characters, so 8, and a full row gives 81.
  Check({
      {"right speaks the character under the cursor", row3, 3, 1, "Right\nRight\n", {Char('o'), Char('l')}, 3, 3},
      {"right at column 80, then outside the screen", lastColumn, 1, 80, "Right\nRight\n",
       {Char('z'), Char(' '), "beep"}, 1, 80},
      {"left speaks the character it moves to", row3, 3, 3, "Left\n", {Char('l')}, 3, 2},
      {"left at column 1 beeps for the edge and for the range", row3, 3, 1, "Left\n", {"beep", "beep"}, 3, 1},
      {"backspace acts as left", row3, 3, 3, "Backspace\n", {Char('l')}, 3, 2},
      {"home", row3, 3, 4, "Home\n", {}, 3, 1},
      {"end goes just past the row text", row3, 3, 1, "End\n", {}, 3, 8},
      {"end on an empty row", row3, 4, 9, "End\n", {}, 4, 1},
      {"end on a full row", lastColumn, 1, 2, "End\n", {}, 1, 81},
      {"enter goes to the next row without reading", row3, 2, 7, "Enter\n", {"click"}, 3, 1},
      {"enter on the last row", row3, 25, 7, "Enter\n", {"click", "beep"}, 25, 1},
      {"up reads the row above", row3, 4, 9, "Up\n", {Group("ola"), Group("mar"), "click"}, 3, 1},
      {"up on the first row", row3, 1, 9, "Up\n", {"beep"}, 1, 1},
      {"down clicks, then reads", row3, 2, 9, "Down\n", {"click", Group("ola"), Group("mar"), "click"}, 3, 1},
      {"down on the last row", row3, 25, 9, "Down\n", {"click", "beep"}, 25, 1},
      {"page up reads the first row", {{1, 1, "topo"}}, 9, 9, "PgUp\n", {Group("topo"), "click"}, 1, 1},
      {"page down reads the last row", {{25, 1, "fim"}}, 9, 9, "PgDn\n", {Group("fim"), "click"}, 25, 1},
  });
}

TEST_F(Review, WordFieldAndLetterMoves) {
  // The words start at columns 3, 6 and 13 and the last ends at 16, so the place after it is 17.
  const std::vector<Cell> words = {{2, 3, "um dois   tres"}};
  // A field ends at a separator and where the colour changes.
  const std::vector<Cell> fields = {{5, 1, "Nome:Ana"}, {5, 9, "Rua", 0x1F}};
  const std::vector<Cell> letters = {{2, 5, "12 ab"}, {20, 1, "ce 34"}};
  // Past a separator Tab lands on the next cell: the colon is at 5, so 6. Over a change of colour
  // it lands one cell further: "Rua" begins at 9 and Tab ends at 10. Ctrl with PgUp or PgDn looks
  // for letters only, passes over the digits, and reads the whole row it lands on: the "a" of "12
  // ab" is at column 8, the "e" of "ce 34" at 2.
  Check({
      {"ctrl+right to the next word", words, 2, 3, "Ctrl+Right\n", {"click"}, 2, 6},
      {"ctrl+right over a wide gap", words, 2, 6, "Ctrl+Right\n", {"click"}, 2, 13},
      {"ctrl+right after the last word", words, 2, 13, "Ctrl+Right\n", {"beep"}, 2, 17},
      {"ctrl+left to the start of this word", words, 2, 15, "Ctrl+Left\n", {"click"}, 2, 13},
      {"ctrl+left to the word before", words, 2, 13, "Ctrl+Left\n", {"click"}, 2, 6},
      {"ctrl+left to a word at the row start", {{2, 1, "um dois"}}, 2, 4, "Ctrl+Left\n", {"beep"}, 2, 1},
      {"ctrl+left with only blanks to the left", words, 2, 3, "Ctrl+Left\n", {"beep"}, 2, 1},
      {"tab to the field after a separator", fields, 5, 2, "Tab\n", {"click"}, 5, 6},
      {"tab from a separator", fields, 5, 5, "Tab\n", {"click"}, 5, 6},
      {"tab to the field of another colour", fields, 5, 6, "Tab\n", {"click"}, 5, 10},
      {"tab to the next field", fields, 5, 10, "Tab\n", {"click"}, 5, 13},
      {"tab from the last field", fields, 5, 13, "Tab\n", {}, 5, 12},
      {"ctrl+page up to the first letter", letters, 9, 9, "Ctrl+PgUp\n",
       {"number _doze", "group  ", Group("ab"), "click"}, 2, 8},
      {"ctrl+page down to the last letter", letters, 9, 9, "Ctrl+PgDn\n",
       {Group("ce"), "number _trinta", "number _e", "number _quatro", "group  ", "click"}, 20, 2},
      {"ctrl+page up on a screen without letters", {{3, 3, "123"}}, 9, 9, "Ctrl+PgUp\n", {"beep", "beep"}, 9, 9},
  });
}

TEST_F(Review, GoToRowAndColumn) {
  const Lines asked = {Group("Entre linha e coluna")};
  // Puts the spoken question in front of the sounds of a case, as the question comes first
  // whatever is typed.
  auto with = [&](Lines more) {
    Lines all = asked;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Two digits give the row and two the column, each spoken as typed, and the fourth ends the
  // entry without Enter. Each number out of range is corrected on its own with one beep: "1082"
  // keeps row 10 and turns 82 into 80, while "0000" corrects both and beeps twice. A key that is
  // no digit gives up with two beeps and leaves the position alone.
  Check({
      {"row 5, column 12", {}, 9, 9, "F6\n\"0512\"\n", with({Char('0'), Char('5'), Char('1'), Char('2')}), 5, 12},
      {"column 81 is a place", {}, 9, 9, "F6\n\"2581\"\n", with({Char('2'), Char('5'), Char('8'), Char('1')}), 25,
       81},
      {"four zeros give row 1, column 1 with two beeps", {}, 9, 9, "F6\n\"0000\"\n",
       with({Char('0'), Char('0'), Char('0'), Char('0'), "beep", "beep"}), 1, 1},
      {"past the screen both ways", {}, 9, 9, "F6\n\"9999\"\n",
       with({Char('9'), Char('9'), Char('9'), Char('9'), "beep", "beep"}), 25, 80},
      {"a column past 81 becomes 80", {}, 9, 9, "F6\n\"1082\"\n",
       with({Char('1'), Char('0'), Char('8'), Char('2'), "beep"}), 10, 80},
      {"a key that is no digit leaves the position", {}, 9, 9, "F6\n\"0\"\n\"x\"\n",
       with({Char('0'), "beep", "beep"}), 9, 9},
      {"a special key is no digit either", {}, 9, 9, "F6\nRight\n", with({"beep", "beep"}), 9, 9},
  });
}

TEST_F(Review, KeysThatMeanNothingGiveTheErrorSignal) {
  const std::vector<Cell> screen = {{1, 1, "casa"}};
  // Letter commands take two keys. "x" begins none and is refused at once; "t" waits in silence
  // for the second key, and a wrong one gives a single signal for the pair.
  Check({
      {"a control key", screen, 1, 1, "Ctrl+A\n", ErrorSignal, 1, 1},
      {"a sign", screen, 1, 1, "\"!\"\n", ErrorSignal, 1, 1},
      {"a function key", screen, 1, 1, "F2\n", ErrorSignal, 1, 1},
      {"review asked for again", screen, 1, 1, "Ctrl+Alt+F9\n", ErrorSignal, 1, 1},
      {"a letter that begins no command", screen, 1, 1, "\"x\"\n", ErrorSignal, 1, 1},
      {"a second letter that ends no command", screen, 1, 1, "\"t\"\n\"x\"\n", ErrorSignal, 1, 1},
      {"a special key as second key", screen, 1, 1, "\"t\"\nF1\n", ErrorSignal, 1, 1},
      // The error signal leaves the mode working: the next key still reads.
      {"and the mode goes on", screen, 1, 1, "F2\nRight\n", {"beep", "click", "beep", Char('c')}, 1, 2},
  });
}

// ---------------------------------------------------------------- reading

TEST_F(Review, ReadingWordByWord) {
  // A word without a vowel is spelled letter by letter and one with a vowel is spoken whole, so
  // "Rmx" and "Rma" differ. A run of one sign is cut to three. A row ends in one click, also when
  // it is empty, and reading it leaves the review cursor in place.
  Check({
      {"two words two blanks apart, then one click", {{4, 1, "casa  azul"}}, 4, 7, "\"tl\"\n",
       {Group("casa"), Group("azul"), "click"}, 4, 7},
      {"space reads the line too", {{4, 1, "casa  azul"}}, 4, 7, "Space\n", {Group("casa"), Group("azul"), "click"},
       4, 7},
      {"consonants only are spelled", {{4, 1, "CPF ok"}}, 4, 1, "\"tl\"\n",
       {Char('C'), Char('P'), Char('F'), Group("ok"), "click"}, 4, 1},
      {"in either case", {{4, 1, "Rmx"}}, 4, 1, "\"tl\"\n", {Char('R'), Char('m'), Char('x'), "click"}, 4, 1},
      {"a vowel makes it a word", {{4, 1, "Rma"}}, 4, 1, "\"tl\"\n", {Group("Rma"), "click"}, 4, 1},
      {"twenty equals signs are three", {{4, 1, std::string(20, '=')}}, 4, 1, "\"tl\"\n",
       {Char('='), Char('='), Char('='), "group  ", "click"}, 4, 1},
      {"a sign before a word is part of it", {{4, 1, "(ola)"}}, 4, 1, "\"tl\"\n",
       {Char('('), "pause 200", Group("ola"), Char(')'), "pause 200", "group  ", "click"}, 4, 1},
      {"accented letters belong to the word", {{4, 1, W("ação já")}}, 4, 1, "\"tl\"\n",
       {Group(W("ação")), Group(W("já")), "click"}, 4, 1},
      {"the last column is read", {{4, 78, "a b"}}, 4, 1, "\"tl\"\n", {Group("a"), Group("b"), "click"}, 4, 1},
      {"an empty row clicks only", {}, 4, 1, "\"tl\"\n", {"click"}, 4, 1},
  });
}

TEST_F(Review, TheReadingCommands) {
  // Row 3: "um dois" then a field "tres quatro" of its own colour.
  const std::vector<Cell> screen = {
      {1, 1, "alto"}, {3, 1, "um dois"}, {3, 9, "tres quatro", 0x1F}, {5, 1, "baixo"}};
  // "tres quatro" starts at column 9, so "quatro" begins at 9 + 5 = 14.
  const int k = 14;  // on "quatro"
  // row1 carries its closing click and row3 does not, because the cases below put different things
  // after the words of row 3.
  const Lines row1 = {Group("alto"), "click"}, row3 = {Group("um"), Group("dois"), Group("tres"), Group("quatro")};
  // Strings the parts together into one flat list, in the order given.
  auto join = [](std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Lines clicks19 = Lines(19, "click");  // the empty rows 6 to 25 but the last
  // Reading over several rows gives one click a row, 25 for the whole screen, and moves the review
  // cursor along: TT and FT end at row 25, column 1. Commands for a row or a field leave it where
  // it was. At the same cursor IL leaves "quatro" out and IC speaks it, and FC from column 10
  // begins inside the word with "res".
  Check({
      {"IT: the screen up to the cursor", screen, 3, k, "\"it\"\n",
       join({row1, {"click"}, {Group("um"), Group("dois"), Group("tres"), "click"}}), 3, 1},
      {"IL: the row up to the cursor", screen, 3, k, "\"il\"\n",
       {Group("um"), Group("dois"), Group("tres"), "click"}, 3, k},
      {"IC: the field up to the cursor", screen, 3, k, "\"ic\"\n", {Group("tres"), Group("quatro"), "click"}, 3, k},
      {"TL: the whole row", screen, 3, k, "\"TL\"\n", join({row3, {"click"}}), 3, k},
      {"LL acts as TL", screen, 3, k, "\"Ll\"\n", join({row3, {"click"}}), 3, k},
      {"TC: the whole field", screen, 3, k, "\"tc\"\n", {Group("tres"), Group("quatro"), "click"}, 3, k},
      {"ctrl+F1: the whole field", screen, 3, k, "Ctrl+F1\n", {Group("tres"), Group("quatro"), "click"}, 3, k},
      {"FL: the row from the cursor", screen, 3, 4, "\"fl\"\n", {Group("dois"), Group("tres"), Group("quatro"), "click"},
       3, 4},
      {"FC: the field from the cursor", screen, 3, 10, "\"fc\"\n", {Group("res"), Group("quatro"), "click"}, 3, 10},
      {"FT: from the cursor to the end", screen, 3, 14, "\"ft\"\n",
       join({{Group("quatro"), "click", "click", Group("baixo"), "click"}, clicks19, {"click"}}), 25, 1},
      {"TT: the whole screen", screen, 9, 9, "\"tt\"\n",
       join({row1, {"click"}, row3, {"click", "click", Group("baixo"), "click"}, clicks19, {"click"}}), 25, 1},
  });
}

TEST_F(Review, AKeyStopsTheReadingWhereItGotTo) {
  // Twenty-five rows of one word each take well over a second to read.
  std::vector<Cell> screen;
  // Seven letters from column 1, so the end of the text is column 8 on each row.
  for (int row = 1; row <= 25; ++row) screen.push_back({row, 1, "palavra"});
  Lay(screen);
  // The Esc that Run adds is held back 300 milliseconds by the wait, so it comes in the middle of
  // the reading and is the key that stops it. No second Esc follows, so the same press has to end
  // the mode too.
  Reviewed r = Run(1, 1, "\"tt\"\nwait 300\n");
  const long words = std::count(r.sounds.begin(), r.sounds.end(), Group("palavra"));
  // How many words fit into the wait depends on timing, so only the bounds are tested: the reading
  // has begun and has not reached the last row.
  EXPECT_GT(words, 0);
  EXPECT_LT(words, 25);
  // The review cursor stays on the row the key stopped (the last one read,
  // or the next when the key came during the click), at its text's end.
  EXPECT_TRUE(r.row == words || r.row == words + 1) << r.row;
  EXPECT_EQ(r.column, 8);
}

TEST_F(Review, EmptyRangesBeep) {
  // "a:b": the field at a separator is empty.
  const std::vector<Cell> screen = {{2, 1, "a:b"}};
  // A range without a cell beeps once in place of reading. IL has nothing before column 1, and FL
  // has nothing after a full row once End has gone to 81. IT at column 1 of row 2 is not empty,
  // since row 1 lies above it; "meio" under the cursor is left out.
  Check({
      {"IC at a separator", screen, 2, 2, "\"ic\"\n", {"beep"}, 2, 2},
      {"TC at a separator", screen, 2, 2, "\"tc\"\n", {"beep"}, 2, 2},
      {"IL at column 1", screen, 2, 1, "\"il\"\n", {"beep"}, 2, 1},
      {"IT at the first cell", screen, 1, 1, "\"it\"\n", {"beep"}, 1, 1},
      {"FL just past the screen", {{2, 1, std::string(80, 'x')}}, 2, 1, "End\n\"fl\"\n", {"beep"}, 2, 81},
      {"IT at column 1 reads the rows above only", {{1, 1, "alto"}, {2, 1, "meio"}}, 2, 1, "\"it\"\n",
       {Group("alto"), "click", "click"}, 2, 1},
  });
}

TEST_F(Review, TheWordAtTheReviewColumn) {
  // F1 skips blanks up to the next word and stops just behind it: "bom" fills columns 3 to 5 and
  // "dia" 7 to 9, so two presses end at 10. With only blanks ahead it clicks and goes to just past
  // the row text, here column 2.
  Check({
      {"F1 reads the word and moves past it", {{6, 1, "  bom dia"}}, 6, 1, "F1\nF1\n", {Group("bom"), Group("dia")}, 6,
       10},
      {"F1 on the last word of a full row", {{6, 75, "finais"}}, 6, 75, "F1\n", {Group("finais"), "click"}, 6, 81},
      {"F1 on blanks to the edge", {{6, 1, "x"}}, 6, 5, "F1\n", {"click"}, 6, 2},
  });
}

TEST_F(Review, ASystemVoiceReadsEachRowAtOnce) {
  // The state holds a pointer, which is why the voice is a constant of the file and not a local of
  // the test.
  speech_core::State.SystemVoice = &NotingVoice;
  speech_core::State.SystemVoiceActive = true;
  // Reading the row hands over all 80 columns, 10 of text and 70 blanks, in one piece. From the
  // cursor on, the field is handed over without its blanks.
  const std::string row = "casa  azul" + std::string(70, ' ');
  Check({
      {"a whole row", {{4, 1, "casa  azul"}}, 4, 1, "\"tl\"\n", {"say " + row, "click"}, 4, 1},
      {"from the cursor", {{4, 1, "casa  azul"}}, 4, 7, "\"fc\"\n", {"say azul", "click"}, 4, 7},
      {"the position", {}, 12, 34, "Ctrl+K\n", {"say 12 34"}, 12, 34},
  });
}

// ----------------------------------------------------------------- search

TEST_F(Review, Search) {
  // "azul" stands at columns 1 and 11 of row 3 and "casa" at column 6; row 8 has a second "casa".
  const std::vector<Cell> screen = {{3, 1, "azul casa azul"}, {8, 5, "casa"}};
  const Lines asked = {Group("Qual texto")};
  auto typed = [&](const std::string& text, Lines more) {
    Lines all = asked;
    // The cast keeps the code positive for letters above 127 where char is signed, as in the log.
    for (char c : text) all.push_back(Char(static_cast<uint8_t>(c)));
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The search starts one cell after the cursor, goes down the screen and does not come round to
  // the top. From the "casa" at row 3, column 6 it therefore finds row 8, and from column 12 it
  // finds no "azul". A failed search beeps twice and leaves the cursor alone, so the repeated
  // search ends on its last match, column 11.
  Check({
      {"found on a row below", screen, 1, 1, "F5\n\"casa\"\nEnter\n", typed("casa", {"click"}), 3, 6},
      {"found after the cursor on its row", screen, 3, 2, "F5\n\"azul\"\nEnter\n", typed("azul", {"click"}), 3, 11},
      {"a match under the cursor is behind it", screen, 3, 6, "F5\n\"casa\"\nEnter\n", typed("casa", {"click"}), 8, 5},
      {"only left of the cursor and nowhere below", screen, 3, 12, "F5\n\"azul\"\nEnter\n",
       typed("azul", {"beep", "beep"}), 3, 12},
      {"case counts", screen, 1, 1, "F5\n\"CASA\"\nEnter\n", typed("CASA", {"beep", "beep"}), 1, 1},
      {"backspace takes back a character", screen, 1, 1, "F5\n\"casx\"\nBackspace\n\"a\"\nEnter\n",
       typed("casx", {"word _DEL", Char('x'), Char('a'), "click"}), 3, 6},
      {"backspace on nothing", screen, 1, 1, "F5\nBackspace\n\"casa\"\nEnter\n", typed("casa", {"click"}), 3, 6},
      {"esc gives up without searching", screen, 1, 1, "F5\n\"casa\"\nEsc\n", typed("casa", {}), 1, 1},
      {"an empty text finds nothing", screen, 1, 1, "F5\nEnter\n", typed("", {"beep", "beep"}), 1, 1},
      {"a special key is not taken into the text", screen, 1, 1, "F5\n\"ca\"\nRight\n\"sa\"\nEnter\n",
       typed("ca", {"beep", Char('s'), Char('a'), "click"}), 3, 6},
      {"search again goes on from the match", screen, 1, 1, "F5\n\"azul\"\nEnter\nCtrl+F5\nCtrl+F5\n",
       typed("azul", {"click", "click", "beep", "beep"}), 3, 11},
  });
}

TEST_F(Review, TheSearchTextOutlivesTheMode) {
  Lay({{3, 1, "azul"}, {9, 1, "azul"}});
  // Run ends with Esc, so the mode has been left by the time the kept text is looked at.
  Run(1, 1, "F5\n\"azul\"\nEnter\n");
  EXPECT_EQ(review::State.ReviewSearchText, "azul");
  // Starting from row 4 puts the first match behind the cursor, so only row 9 can be found.
  Reviewed r = Run(4, 1, "Ctrl+F5\n");
  EXPECT_EQ(r.sounds, (Lines{"click"}));
  EXPECT_EQ(r.row, 9);
  EXPECT_EQ(r.column, 1);
  // A new search starts from nothing, even when it is given up.
  Run(1, 1, "F5\nEsc\n");
  // The Esc in the script closes the question and the one from Run ends the mode. The old text is
  // gone from the moment the new question is asked.
  EXPECT_EQ(review::State.ReviewSearchText, "");
}

// ------------------------------------------------- position and clipboard

TEST_F(Review, CtrlKAndCtrlLSpeakThePosition) {
  // The row comes first, then the column, each closed by an empty group. Numbers are put together
  // from recorded words: 12 is one, 34 is "trinta", "e", "quatro".
  Check({
      {"ctrl+k", {}, 12, 34, "Ctrl+K\n",
       {"number _doze", "group  ", "number _trinta", "number _e", "number _quatro", "group  "}, 12, 34},
      {"ctrl+l", {}, 1, 5, "Ctrl+L\n", {"number _um", "group  ", "number _cinco", "group  "}, 1, 5},
  });
}

TEST_F(Review, CtrlCCopiesTheWholeScreenSilently) {
  Lay({{1, 1, "primeira"}, {25, 77, W("fim")}, {12, 3, W("ação")}});
  // Emptied first, so that text found afterwards can only come from this Ctrl+C.
  plat::headless::ClearClipboard();
  Reviewed r = Run(5, 5, "Ctrl+C\n");
  EXPECT_EQ(r.sounds, Lines{});
  ASSERT_TRUE(plat::headless::ClipboardHasText());
  const std::string copied = plat::headless::ClipboardText();
  // 25 rows of 80 characters, each closed by a carriage return and a line feed: 25 * 82 = 2050
  // bytes.
  ASSERT_EQ(copied.size(), 25u * 82u);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(copied.substr(row * 82 + 80, 2), "\r\n") << "row " << row + 1;
  EXPECT_EQ(copied.substr(0, 9), "primeira ");
  // Row 12, column 3 lies at 11 * 82 + 2 = 904. The copy is in Windows-1252, so the four letters
  // are four bytes.
  EXPECT_EQ(copied.substr(11 * 82 + 2, 4), W("ação"));
  // The last row also has its line end. "fim" fills columns 77 to 79, which leaves one blank
  // before it.
  EXPECT_EQ(copied.substr(24 * 82 + 76, 6), "fim \r\n");
}

// --------------------------------------------------- from the field editor

TEST_F(Review, CtrlAltF9InAFieldReviewsTheScreenAndComesBack) {
  // The field editor reaches the mode only through this hook, so the rest of the test depends on
  // its being set.
  EXPECT_EQ(field_editor::State.ScreenReviewProc, &ScreenReview);
  Lay({{1, 1, "Tecle enter"}});
  // Ctrl and Alt are pressed and released around F9 line by line. "il" then reads the two digits
  // left of the cursor as the number 77, Up reads the row above the field, and Esc leaves the
  // review but not the field, which gets the "8" and the Enter.
  Script("\"77\"\ndown Ctrl\ndown Alt\nF9\nup Alt\nup Ctrl\n\"il\"\nUp\nEsc\n\"8\"\nEnter\n");
  SpeechLog().clear();
  std::string text;
  const int code = FieldEdit(text, 1, 2, 20, 20, true);
  // 13 is the code of Enter, so the field was ended by the last key of the script and not by the
  // Esc meant for the review.
  EXPECT_EQ(code, 13);
  // The review left the field as it was; typing goes on where it stopped.
  EXPECT_EQ(text, "778");
  EXPECT_EQ(Log(), (Lines{Char('7'), Char('7'), "beep", "number _setenta", "number _e", "number _sete", "group  ",
                          "click", Group("Tecle"), Group("enter"), "click", "beep", "beep", Char('8')}));
}

}  // namespace

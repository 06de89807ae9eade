// SPDX-License-Identifier: GPL-3.0-or-later
// The speaking field editor: what each key does to the text and what the
// user hears for it.
#include "speech/speech_fixture.h"

#include "console/screen.h"
#include "editor/field_editor.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// Builds the log entry for one echoed character from its numeric code, so Char('a') gives "char
// 97".
std::string Char(int c) { return "char " + std::to_string(c); }

// What an edit leaves behind: the code of the key that ended it (13 for Enter) and the field's
// text afterwards.
struct Edited {
  int code = 0;
  std::string text;
};

// Runs whole edits without a user: Edit queues a script of keys, FieldEdit consumes them until a
// key ends the edit, and the test then compares the text, the code and the speech log. A script
// therefore has to finish with an ending key such as Enter.
class FieldEditor : public SpeechTest {
 protected:
  // The base class is set up first, then the editor's shared state is reset. The review hook is
  // cleared by hand as well, so a case that needs it has to set it itself.
  void SetUp() override {
    SpeechTest::SetUp();
    field_editor::Reset();
    field_editor::State.ScreenReviewProc = nullptr;
    // Alt combinations reach the program as keys, as while the keyboard is
    // explored: the editor's own Alt keys are what is tested here.
    keyboard::State.SystemKeysToWindows = false;
    ClearScreen();
  }
  // The states changed here are globals that outlive the test, so they are put back before the
  // base class is torn down. That also drops a review hook a test has left in place.
  void TearDown() override {
    keyboard::State.SystemKeysToWindows = true;
    field_editor::Reset();
    field_editor::State.ScreenReviewProc = nullptr;
    SpeechTest::TearDown();
  }

  // Edits text in a field at the top left with the keys of the script.
  Edited Edit(const std::string& text, const std::string& keys, int maxLength = 20, bool editable = true) {
    // The keys must be queued before FieldEdit is called, because it returns only when it has read
    // one that ends the edit. It changes its text argument in place, which is why the text is
    // copied into e first. The length is passed twice: as the most characters the field takes and
    // as its width on the screen.
    Script(keys);
    Edited e;
    e.text = text;
    e.code = FieldEdit(e.text, 1, 1, maxLength, maxLength, editable);
    return e;
  }

  // The log without the echo of characters, for cases about other sounds.
  static Lines Sounds() {
    Lines out;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix.
    for (const std::string& s : Log())
      if (s.rfind("char ", 0) != 0) out.push_back(s);
    return out;
  }

  // A field's text and keys, the text it must end with and what is heard;
  // withoutChars leaves the characters' echo out of what is compared.
  struct EditCase {
    const char* name;
    std::string text, keys, result;
    Lines sounds;
  };
  // Runs the cases one after another in a field of 20 characters. The log is emptied before each
  // edit, since it would otherwise still hold the sounds of the case before.
  void CheckEdits(const std::vector<EditCase>& cases, bool withoutChars = false) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(c.name);
      SpeechLog().clear();
      Edited e = Edit(c.text, c.keys);
      EXPECT_EQ(e.text, c.result);
      EXPECT_EQ(withoutChars ? Sounds() : Log(), c.sounds);
    }
  }
};

// ---------------------------------------------------------------- editing

TEST_F(FieldEditor, KeysChangeTheText) {
  struct Case {
    const char* name;
    std::string text, keys;
    int maxLength;
    std::string result;
  };
  // The first key decides much here: a character typed first replaces "old", but after Right it is
  // inserted, giving "oxld". In the full field of five, two moves put the cursor between "b" and
  // "c"; the "x" makes "abxcde", one too long, and the last character drops off to leave "abxcd".
  // After Ctrl+S the "x" lands before "cd", which shows that the cursor went back to the start.
  const Case cases[] = {
      {"typing into a blank field", "", "\"abc\"\nEnter\n", 20, "abc"},
      {"the first key replaces what the field holds", "old", "\"x\"\nEnter\n", 20, "x"},
      {"after a move typing inserts", "old", "Right\n\"x\"\nEnter\n", 20, "oxld"},
      {"a full field loses its last character", "abcde", "Right\nRight\n\"x\"\nEnter\n", 5, "abxcd"},
      {"no room after the last position", "abcde", "End\n\"x\"\nEnter\n", 5, "abcde"},
      {"backspace", "abc", "End\nBackspace\nEnter\n", 20, "ab"},
      {"delete", "abc", "Right\nDelete\nEnter\n", 20, "ac"},
      {"ctrl+d blanks to the end", "abcd", "Right\nRight\nCtrl+D\nEnter\n", 20, "ab"},
      {"ctrl+s keeps from the cursor on", "abcd", "Right\nRight\nCtrl+S\n\"x\"\nEnter\n", 20, "xcd"},
      {"ctrl+y blanks the field", "abcd", "End\nCtrl+Y\n\"x\"\nEnter\n", 20, "x"},
      {"ctrl+u brings the text back", "abc", "\"x\"\nCtrl+U\nEnter\n", 20, "abc"},
      {"trailing blanks removed", "", "\"a  \"\nEnter\n", 20, "a"},
      {"alt+q leads in a character", "", "Alt+Q\n\"a\"\nEnter\n", 20, "a"},
      {"alt+digits do nothing", "ab", "End\nAlt+1\n\"c\"\nEnter\n", 20, "abc"},
      {"a longer text is cut to the field", "abcdefgh", "Enter\n", 4, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edited e = Edit(c.text, c.keys, c.maxLength);
    EXPECT_EQ(e.text, c.result);
    EXPECT_EQ(e.code, 13);
  }
}

TEST_F(FieldEditor, TheFirstKeyWarnsWithTwoClicksOnlyWhenItReplacesSomething) {
  // The warning belongs to the first key alone. Ctrl+A as first key gives the two clicks but
  // leaves "abc" in place, and the "x" after it is then inserted at the start without a second
  // warning, giving "xabc".
  CheckEdits({
      {"blank field", "", "\"x\"\nEnter\n", "x", {Char('x')}},
      {"filled field", "abc", "\"x\"\nEnter\n", "x", {"click", "click", Char('x')}},
      {"control code clicks but keeps", "abc", "Ctrl+A\nEnter\n", "abc", {"click", "click"}},
      {"only the first key", "abc", "Ctrl+A\n\"x\"\nEnter\n", "xabc", {"click", "click", Char('x')}},
  });
}

TEST_F(FieldEditor, ReadOnlyFieldsKeepTheirTextButStillSpeak) {
  const char* keys[] = {"\"x\"", "Backspace", "Delete", "Ctrl+D", "Ctrl+S", "Ctrl+U", "Ctrl+Y", "Ctrl+Backspace",
                        "Shift+Delete"};
  // Right comes first so that the key under test is not the first one, which could replace the
  // whole text. It also leaves the cursor after "a", with a character on either side for Backspace
  // and Delete to remove.
  for (const char* k : keys) {
    SCOPED_TRACE(k);
    Edited e = Edit("abc", std::string("Right\n") + k + "\nEnter\n", 20, false);
    EXPECT_EQ(e.text, "abc");
  }
  SpeechLog().clear();
  // Right passes "a", then "b"; Left comes back onto "b"; Shift+Right passes "b" again and selects
  // it. That makes four echoes, and Delete on the selection adds none.
  Edited e = Edit("abc", "Right\nRight\nLeft\ndown Shift\nRight\nDelete\nup Shift\nEnter\n", 20, false);
  EXPECT_EQ(e.text, "abc");
  // Moves speak; the deletion is not announced because nothing went.
  EXPECT_EQ(Log(), (Lines{Char('a'), Char('b'), Char('b'), Char('b')}));
}

TEST_F(FieldEditor, DeletionsSayTheCueAndTheCharacterRemoved) {
  // The cue comes before the characters removed, and only once for a selection. Those characters
  // are said in the order of the text, not of the selecting: going left from the end of "abcd"
  // speaks "d" then "c", but the deletion says "c" then "d".
  CheckEdits({
      {"backspace", "abc", "End\nBackspace\nEnter\n", "ab", {"word _DEL", Char('c')}},
      {"delete", "abc", "Delete\nEnter\n", "bc", {"word _DEL", Char('a')}},
      {"backspace at the start", "abc", "Home\nBackspace\nEnter\n", "abc", {"beep"}},
      {"a selection goes with one cue", "abcd", "down Shift\nRight\nRight\nDelete\nup Shift\nEnter\n", "cd",
       {Char('a'), Char('b'), "word _DEL", Char('a'), Char('b')}},
      {"a selection made leftwards", "abcd", "End\ndown Shift\nLeft\nLeft\nDelete\nup Shift\nEnter\n", "ab",
       {Char('d'), Char('c'), "word _DEL", Char('c'), Char('d')}},
      {"ctrl+d cue", "ab", "Ctrl+D\nEnter\n", "", {"word _APFCPO"}},
      {"ctrl+s cue", "ab", "End\nCtrl+S\nEnter\n", "", {"word _APICPO"}},
      {"ctrl+y cue", "ab", "Ctrl+Y\nEnter\n", "", {"word _CPOAPA"}},
      {"ctrl+u beeps three times", "ab", "Ctrl+U\nEnter\n", "ab", {"beep", "beep", "beep"}},
  });
}

// ------------------------------------------------------------------ moves

TEST_F(FieldEditor, CursorMovesSpeakTheCharacterReached) {
  struct Case {
    const char* name;
    std::string text, keys;
    int maxLength;
    Lines sounds;
  };
  // Right speaks the character it passes over, Left the one it arrives at, so in "ab" Right from
  // the start says "a" and Left from the end says "b". Right beyond the text speaks blanks while
  // the field has room: "ab" in 20 positions does, "abc" in 3 beeps. The 98 in "_FON98" is the
  // code of "b".
  const Case cases[] = {
      {"right speaks and moves", "ab", "Right\nRight\nEnter\n", 20, {Char('a'), Char('b')}},
      {"left speaks the character reached", "ab", "End\nLeft\nEnter\n", 20, {Char('b')}},
      {"left at the start", "ab", "Left\nEnter\n", 20, {"beep"}},
      {"right past the text speaks blanks", "ab", "End\nRight\nRight\nEnter\n", 20, {Char(' '), Char(' ')}},
      {"right past the last position", "abc", "End\nRight\nEnter\n", 3, {"beep"}},
      {"alt+right names a letter", "ab", "Right\ndown Alt\nRight\nup Alt\nEnter\n", 20, {Char('a'), "word _FON98"}},
      {"alt+right on a digit speaks it", "1", "down Alt\nRight\nup Alt\nEnter\n", 20, {Char('1')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechLog().clear();
    Edit(c.text, c.keys, c.maxLength);
    EXPECT_EQ(Log(), c.sounds);
  }
}

TEST_F(FieldEditor, WordMovesClickAndBeepAtTheEnds) {
  // Typing "|" after the moves marks where the cursor stopped; it is inserted because a move came
  // first. Its echo and those of the removed characters are left out of the comparison, so only
  // clicks, beeps and cues count. Deleting "world" leaves "hello" without its blank, since
  // trailing blanks go when the edit ends.
  CheckEdits({
      {"next word", "ab cd", "Ctrl+Right\n\"|\"\nEnter\n", "ab |cd", {"click"}},
      {"past the last word", "ab cd", "Ctrl+Right\nCtrl+Right\n\"|\"\nEnter\n", "ab cd|", {"click", "beep"}},
      {"digits are a word", "12ab", "Ctrl+Right\n\"|\"\nEnter\n", "12|ab", {"click"}},
      {"accents belong to words", W("ação x"), "Ctrl+Right\n\"|\"\nEnter\n", W("ação |x"), {"click"}},
      {"previous word", "ab cd", "End\nCtrl+Left\n\"|\"\nEnter\n", "ab |cd", {"click"}},
      {"before the first word", "ab cd", "Right\nCtrl+Left\nCtrl+Left\n\"|\"\nEnter\n", "|ab cd",
       {"click", "beep"}},
      {"delete the word before the cursor", "hello world", "End\nCtrl+Backspace\nEnter\n", "hello",
       {"click", "beep", "click", "word _DEL"}},
      {"delete the word and its blanks", "ab  cd", "Ctrl+Backspace\nEnter\n", "cd", {"click", "click", "word _DEL"}},
      // From blanks between words only those blanks go, not the word before.
      {"delete on blanks", "ab  cd", "Right\nRight\nRight\nCtrl+Backspace\nEnter\n", "ab cd",
       {"click", "click", "word _DEL"}},
  }, true);
  // Each character of the deleted word is said, the first after the cue.
  SpeechLog().clear();
  Edit("ab cd", "End\nCtrl+Backspace\nEnter\n");
  EXPECT_EQ(Log(), (Lines{"click", "beep", "click", "word _DEL", Char('c'), Char('d')}));
}

TEST_F(FieldEditor, F1SpeaksTheWordAtTheCursorAndMovesPastIt) {
  struct Case {
    const char* name;
    std::string text;
    Lines sounds;
    std::string afterInsert;  // "|" typed after F1 shows where the cursor went
  };
  // F1 leaves the cursor right behind what it read: after "casa" it stands on the blank, so the
  // "|" gives "casa| azul". A run of digits ends at the first other character, so "21x" is read as
  // twenty-one and the cursor stops before the "x".
  const Case cases[] = {
      {"a word is read", "casa azul", {"group casa "}, "casa| azul"},
      {"blanks are skipped", "  casa", {"group casa "}, "  casa|"},
      {"consonants only are spelled", "BRT x", {Char('B'), Char('R'), Char('T')}, "BRT| x"},
      {"a number", "21x", {"number _vinte", "number _e", "number _um", "group  "}, "21|x"},
      {"a minus and its digits", "-5", {"word _MENOS", "number _cinco", "group  "}, "-5|"},
      {"another character is spelled", "%a", {Char('%')}, "%|a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechLog().clear();
    Edited e = Edit(c.text, "F1\n\"|\"\nEnter\n");
    Lines heard = Log();
    heard.pop_back();  // the echo of "|"
    EXPECT_EQ(heard, c.sounds);
    EXPECT_EQ(e.text, c.afterInsert);
  }
  SpeechLog().clear();
  // With nothing to read F1 only beeps, and Enter adds no sound of its own.
  Edit("", "F1\nEnter\n");
  EXPECT_EQ(Log(), Lines{"beep"});
}

// ------------------------------------------------------------ ending keys

TEST_F(FieldEditor, KeysThatEndTheEdit) {
  struct Case {
    const char* keys;
    int code;
  };
  // The code tells the caller which key ended the edit, modifiers included: Enter gives 13 but
  // Ctrl+Enter 10. The text starts as "ab  " so that the loop also shows its trailing blanks
  // removed for each of these keys.
  const Case cases[] = {
      {"Tab", 9}, {"Ctrl+Enter", 10}, {"Enter", 13}, {"Esc", 27}, {"Up", 72}, {"Down", 80}, {"PgUp", 73},
      {"Ctrl+F9", 102}, {"F2", 60}, {"Ctrl+Home", 119}, {"Alt+A", 30},
      {"down Alt\nF1", 104},  // last: Alt stays held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Edited e = Edit("ab  ", std::string(c.keys) + "\n");
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, "ab");
  }
  // Alt+Q before an extended key ends with 16 and leaves the key's code.
  Edited e = Edit("", "Alt+Q\nUp\n");
  EXPECT_EQ(e.code, 16);
  // The second half of the key is still waiting after the edit, and reading it gives 72, the code
  // Up has in the table above.
  EXPECT_EQ(ReadKeyCode(), 72);
}

TEST_F(FieldEditor, ExitShowsTheStartOfTheTextInTheField) {
  // Puts a quote on both sides of 30 x's, the form in which a script types text.
  Script(std::string(30, 'x').insert(0, "\"") + "\"\nEnter\n");
  std::string text = "keep";
  MoveCursor(71, 3);
  ConsoleWrite("##########");
  // The field takes 40 characters but shows only ten, in columns 61 to 70. The marks written at 71
  // to 80 lie just to its right, and the row read back must have blanks there. The text keeps its
  // 30 characters although ten are shown.
  FieldEdit(text, 61, 3, 40, 10, true);
  std::string row;
  for (int c = 61; c <= 80; ++c) row.push_back(static_cast<char>(ScreenCharAt(c, 3)));
  EXPECT_EQ(row, std::string(10, 'x') + std::string(10, ' '));
  EXPECT_EQ(text, std::string(30, 'x'));
}

TEST_F(FieldEditor, BadGeometryIsKeptInsideTheScreen) {
  struct Case {
    int column, row, maxLength, width;
  };
  // Positions before and beyond the 80 by 25 screen, negative sizes, and sizes far wider than the
  // room left on the row. The script types, moves both ways and opens a link, so that several
  // paths through the editor meet these values.
  const Case cases[] = {{0, 0, -5, -1}, {90, 40, 3000, 5000}, {80, 25, 10, 10}, {75, 1, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Script("\"ab\"\nLeft\nLeft\nCtrl+Right\nF12\nEnter\n");
    std::string text = "xyz";
    FieldEdit(text, c.column, c.row, c.maxLength, c.width, true);
    EXPECT_LE(text.size(), 2048u);
  }
  // The bottom-right cell is never written.
  MoveCursor(80, 25);
  Script("\"abc\"\nEnter\n");
  std::string text;
  // From column 78 the "a" falls on 78, the "b" on 79, and the "c" would fall on 80. Finding the
  // "b" still in row 25 also shows that the row did not scroll away.
  FieldEdit(text, 78, 25, 10, 10, true);
  EXPECT_EQ(ScreenCharAt(80, 25), ' ');
  EXPECT_EQ(ScreenCharAt(79, 25), 'b');
}

// --------------------------------------------------- selection, clipboard

TEST_F(FieldEditor, TheSelectionIsDrawnOnBackgroundEight) {
  // Static because the hook below captures nothing and can reach the list only this way. It keeps
  // its contents if the test is repeated in one process, hence the clear.
  static std::vector<int> backgrounds;
  backgrounds.clear();
  // The review hook serves as a probe: Ctrl+Alt+F9 calls it in the middle of the edit, while the
  // selection is still drawn. The upper four bits of a cell's attribute are its background. Right
  // and then two shifted Rights select "bc", so columns 2 and 3 must differ from 1 and 4.
  field_editor::State.ScreenReviewProc = [] {
    for (int c = 1; c <= 4; ++c) backgrounds.push_back(ScreenAttributeAt(c, 1) >> 4);
  };
  // Kept to check at the end that drawing the selection did not leave its colours as the current
  // ones.
  const uint8_t attribute = screen::State.CurrentAttribute;
  Edit("abcd", "Right\ndown Shift\nRight\nRight\nup Shift\ndown Ctrl\ndown Alt\nF9\nup Alt\nup Ctrl\nEnter\n");
  const int normal = attribute >> 4;
  EXPECT_EQ(backgrounds, (std::vector<int>{normal, 8, 8, normal}));
  EXPECT_EQ(screen::State.CurrentAttribute, attribute);
}

TEST_F(FieldEditor, CopyAndPaste) {
  struct Case {
    const char* name;
    std::string text, clipboard, keys;
    bool editable;
    std::string result, clipboardAfter;
  };
  // Copying without a selection takes the whole text and adds a line end, while a selection is
  // copied bare. Of a clipboard with two lines only the first is pasted. The field holds five
  // characters, so "abc" has room for two more and becomes "abc01".
  const Case cases[] = {
      {"copy without a selection", "hello", "", "End\nCtrl+C\nEnter\n", true, "hello", "hello\r\n"},
      {"ctrl+ins copies too", "hello", "", "End\nCtrl+Insert\nEnter\n", true, "hello", "hello\r\n"},
      {"copy a selection", "hello", "", "Right\ndown Shift\nRight\nRight\nup Shift\nCtrl+C\nEnter\n", true, "hello", "el"},
      {"the first key pastes over the field", "old", "new\r\nmore", "Ctrl+V\nEnter\n", true, "new", "new\r\nmore"},
      {"paste at the cursor", "ab", "XY", "End\nCtrl+V\nEnter\n", true, "abXY", "XY"},
      {"paste over a selection", "abcd", "XY", "down Shift\nRight\nRight\nup Shift\nCtrl+V\nEnter\n", true, "XYcd", "XY"},
      {"shift+ins pastes", "ab", "XY", "Right\nShift+Insert\nEnter\n", true, "aXYb", "XY"},
      {"paste ignores the read-only flag", "ab", "XY", "End\nCtrl+V\nEnter\n", false, "abXY", "XY"},
      {"paste is cut to the field", "abc", "0123456789", "End\nCtrl+V\nEnter\n", true, "abc01", "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for every case, because the copying cases change it.
    plat::headless::SetClipboard(c.clipboard);
    Script(c.keys);
    std::string text = c.text;
    FieldEdit(text, 1, 1, 5, 5, c.editable);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(plat::headless::ClipboardText(), c.clipboardAfter);
  }
  // A clipboard that cannot be read pastes nothing.
  plat::headless::SetClipboardFails(true);
  Edited e = Edit("ab", "End\nCtrl+V\nEnter\n");
  EXPECT_EQ(e.text, "ab");
  plat::headless::SetClipboardFails(false);
}

// -------------------------------------------------------------- the echo

TEST_F(FieldEditor, EachTypedKeyPlaysItsCharacterWave) {
  // The waves are named after character codes, 97 for "a" and 98 for "b". Their different lengths
  // tell in the checks below which one was played.
  WriteFile("letras/_97.wav", ToneWave(300));
  WriteFile("letras/_98.wav", ToneWave(500));
  Edited e = Edit("", "\"a\"\n\"b\"\nEnter\n");
  EXPECT_EQ(e.text, "ab");
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{300, 500}));
  // The second key follows without a wait and the first wave still plays to its end; a key that
  // comes after a wait is tested further down.
  EXPECT_FALSE(plat::headless::Waves()[0].cut);
}

TEST_F(FieldEditor, F4SwitchesTheEchoOffAndOn) {
  // The first F4 says its cue and turns the echo off, so the "a" enters the text unheard. The
  // second turns it on again and the "b" is heard.
  Edited e = Edit("", "F4\n\"a\"\nF4\n\"b\"\nEnter\n");
  EXPECT_EQ(e.text, "ab");
  EXPECT_EQ(Log(), (Lines{"word _FALDLG", "word _FALACI", Char('b')}));
  EXPECT_TRUE(field_editor::State.EchoTyping);
}

TEST_F(FieldEditor, AKeyCutsTheCharacterBeingSpoken) {
  WriteFile("letras/_97.wav", ToneWave(22050));  // two seconds
  WriteFile("letras/_98.wav", ToneWave(300));
  Edited e = Edit("", "\"a\"\nwait 100\n\"b\"\nEnter\n");
  EXPECT_EQ(e.text, "ab");
  const auto& waves = plat::headless::Waves();
  ASSERT_GE(waves.size(), 2u);
  EXPECT_TRUE(waves[0].cut);
  // Uncut, the wave would last 2000 ms. The key comes after a wait of 100, so an end within 300
  // shows that the key stopped it.
  EXPECT_LT(waves[0].end - waves[0].start, 300.0);
  EXPECT_FALSE(waves.back().cut);
}

// ------------------------------------------------------- speaking keys

TEST_F(FieldEditor, SpeakingKeysLeaveTheTextAlone) {
  struct Case {
    const char* keys;
    std::string heard;  // one sound that must be among what is heard
  };
  const Case cases[] = {
      {"Ctrl+F1", "group casa "},
      {"Ctrl+K", "number _um"},
      {"F8", "number _nove"},
      {"Ctrl+F8", "number _quinze"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SpeechLog().clear();
    Edited e = Edit("casa", std::string(c.keys) + "\nEnter\n");
    EXPECT_EQ(e.text, "casa");
    Lines heard = Log();
    EXPECT_NE(std::find(heard.begin(), heard.end(), c.heard), heard.end()) << testing::PrintToString(heard);
  }
}

}  // namespace

// ----------------------------------------------------------- speed change

class SpeedChange : public FieldEditor {
 protected:
  // Makes five voices, one per speed level, each with a name that carries its level, so the name
  // of the loaded voice tells which level was chosen. The settings name level 2, apart from the
  // level 4 at which the tests start speech.
  void SetUp() override {
    FieldEditor::SetUp();
    std::filesystem::create_directories(root_ / "difones");
    std::string ini = "[TRADUTOR]\nDIRDIFONES=" + Path("difones") + "\nDIRLETRAS=" + Path("letras") +
                      "\nVELOCIDADE=2\n[SINTETIZADOR]\n";
    for (int level = 1; level <= 5; ++level) {
      const std::string n = std::to_string(level);
      WriteSilentVoice("VOZ" + n);
      ini += "DIFONES" + n + "=VOZ" + n + "\n";
    }
    WriteSmallRules();
    WriteSettings(ini);
  }
  // A voice the test has opened is closed while the rest of the fixture is still in place.
  void TearDown() override {
    DiphoneClose();
    FieldEditor::TearDown();
  }
};

TEST_F(SpeedChange, CtrlF4ThenAKeyRestartsSpeechAtThatLevel) {
  struct Case {
    const char* keys;
    std::string voice;
  };
  // Starting at 4 with 2 in the settings keeps the outcomes apart: a digit with a voice picks it,
  // "0" goes back to 2, "9" gives 3, and Esc or Enter stay at 4.
  const Case cases[] = {
      {"\"2\"", "VOZ2"},
      {"\"5\"", "VOZ5"},
      {"\"0\"", "VOZ2"},  // the level of the settings
      {"\"9\"", "VOZ3"},
      {"Esc", "VOZ4"},
      {"Enter", "VOZ4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SpeechStart(4, Path("palavras"));
    ASSERT_EQ(diphone::State.DiphoneBaseName, "VOZ4");
    // Kept because the change restarts speech, and the restart must go on using the same folder of
    // words.
    const std::string wordsDir = speech_core::State.WordsDir;
    SpeechLog().clear();
    // The key after Ctrl+F4 answers the question about the speed and does not reach the field:
    // "ab" stays as it was, and in the Enter case it takes the second Enter to end the edit.
    Edited e = Edit("ab", std::string("Ctrl+F4\n") + c.keys + "\nEnter\n");
    EXPECT_EQ(e.code, 13);
    EXPECT_EQ(e.text, "ab");
    EXPECT_EQ(diphone::State.DiphoneBaseName, c.voice);
    EXPECT_EQ(speech_core::State.WordsDir, wordsDir);
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "word _VELOC");
    // The next case starts speech afresh at level 4, so this voice is closed first.
    DiphoneClose();
  }
}

// ------------------------------------------------------------- open link

TEST_F(FieldEditor, F12OpensTheWordAtTheCursor) {
  // Programs are chosen by extension. There is an entry for TXT and one for HTM, which also serves
  // links, and none for JPG, so a picture yields an empty program name.
  WriteSettings("[KORAVI]\nPROG.TXT=c:\\editor\\edit.exe\nPROG.HTM=navegador\n");
  const std::string here = plat::CurrentDirectory();
  struct Case {
    const char* name;
    std::string text, keys;
    std::string program, parameter;
  };
  const Case cases[] = {
      {"only the opening bracket is stripped", "[notes.txt]", "F12", "c:\\editor\\edit.exe", "notes.txt]"},
      {"the word around the cursor", "ler carta.txt hoje", "Ctrl+Right\nRight\nRight\nF12", "c:\\editor\\edit.exe",
       "carta.txt"},
      {"upper-case extension", "\"NOTAS.TXT\"", "F12", "c:\\editor\\edit.exe", "NOTAS.TXT"},
      {"a link", "(www.site.com.br).", "F12", "navegador", "www.site.com.br)"},
      {"an http link", "http://a.b/c.txt", "F12", "navegador", "http://a.b/c.txt"},
      {"a program", "jogo.exe", "F12", here + "\\jogo.exe", ""},
      {"a program with its path", "c:\\bin\\jogo.com", "F12", "c:\\bin\\jogo.com", ""},
      {"no program for the extension", "foto.jpg", "F12", "", "foto.jpg"},
      {"no dot", "leiame", "F12", "", "leiame"},
      {"the word is one parameter", "a.txt;$(rm)", "F12", "c:\\editor\\edit.exe", "a.txt;$(rm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of launches grows through the loop, so the check is that this case added exactly
    // one.
    const size_t before = plat::headless::ShellExecutes().size();
    Edited e = Edit(c.text, c.keys + "\nEnter\n", 40);
    EXPECT_EQ(e.code, 13);
    const auto& runs = plat::headless::ShellExecutes();
    ASSERT_EQ(runs.size(), before + 1);
    EXPECT_EQ(runs.back().program, c.program);
    EXPECT_EQ(runs.back().parameter, c.parameter);
    EXPECT_EQ(runs.back().directory, here);
  }
  SpeechLog().clear();
  Edit("-.-", "F12\nEnter\n");
  EXPECT_EQ(Log(), Lines{"beep"});
  Edit("", "F12\nEnter\n");
  // The count still equals the number of cases, so neither "-.-" nor the empty field started
  // anything.
  EXPECT_EQ(plat::headless::ShellExecutes().size(), std::size(cases));
}

TEST_F(FieldEditor, OpenLinkCutsTheWordTo255Characters) {
  // The cut falls inside the run of 300 letters, so the extension is lost and the parameter is 255
  // letters alone.
  OpenLink(std::string(300, 'a') + ".txt");
  ASSERT_EQ(plat::headless::ShellExecutes().size(), 1u);
  EXPECT_EQ(plat::headless::ShellExecutes()[0].parameter, std::string(255, 'a'));
  OpenLink("");
  EXPECT_EQ(plat::headless::ShellExecutes().size(), 1u);
}

// ------------------------------------------------------------ dial tones

TEST_F(FieldEditor, DialTonesPlayTheirFilesAtTheNormalRate) {
  // The asterisk's tone is stored under "X", as a Windows file name cannot contain "*". The
  // lengths identify the tones: "1*#a,1" must give 400, 600, 800 and 400, with no wave for the "a"
  // or the comma.
  WriteFile("letras/dtmf_1.wav", ToneWave(400));
  WriteFile("letras/dtmf_X.wav", ToneWave(600));
  WriteFile("letras/dtmf_#.wav", ToneWave(800));
  // Turned on beforehand to show that the tones still play at 11025 Hz and that the setting is
  // back on afterwards.
  wave::State.FastRateOn = true;
  const uint64_t start = plat::headless::Now();
  PlayDialTones("1*#a,1");
  EXPECT_TRUE(wave::State.FastRateOn);
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{400, 600, 800, 400}));
  for (const auto& w : plat::headless::Waves()) EXPECT_EQ(w.format.samplesPerSec, 11025u);
  // Four 100 ms gaps and the comma's second.
  EXPECT_GE(plat::headless::Now() - start, 1400u);
}

TEST_F(FieldEditor, CtrlBackslashDialsTheField) {
  WriteFile("letras/dtmf_1.wav", ToneWave(400));
  WriteFile("letras/dtmf_2.wav", ToneWave(600));
  // Ctrl with the ABNT2 backslash key (left of Z) gives code 28.
  Edited e = Edit("1-2", "Ctrl+\\\nEnter\n");
  EXPECT_EQ(e.text, "1-2");
  // The hyphen has no tone, so "1-2" gives two waves.
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{400, 600}));
}

TEST_F(FieldEditor, AKeyStopsTheDialling) {
  // At 11025 Hz this tone lasts one second, so the key, 100 ms in, arrives during the first of the
  // three.
  WriteFile("letras/dtmf_1.wav", ToneWave(11025));
  Script("wait 100\n\"x\"\n");
  PlayDialTones("111");
  EXPECT_EQ(plat::headless::Waves().size(), 1u);
  // The key that stops the dialling is not consumed; the next read still gets it.
  EXPECT_EQ(ReadKeyCode(), 'x');
}

// ---------------------------------------------------------------- ReadLine

TEST_F(FieldEditor, ReadLineAfterAFullRowStartsInTheLastColumn) {
  // A full row leaves the cursor at column 81, one beyond the screen, and ReadLine has to cope
  // with that as its starting point.
  ConsoleWrite(std::string(80, '.'));
  ASSERT_EQ(CursorColumn(), 81);
  Script("\"ab\"\nEnter\n");
  EXPECT_EQ(ReadLine(), "ab");
  // Ending with Esc gives an empty text: neither the "ab" just typed nor the "x" held before comes
  // back.
  Script("\"ab\"\nEsc\n");
  std::string text = "x";
  ReadLine(text);
  EXPECT_EQ(text, "");
}

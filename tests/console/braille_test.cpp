// SPDX-License-Identifier: GPL-3.0-or-later
// The Braille chord keyboard: chords from key-downs and key-ups, the cell
// table, mode 2's signs, the mode keys and their tones.
#include "console_fixture.h"

#include "console/braille.h"

namespace {

using Braille = ConsoleTest;

struct ToneHeard {
  int hz;
  int ms;
  bool operator==(const ToneHeard&) const = default;
};

std::vector<ToneHeard> TonesHeard() {
  std::vector<ToneHeard> out;
  for (const auto& t : plat::headless::Tones())
    out.push_back({t.hz, static_cast<int>(t.stop - t.start + 0.5)});
  return out;
}

TEST_F(Braille, ChordsGiveTheirCells) {
  struct Case {
    int mode;
    const char* script;
    std::vector<int> codes;
  };
  const std::vector<int> digits63(63, '1');
  const Case cases[] = {
      // Mode 1: F and D together are dots 1 and 2, "b", whatever the order
      // of release and also when both come up at once.
      {1, "F+D", {'b'}},
      {1, "down F\ndown D\nup F\nup D", {'b'}},
      {1, "down D\ndown F\nup F+D", {'b'}},
      // One by one: nothing until the last key is up, then once.
      {1, "down F\ndown D\ndown S\nup S\nup D\nEnter\nup F", {13, 'l'}},
      {1, "F+D+S+J+K+L", {0xE9}},
      {1, "S+J+K", {0xE3}},
      {1, "F+D+S+J+L", {0xE7}},
      // A letter key that is no dot is an empty cell: a space.
      {1, "A", {' '}},
      {1, "Space", {' '}},
      // The space bar with a cell gives its control code.
      {1, "Space+F", {1}},
      {1, "Space+F+S+K+L", {26}},
      // Each typed letter is its own key alone: the letters' own characters
      // are dropped, other characters still come through.
      {1, "\"fd\"", {'a', ','}},
      {1, "\"12\"\nEnter\nF1", {'1', '2', 13, 0, 59}},
      // Ctrl takes the letter keys back; a key pressed with Ctrl or Alt
      // types no empty cell when it comes up after them.
      {1, "Ctrl+F", {6}},
      {1, "down Ctrl\ndown F\nup Ctrl\nup F", {6}},
      {1, "down Alt\ndown F\nup Alt\nup F", {}},
      // Auto-repeat while a chord is held neither breaks nor repeats it.
      {1, "down F\nrepeat F 5\ndown D\nrepeat D 3\nrepeat F 2\nup F+D", {'b'}},
      {1, "down Space\nrepeat Space 4\nup Space", {' '}},
      // Mode 2: the number sign makes a to j digits, an apostrophe a full
      // stop, until a tilde.
      {2, "S+J+K+L\nF\nF+D\nS\nK\nF", {'1', '2', '.', '~', 'a'}},
      {2, "S+J+K+L\nD+J+K\nD+J", {'0', '9'}},
      // One capital sign: the next letter; two: every letter until a chord
      // with the space bar.
      {2, "J+L\nF\nF+D", {'A', 'b'}},
      {2, "J+L\nJ+L\nF\nF+D\nSpace\nF", {'A', 'B', ' ', 'a'}},
      {2, "J+L\nJ+L\nF\nSpace+F+D\nF", {'A', 2, 'a'}},
      // Accented letters keep their case.
      {2, "J+L\nF+D+S+J+K+L", {0xE9}},
      // A Ctrl key-up clears the signs; so does the key-up of a key outside
      // the Braille keyboard.
      {2, "J+L\nCtrl\nF", {'a'}},
      {2, "S+J+K+L\nCtrl\nF", {'a'}},
      {2, "S+J+K+L\n\"5\"\nF", {'5', 'a'}},
      {2, "J+L\nJ+L\nEsc\nF", {27, 'a'}},
      // Mode 1 knows no signs.
      {1, "S+J+K+L\nJ+L\nF", {'#', '{', 'a'}},
      // Mode 0: the letter keys type.
      {0, "F+D", {'f', 'd'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ": " + c.script);
    WriteSettings("[BRAILLE]\nMODO=" + std::to_string(c.mode) + "\n");
    plat::headless::Reset();
    ConsoleStartup();
    Script(std::string(c.script) + "\n");
    EXPECT_EQ(AllCodes(), c.codes);
  }
}

// The 26 letters as Braille writes them (dots 1..6), typed on the keys that
// stand for the dots: a wrong cell anywhere in the table types another letter.
TEST_F(Braille, EveryLetterFromItsDots) {
  const char* dots[26] = {"1",    "12",   "14",    "145",  "15",   "124",  "1245", "125",  "24",
                          "245",  "13",   "123",  "134",   "1345", "135",  "1234", "12345", "1235",
                          "234",  "2345", "136",  "1236",  "2456", "1346", "13456", "1356"};
  const char keys[] = "FDSJKL";
  std::string script;
  std::vector<int> want;
  for (int i = 0; i < 26; ++i) {
    std::string chord;
    for (const char* d = dots[i]; *d; ++d) chord += std::string(chord.empty() ? "" : "+") + keys[*d - '1'];
    script += chord + "\n";
    want.push_back('a' + i);
  }
  WriteSettings("[BRAILLE]\nMODO=1\n");
  plat::headless::Reset();
  ConsoleStartup();
  Script(script);
  EXPECT_EQ(AllCodes(), want);
}

TEST_F(Braille, AChordFindingTheQueueFullIsLost) {
  WriteSettings("[BRAILLE]\nMODO=1\n");
  Script("\"" + std::string(63, '1') + "\"\nF+D\nF\n");
  std::vector<int> want(63, '1');
  want.push_back('b');
  EXPECT_EQ(AllCodes(), want);
}

TEST_F(Braille, ModeTones) {
  struct Case {
    const char* setting;
    const char* keys;
    int mode;  // afterwards
    std::vector<ToneHeard> tones;
  };
  const Case cases[] = {
      {"0", "", 0, {}},
      {"1", "", 1, {{800, 200}, {1600, 200}}},
      {"2", "", 2, {{800, 200}, {400, 200}}},
      {"3", "", 1, {{800, 200}, {1600, 200}}},
      // Ctrl+Alt+F11 steps on, from 2 back to 1; Ctrl+Alt+F12 switches off,
      // silently when already off.
      {"0", "Ctrl+Alt+F12", 0, {}},
      {"0", "Ctrl+Alt+F11", 1, {{800, 200}, {1600, 200}}},
      {"1", "Ctrl+Alt+F11", 2, {{800, 200}, {1600, 200}, {800, 200}, {400, 200}}},
      {"2", "Ctrl+Alt+F11", 1, {{800, 200}, {400, 200}, {800, 200}, {1600, 200}}},
      {"1", "Ctrl+Alt+F12", 0, {{800, 200}, {1600, 200}, {100, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.keys);
    WriteSettings(std::string("[BRAILLE]\nMODO=") + c.setting + "\n");
    plat::headless::Reset();
    ConsoleStartup();
    Script(std::string(c.keys) + "\n");
    // The mode keys queue no code.
    EXPECT_EQ(AllCodes(), std::vector<int>{});
    EXPECT_EQ(braille::State.BrailleMode, c.mode);
    EXPECT_EQ(TonesHeard(), c.tones);
  }
}

TEST_F(Braille, SwitchedOffInTheMiddleOfAChord) {
  // The chord under way is forgotten and the letters type again.
  WriteSettings("[BRAILLE]\nMODO=1\n");
  Script("down F\nCtrl+Alt+F12\nup F\n\"d\"\nCtrl+Alt+F11\nF+D\n");
  EXPECT_EQ(AllCodes(), (std::vector<int>{'d', 'b'}));
}

}  // namespace

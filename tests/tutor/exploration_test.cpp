// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard exploration, run in process on the headless backend: what it
// writes, what it says, and when.
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "speech/speech_fixture.h"
#include "tutor/exploration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the keyboard exploration against scripted keys and compares the text left on the screen
// with the words kept in the speech log. A test hands its key lines to Explore, which appends Esc,
// lets KeyboardExploration run to its end, checks the fixed opening and closing, and returns only
// what came between them. Tests about timing or window events then read the headless event list of
// the same run. Screen, speech log, key state and clock are global, so a second run inside one
// test has to reset the backend and start the console again first.
const char* const CatalogKeys[] = {
    "KVTECLE",  "KVFIMTEC", "KVTECBS",  "KVTECTAB", "KVTECENT", "KVTECESC", "KVTECBCO",
    "KVTECF10", "KVTECINS", "KVTECDEL", "KVTECHOM", "KVTECEND", "KVTECPGU", "KVTECPGD",
    "KVTECCIM", "KVTECBAI", "KVTECESQ", "KVTECDIR", "KVTECAGU", "KVTECAPO", "KVSHIFT",
    "KVCONTRL", "KVNUM",    "KVNONUM",  "KVCAPS",   "KVNOCAPS", "KVALT",    "KVCTLALT",
    "KVBLWIN",  "KVBRWIN",  "KVBRAPPL", "KVBPAUSE", "KVBSLOCK", "KVBPRSCR", "KVFIMTST",
};

// Reads the row cell by cell and cuts the blanks at its end, so a blank the exploration writes
// last on a row cannot be seen by a test. A row of blanks only gives "".
std::string Row(int row) {
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// The part of one run that depends on the keys. When the run fails early, said stays empty and
// returned stays false.
struct Explored {
  std::vector<std::string> lines;  // UTF-8, between the opening and the closing line
  std::vector<std::string> said;   // between the opening and "<escape>"
  bool returned = false;
};

class ExplorationTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    // Every message has a recording, so each is heard as one named word.
    for (const char* key : CatalogKeys) WriteFile(std::string("palavras/") + key + ".wav", ToneWave(200));
    // Explore expects the opening on row 1 and at log entry 0, so screen and log must both be
    // empty before a run.
    ClearScreen();
    SpeechLog().clear();
  }

  // Runs the exploration on these keys and then Esc.
  Explored Explore(const std::string& keys) {
    // Esc is what ends the exploration, so it is appended to each script. The keys passed in must
    // end with a line end: "F1" without one would become the single line "F1Esc".
    Script(keys + "Esc\n");
    Explored r;
    // If the exploration ends the program instead of coming back, the line after the call is not
    // reached: returned stays false and the code appears in the failure message.
    int code = ExitCodeOf([&] {
      KeyboardExploration();
      r.returned = true;
    });
    EXPECT_TRUE(r.returned) << "ended with exit code " << code;
    // Rows 1 and 2 hold the opening, row 3 is blank.
    EXPECT_EQ(Row(1), "Aperte as teclas e eu falarei.");
    // Row gives bytes of the screen's code page, so an accented literal goes through W before it
    // is compared. The rows collected below go the other way, to UTF-8.
    EXPECT_EQ(Row(2), W("O teste será terminado quando você apertar ESCAPE"));
    EXPECT_EQ(Row(3), "");
    // The closing line only stops the loop and is not stored. Without it the loop runs to the last
    // screen row and the extra rows fail the caller's comparison.
    for (int row = 4; row <= ScreenRows && Row(row) != W("O teste está encerrado."); ++row)
      r.lines.push_back(cp1252::ToUtf8(Row(row)));
    // Blank groups the voice gets after a number make no sound.
    std::vector<std::string> log;
    // Drops "group " followed by nothing but blanks; a group with any other character after
    // position 6 stays in the log.
    for (const std::string& e : Log())
      if (!(e.rfind("group ", 0) == 0 && e.find_first_not_of(' ', 6) == std::string::npos)) log.push_back(e);
    // ASSERT cannot be used in a function that returns a value, so the size is tested again below
    // to keep the indexes inside the log.
    EXPECT_GE(log.size(), 4u);
    if (log.size() >= 4) {
      EXPECT_EQ(log[0], "word KVTECLE");
      EXPECT_EQ(log[1], "word KVFIMTEC");
      EXPECT_EQ(log[log.size() - 2], "word KVTECESC");
      EXPECT_EQ(log.back(), "word KVFIMTST");
      // Cuts the two opening and the two closing entries. For F1 the log holds six entries, and
      // "char 102" and "char 49" remain; a log of exactly four gives an empty list.
      r.said.assign(log.begin() + 2, log.end() - 2);
    }
    return r;
  }

  // The event looked for is itself element 0, so what follows it starts at element 1. The list is
  // empty if it never happened.
  static std::vector<std::string> EventsAfter(const std::string& first) {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& e : plat::headless::Events()) {
      on = on || e.what == first;
      if (on) out.push_back(e.what);
    }
    return out;
  }
  // Time of the first event with exactly this text. Zero is a valid time, so absence is -1 and
  // callers check for >= 0.
  static long long TimeOf(const std::string& what) {
    for (const auto& e : plat::headless::Events())
      if (e.what == what) return static_cast<long long>(e.ms);
    return -1;
  }
};

TEST_F(ExplorationTest, KeysAreWrittenAndNamed) {
  struct Case {
    const char* name;
    const char* keys;  // Esc is added
    std::vector<std::string> lines;
    std::vector<std::string> said;
  };
  // Characters are logged by code: F1 is "f1", thus 102 and 49. Each entry of lines is one screen
  // row; in the last case the first row has 79 characters, and the blank after <page up> falls in
  // column 80, where Row trims it. The F8 and Ctrl+F8 cases rely on the clock the backend starts
  // with, nine o'clock on Monday, 15 January 2024.
  const std::vector<Case> cases = {
      {"Shift pressed and let go", "down Shift\nwait 200\nup Shift\n", {"<shift><escape>"}, {"word KVSHIFT"}},
      {"a tap shorter than the poll is not announced", "Shift\n", {"<escape>"}, {}},
      {"Shift held over a letter: the capital, then <shift> while still held",
       "down Shift\nA\nup Shift\n", {"A <shift><escape>"}, {"char 65", "word KVSHIFT"}},
      {"Shift let go right after the letter: the letter only",
       "down Shift\nwait 20\nA\nwait 20\nup Shift\n", {"A <escape>"}, {"char 65"}},
      {"Caps Lock on and off", "CapsLock\nA\nCapsLock\nA\n",
       {"<caps lock>A <sem caps lock>a <escape>"}, {"word KVCAPS", "char 65", "word KVNOCAPS", "char 97"}},
      {"Num Lock on and off", "NumLock\nNumLock\n", {"<num.lock><sem num.lock><escape>"},
       {"word KVNUM", "word KVNONUM"}},
      {"a Windows key", "down LWin\nwait 300\nup LWin\n", {"<iniciar><escape>"}, {"word KVBLWIN"}},
      {"F1", "F1\n", {"f1 <escape>"}, {"char 102", "char 49"}},
      {"F9", "F9\n", {"f9 <escape>"}, {"char 102", "char 57"}},
      {"F10", "F10\n", {"f10 <escape>"}, {"word KVTECF10"}},
      {"F11: f spelled, 11 said as a number", "F11\n", {"f11 <escape>"}, {"char 102", "number _onze"}},
      {"F8 says the time and writes nothing", "F8\n", {"<escape>"},
       {"number _nove", "word _horas"}},
      {"Ctrl+F8 says the date and writes nothing", "Ctrl+F8\n", {"<escape>"},
       {"word _Segunda", "number _quinze", "word _de", "word _Janeiro", "word _de", "number _dois",
        "number _mil", "word _e", "number _vinte", "number _e", "number _quatro"}},
      {"Enter ends the line without a blank", "Enter\n\"a\"\n", {"<enter>", "a <escape>"},
       {"word KVTECENT", "char 97"}},
      {"223 is dropped without a blank", "\"ß\"\n", {"<escape>"}, {}},
      {"222 beeps and writes only the blank", "\"Þ\"\n", {" <escape>"}, {"beep"}},
      {"Alt+Q then a letter: the letter", "Alt+Q\n\"a\"\n", {"a <escape>"}, {"char 97"}},
      {"Alt+W and Alt+E likewise", "Alt+W\n\"b\"\nAlt+E\n\"c\"\n", {"b c <escape>"}, {"char 98", "char 99"}},
      {"other Alt combinations only leave a blank", "Alt+X\nAlt+F4\n", {" f4 <escape>"},
       {"char 102", "char 52"}},
      {"Ctrl+Break reaches the exploration as a key", "Ctrl+Break\n", {"<escape>"}, {}},
      {"a control code only leaves a blank", "Ctrl+A\n", {" <escape>"}, {}},
      {"named keys", "Tab\nBackspace\nSpace\n\"'\"\n\"´\"\nHome\nEnd\nPgUp\nPgDn\nUp\nDown\nLeft\nRight\nInsert\nDelete\n",
       {"<tab> <backspace> <barra de espaços> <apóstrofo> <agudo> <home> <end> <page up>",
        "<page down> <cima> <baixo> <esquerda> <direita> <ins> <del> <escape>"},
       {"word KVTECTAB", "word KVTECBS", "word KVTECBCO", "word KVTECAPO", "word KVTECAGU", "word KVTECHOM",
        "word KVTECEND", "word KVTECPGU", "word KVTECPGD", "word KVTECCIM", "word KVTECBAI", "word KVTECESQ",
        "word KVTECDIR", "word KVTECINS", "word KVTECDEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not once per case, so the state is rebuilt here. The
    // speech log is cleared last, so that Explore finds the opening at entry 0.
    plat::headless::Reset();
    ConsoleStartup();
    StopWave();
    ClearScreen();
    SpeechLog().clear();
    Explored r = Explore(c.keys);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.said, c.said);
  }
}

TEST_F(ExplorationTest, DateAndTimeAreSaid) {
  // Year, month, day, weekday, then the time: 5 March 2024 is a Tuesday, 2 when Sunday is 0. The
  // hour 14 and the day 5 are the values looked for below.
  plat::headless::SetClockStart(plat::LocalTime{2024, 3, 5, 2, 14, 30, 0, 0});
  Explored r = Explore("F8\nCtrl+F8\n\"x\"\n");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"x <escape>"}));
  // The hour, then the day of the month: both come from recorded words.
  ASSERT_GE(r.said.size(), 3u);
  EXPECT_EQ(r.said.front(), "number _quatorz");
  EXPECT_NE(std::find(r.said.begin(), r.said.end(), "number _cinco"), r.said.end());
  // 120 is 'x': after two keys that speak but write nothing, an ordinary letter is still written
  // and said.
  EXPECT_EQ(r.said.back(), "char 120");
}

TEST_F(ExplorationTest, TheLocksFoundAtTheStartAreNotAnnounced) {
  plat::headless::SetToggle(plat::VkCapital, true);
  plat::headless::SetToggle(plat::VkNumLock, true);
  // The long wait spans several polls with both locks on, and nothing may be announced in them.
  // The A comes out as a capital because Caps Lock is on, and the first press of each lock then
  // turns it off, hence the "sem" names.
  Explored r = Explore("wait 1000\nA\nCapsLock\nNumLock\n");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"A <sem caps lock><sem num.lock><escape>"}));
  // Num Lock is said before Caps Lock when both changed at one poll.
  plat::headless::Reset();
  ConsoleStartup();
  StopWave();
  ClearScreen();
  SpeechLog().clear();
  // With "wait 0" both presses fall at the same moment, so one poll sees both changes. They are
  // written in the reverse of the order pressed, which shows that the exploration's own order
  // decides.
  r = Explore("CapsLock\nwait 0\nNumLock\n");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"<num.lock><caps lock><escape>"}));
}

TEST_F(ExplorationTest, TheTenHeldKeysInTableOrder) {
  // All pressed at one moment (last of the table first), let go one by one:
  // each is announced in the table's order, and the window is minimised and
  // shown again after each Windows key.
  std::string keys = "down PrintScreen\n";
  for (const char* k : {"ScrollLock", "Pause", "Apps", "RWin", "LWin", "Alt", "Ctrl", "RAlt", "Shift"})
    keys += std::string("wait 0\ndown ") + k + "\n";
  for (const char* k : {"Shift", "RAlt", "Ctrl", "Alt", "LWin", "RWin", "Apps", "Pause", "ScrollLock", "PrintScreen"})
    keys += std::string("up ") + k + "\n";
  Explored r = Explore(keys);
  // The first nine characters of <scroll lock> fill columns 72 to 80, and the rest of the name
  // goes on in the next row.
  EXPECT_EQ(r.lines, (std::vector<std::string>{
                         "<shift><control alt><control><alt><iniciar><iniciar><aplicações><pause><scroll l",
                         "ock><print screen><escape>"}));
  EXPECT_EQ(r.said, (std::vector<std::string>{"word KVSHIFT", "word KVCTLALT", "word KVCONTRL", "word KVALT",
                                              "word KVBLWIN", "word KVBRWIN", "word KVBRAPPL", "word KVBPAUSE",
                                              "word KVBSLOCK", "word KVBPRSCR"}));
  // Each comparison adds 0 or 1. Only LWin and RWin touch the window, so ten keys give two of each
  // event.
  int minimized = 0, restored = 0;
  for (const auto& e : plat::headless::Events()) {
    minimized += e.what == "window minimized";
    restored += e.what == "window restored";
  }
  EXPECT_EQ(minimized, 2);
  EXPECT_EQ(restored, 2);
  // The restore comes after the Windows key's name has been said.
  std::vector<std::string> after = EventsAfter("key up LWin");
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(after[1].rfind("wave queued", 0), 0u) << after[1];
  EXPECT_EQ(after[2], "wave done");
  EXPECT_EQ(after[3], "window minimized");
  EXPECT_EQ(after[4], "window restored");
}

TEST_F(ExplorationTest, PollsEvery100msAndWatchesAHeldKeyEvery50ms) {
  Explored r = Explore("wait 2000\nCapsLock\nwait 400\ndown Shift\nwait 1000\nup Shift\n");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"<caps lock><shift><escape>"}));
  const long long caps = TimeOf("key down CapsLock"), shift = TimeOf("key up Shift");
  ASSERT_GE(caps, 0);
  ASSERT_GE(shift, 0);
  // The first sound after each is its name.
  long long capsSaid = -1, shiftSaid = -1;
  for (const auto& e : plat::headless::Events()) {
    // Keeps the first wave queued at or after each key event. If there is none the value stays -1
    // and the checks below fail.
    if (e.what.rfind("wave queued", 0) != 0) continue;
    if (capsSaid < 0 && static_cast<long long>(e.ms) >= caps) capsSaid = static_cast<long long>(e.ms);
    if (shiftSaid < 0 && static_cast<long long>(e.ms) >= shift) shiftSaid = static_cast<long long>(e.ms);
  }
  EXPECT_GT(capsSaid, caps);
  // A key pressed just after one poll waits for the next, so 100 ms is the longest delay. For
  // Shift the release counts, and the held key is watched every 50 ms.
  EXPECT_LE(capsSaid, caps + 100);
  EXPECT_GT(shiftSaid, shift);
  EXPECT_LE(shiftSaid, shift + 50);
}

TEST_F(ExplorationTest, EscapeAndTheClosingLines) {
  // Read before and after the run, since the exploration must leave this flag as it found it.
  // While it runs, Ctrl+Break is just another key, as the table of cases above shows.
  EXPECT_TRUE(keyboard::State.SystemKeysToWindows);
  Explored r = Explore("\"a\"\n");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"a <escape>"}));
  // The keys fill only row 4, so the closing stands on row 5 and two line ends put the cursor on
  // row 7.
  EXPECT_EQ(Row(5), W("O teste está encerrado."));
  // Two line ends after the closing line; nothing after it on its row.
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorColumn(), 1);
  // The opening and the closing stand on background 4, the keys on 0.
  EXPECT_EQ(ScreenAttributeAt(1, 1) >> 4, 4);
  EXPECT_EQ(ScreenAttributeAt(1, 2) >> 4, 4);
  EXPECT_EQ(ScreenAttributeAt(1, 4) >> 4, 0);
  EXPECT_EQ(ScreenAttributeAt(1, 5) >> 4, 4);
  // Shifting by 4 drops the foreground, held in the low four bits. Text written after the
  // exploration must not inherit background 4.
  EXPECT_EQ(screen::State.CurrentAttribute >> 4, 0);
  // System keys are the desktop's again: Ctrl+Break ends the program.
  EXPECT_TRUE(keyboard::State.SystemKeysToWindows);
  Script("Ctrl+Break\n");
  EXPECT_EQ(ExitCodeOf([] { ReadKeyCode(); }), 255);
}

TEST_F(ExplorationTest, ReadExtendedKeyPairs) {
  struct Case {
    const char* keys;
    uint8_t code, extended;
  };
  // A plain character comes with extended 32; a key without a character gives code 0 and its scan
  // code, such as 59 for F1. After Alt+Q or Alt+E the code is taken from the next key while
  // extended stays that of the Alt key (16, 18), so Alt+E then F1 gives 0 and 18, not 59. "ß", F8
  // and Ctrl+F8 yield no pair of their own: the call goes on to the following key.
  const Case cases[] = {
      {"\"a\"\n", 'a', 32},   {"F1\n", 0, 59},         {"Home\n", 0, 71},
      {"Alt+Q\n\"z\"\n", 'z', 16}, {"Alt+E\nF1\n", 0, 18}, {"\"ß\"\n\"b\"\n", 'b', 32},
      {"F8\nEnter\n", 13, 32}, {"Ctrl+F8\nUp\n", 0, 72},
  };
  keyboard::State.SystemKeysToWindows = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Script(c.keys);
    // No case expects a 1, so an output the call left unwritten shows up as a mismatch.
    uint8_t code = 1, extended = 1;
    ReadExtendedKey(code, extended);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(extended, c.extended);
    // Whatever this case left unread must not become the first key of the next one.
    DiscardKeys();
  }
  // The flag is global and EscapeAndTheClosingLines expects it set on entry. EXPECT does not leave
  // the test, so this line is reached even after a mismatch.
  keyboard::State.SystemKeysToWindows = true;
}

}  // namespace

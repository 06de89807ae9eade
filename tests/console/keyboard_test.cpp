// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes from keyboard messages, the 64-code queue, line input and the
// ways the console ends the program.
#include "console_fixture.h"

namespace {

using Keyboard = ConsoleTest;

TEST_F(Keyboard, KeysGiveTheirCodes) {
  struct Case {
    const char* script;
    bool systemKeys;  // SystemKeysToWindows
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"F1", true, {0, 59}},
      {"Ctrl+F1", true, {0, 94}},
      {"Shift+F1", true, {0, 59}},
      {"F11", true, {0, 69}},
      {"F12", true, {0, 70}},
      {"Ctrl+F12", true, {0, 105}},
      {"Insert", true, {0, 82}},
      {"Shift+Insert", true, {0, 254}},
      {"Ctrl+Insert", true, {0, 255}},
      {"Ctrl+Shift+Insert", true, {0, 255}},
      {"Delete", true, {0, 83}},
      {"Ctrl+Delete", true, {0, 83}},
      {"Home", true, {0, 71}},
      {"Ctrl+End", true, {0, 117}},
      {"PgUp", true, {0, 73}},
      {"Ctrl+PgUp", true, {0, 132}},
      {"Ctrl+PgDn", true, {0, 118}},
      {"Up", true, {0, 72}},
      {"Ctrl+Up", true, {0, 113}},
      {"Ctrl+Down", true, {0, 114}},
      {"Shift+Left", true, {0, 75}},
      {"Ctrl+Right", true, {0, 116}},
      {"Enter", true, {13}},
      {"Ctrl+Enter", true, {10}},
      {"Backspace", true, {8}},
      {"Ctrl+Backspace", true, {127}},
      {"Esc", true, {27}},
      {"Tab", true, {9}},
      {"\"aZ1\"", true, {'a', 'Z', '1'}},
      {"\"ç\"", true, {0xE7}},
      // Alt with a letter or digit reaches the handler only with the system
      // keys kept from Windows; Alt+Left and Alt+Right always do.
      {"Alt+Q", false, {0, 16}},
      {"Alt+0", false, {0, 129}},
      {"Alt+1", false, {0, 120}},
      {"Alt+9", false, {0, 128}},
      {"Alt+M", false, {0, 50}},
      {"Alt+Q", true, {}},
      {"Alt+Left", true, {0, 75}},
      {"Alt+Right", true, {0, 77}},
      {"F10", true, {}},
      {"F10", false, {0, 68}},
      {"Alt+F4", false, {0, 62}},
      {"Break", false, {}},
      // AltGr is Ctrl with Alt: a key-down even with the system keys on.
      {"AltGr+Q", true, {0, 16, '/'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.systemKeys ? " (system keys on)" : " (off)"));
    plat::headless::Reset();
    ConsoleStartup();
    keyboard::State.SystemKeysToWindows = c.systemKeys;
    Script(std::string(c.script) + "\n");
    EXPECT_EQ(AllCodes(), c.codes);
  }
}

TEST_F(Keyboard, TwoCodeKeysNeedTwoFreePlaces) {
  // 63 codes queued: F1 and Alt+Q are dropped whole, a character is still
  // queued as the 64th, and after that nothing fits.
  keyboard::State.SystemKeysToWindows = false;
  Script("\"" + std::string(63, 'a') + "\"\nF1\nAlt+Q\n\"b\"\n\"c\"\nEnter\n");
  std::vector<int> want(63, 'a');
  want.push_back('b');
  EXPECT_EQ(AllCodes(), want);
}

TEST_F(Keyboard, ReadKeyCodeTakesCodesInOrder) {
  Script("F1\n\"x\"\n");
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 59);
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_EQ(QueuedKeyCount(), 0);
}

TEST_F(Keyboard, WaitingForAKeyThatNeverComesEnds) {
  EXPECT_EQ(ExitCodeOf([] { ReadKeyCode(); }), plat::headless::ExitStalled);
}

TEST_F(Keyboard, CaretOnlyWhileReadingWithFocus) {
  EnsureConsoleWindow();
  plat::headless::SetFocus(true);
  PumpMessages();
  ASSERT_TRUE(window::State.Focused);
  MoveCursor(5, 3);
  // A queued key is taken at once: no caret.
  Script("\"a\"\nwait 100\n\"b\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_FALSE(plat::headless::Caret().visible);
  bool sawCaret = false;
  for (const auto& e : plat::headless::Events()) sawCaret |= e.what.find("caret") != std::string::npos;
  EXPECT_FALSE(sawCaret);
  // Waiting for 'b' shows it under the cursor, then hides it.
  EXPECT_EQ(ReadKeyCode(), 'b');
  EXPECT_FALSE(plat::headless::Caret().visible);
  bool shown = false;
  for (const auto& e : plat::headless::Events())
    if (e.what.find("caret") != std::string::npos && e.what.find("show") != std::string::npos) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(Keyboard, InputLine) {
  struct Case {
    const char* name;
    std::string script;
    std::string line;  // without CR LF
    std::string row1;
  };
  const Case cases[] = {
      {"plain", "\"abc\"\nEnter\n", "abc", "abc"},
      {"backspace at the start does nothing", "Backspace\n\"a\"\nEnter\n", "a", "a"},
      {"backspace removes", "\"abc\"\nBackspace\n\"d\"\nEnter\n", "abd", "abd"},
      {"the 0 of F1 is dropped, its 59 is ';'", "F1\nEnter\n", ";", ";"},
      {"control codes are not stored", "Tab\nEsc\n\"x\"\nEnter\n", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::headless::Reset();
    ConsoleStartup();
    ClearScreen();
    Script(c.script);
    char buffer[128];
    int n = ReadInputLine(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), c.line + "\r\n");
    EXPECT_EQ(ScreenRowText(1), c.row1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 1);
  }
}

TEST_F(Keyboard, InputLineHoldsAtMost126) {
  ClearScreen();
  // One key at a time: the queue itself holds only 64 codes.
  std::string keys;
  for (int i = 0; i < 130; ++i) keys += "x\n";
  Script(keys + "Enter\n");
  char buffer[128];
  int n = ReadInputLine(buffer, sizeof buffer);
  EXPECT_EQ(n, 128);
  EXPECT_EQ(std::string(buffer, n), std::string(126, 'x') + "\r\n");
  // Only what was stored was echoed.
  EXPECT_EQ(ScreenRowText(1), std::string(80, 'x'));
  EXPECT_EQ(ScreenRowText(2), std::string(46, 'x'));
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(Keyboard, BreakEndsWith255UnlessTheSystemKeysAreKept) {
  Script("Break\n");
  EXPECT_EQ(ExitCodeOf([] { ReadKeyCode(); }), 255);
  // The exit procedure marked the window.
  EXPECT_EQ(plat::GetWindowTitle(window::State.ConsoleWindow), "Programa terminado");
  EXPECT_FALSE(keyboard::State.SystemKeysToWindows);
}

TEST_F(Keyboard, AltF4ClosesWithZeroAndDropsTheQueue) {
  Script("\"abc\"\nAlt+F4\n");
  EnsureConsoleWindow();
  EXPECT_EQ(ExitCodeOf([] {
              while (!plat::headless::ScriptDone()) {
                plat::WaitMessage();
                PumpMessages();
              }
            }),
            0);
  EXPECT_FALSE(window::State.Created);
  EXPECT_EQ(QueuedKeyCount(), 0);
  EXPECT_FALSE(plat::IsWindow(window::State.ConsoleWindow));
}

TEST_F(Keyboard, CloseConsoleEndsWithTheCodeSet) {
  EnsureConsoleWindow();
  EXPECT_EQ(ExitCodeOf([] { CloseConsole(); }), 0);
  EXPECT_FALSE(window::State.Created);
  ConsoleStartup();
  EnsureConsoleWindow();
  keyboard::State.ExitCode = 7;
  EXPECT_EQ(ExitCodeOf([] { CloseConsole(); }), 7);
}

TEST_F(Keyboard, QuitMessageEndsWith255) {
  EnsureConsoleWindow();
  plat::PostQuitMessage(0);
  EXPECT_EQ(ExitCodeOf([] { PumpMessages(); }), 255);
}

TEST_F(Keyboard, DestroyedWindowReleasesTheScreenAndQuits) {
  ConsoleWrite("abc");
  plat::DestroyWindow(window::State.ConsoleWindow);
  EXPECT_FALSE(window::State.Created);
  EXPECT_EQ(ScreenCharsData(), nullptr);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(ExitCodeOf([] { PumpMessages(); }), 255);
}

}  // namespace

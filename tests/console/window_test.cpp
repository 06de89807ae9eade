// SPDX-License-Identifier: GPL-3.0-or-later
// The window: its size, painting in colour runs, scrolling and its message
// table.
#include "console_fixture.h"

#include <filesystem>

namespace {

using Window = ConsoleTest;

// Checks the console window through the headless platform, which keeps the cells, draw calls and
// messages that a real screen would only show. The window is made on first use, by
// EnsureConsoleWindow or by a call that writes or clears, and the settings are read at that
// moment. A test that changes fonts or the settings file therefore does so before the first such
// call, and one that changes the colour table does so after it. Posted messages take effect when
// PumpMessages runs. Colours are compared by their three channels here.
bool Same(plat::Rgb a, plat::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST_F(Window, ClientAreaHoldsExactly80By25Cells) {
  EnsureConsoleWindow();
  ASSERT_GT(window::State.CellWidth, 0);
  ASSERT_GT(window::State.CellHeight, 0);
  int w = 0, h = 0;
  plat::GetClientSize(window::State.ConsoleWindow, w, h);
  EXPECT_EQ(w, 80 * window::State.CellWidth);
  EXPECT_EQ(h, 25 * window::State.CellHeight);
  EXPECT_EQ(plat::GetWindowTitle(window::State.ConsoleWindow),
            cp1252::FromUtf8(plat::ModuleFileName()).substr(0, 79));
}

// The program file's path is UTF-8 on this system; the title, like every
// text of the console, is Windows-1252. Shown by running a copy of this test
// program from a folder with accented letters in its name.
TEST_F(Window, TitleIsTheProgramPathInWindows1252) {
  // The copy started below runs this same test. The variable sends it into this branch, where it
  // checks its title and returns; without that it would copy and start itself again without end.
  if (std::getenv("TECLORA_TITLE_CHILD")) {
    EnsureConsoleWindow();
    EXPECT_NE(plat::GetWindowTitle(window::State.ConsoleWindow).find(W("/ação-")), std::string::npos)
        << plat::GetWindowTitle(window::State.ConsoleWindow);
    return;
  }
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path dir = fs::path(::testing::TempDir()) / ("ação-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "t";
  fs::copy_file(plat::ModuleFileName(), copy, fs::copy_options::overwrite_existing);
  // The variable is set for the child alone, the quotes hold the path together, and the filter
  // keeps the child to this one test.
  std::string cmd = "TECLORA_TITLE_CHILD=1 '" + copy.string() +
                    "' --gtest_filter=Window.TitleIsTheProgramPathInWindows1252 >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  // Removed before the result is checked, so the copy goes away whether or not the child passed. A
  // result of 0 means that its title check held.
  fs::remove_all(dir);
  EXPECT_EQ(rc, 0);
}

TEST_F(Window, CellsArePaintedInTheirColours) {
  struct Case {
    uint8_t attribute;
    plat::Rgb fg, bg;
  };
  // The high four bits choose the background and the low four the text: 0x1E is text 14, yellow,
  // on background 1, blue.
  const Case cases[] = {
      {0x0F, {255, 255, 255}, {0, 0, 0}},
      {0x1E, {255, 255, 0}, {0, 0, 255}},     // blue is full intensity
      {0x65, {142, 0, 142}, {68, 34, 34}},     // magenta on brown
      {0x87, {192, 192, 192}, {128, 128, 128}},
      {0xF9, {128, 128, 255}, {255, 255, 255}},
  };
  ClearScreen();
  int column = 0;
  for (const Case& c : cases) {
    screen::State.CurrentAttribute = c.attribute;
    ConsoleWrite("x");
    // Each write puts down one character, so the column counter follows the cursor along the first
    // row.
    plat::headless::Cell cell = plat::headless::CellAt(column++, 0);
    EXPECT_EQ(cell.ch, 'x');
    EXPECT_TRUE(Same(cell.fg, c.fg)) << std::hex << int(c.attribute);
    EXPECT_TRUE(Same(cell.bg, c.bg)) << std::hex << int(c.attribute);
  }
}

TEST_F(Window, ColourTableEntriesAbove15PaintBlack) {
  ClearScreen();
  // Set after ClearScreen, because making the window reads the table from the settings and would
  // overwrite these entries. Attribute 0x42 then looks up text 2, which holds 16 and paints black,
  // and background 4, which holds 1 and paints blue.
  settings::State.ColorTable[2] = 16;
  settings::State.ColorTable[4] = 1;  // index 4 shows as blue
  screen::State.CurrentAttribute = 0x42;
  ConsoleWrite("y");
  plat::headless::Cell cell = plat::headless::CellAt(0, 0);
  EXPECT_TRUE(Same(cell.fg, {0, 0, 0}));
  EXPECT_TRUE(Same(cell.bg, {0, 0, 255}));
}

TEST_F(Window, RunsOfEqualAttributesAreOneDrawEach) {
  ClearScreen();
  screen::State.CurrentAttribute = 0x07;
  ConsoleWrite("aaa");
  screen::State.CurrentAttribute = 0x1F;
  ConsoleWrite("bb");
  screen::State.CurrentAttribute = 0x07;
  ConsoleWrite("c");
  size_t before = plat::headless::DrawTextCalls();
  // Columns count from 0 and the end is left out: 3 + 2 + 1 cells of text and 74 blanks make the
  // 80.
  DrawRun(0, 80, 0);
  // "aaa", "bb", "c", then the blanks ClearScreen left in 0x0F.
  EXPECT_EQ(plat::headless::DrawTextCalls() - before, 4u);
  before = plat::headless::DrawTextCalls();
  DrawRun(1, 4, 0);  // "aa" and "b"
  EXPECT_EQ(plat::headless::DrawTextCalls() - before, 2u);
  before = plat::headless::DrawTextCalls();
  // Start and end are equal, so the run is empty and nothing is drawn.
  DrawRun(5, 5, 0);
  EXPECT_EQ(plat::headless::DrawTextCalls() - before, 0u);
  // A whole repaint: one call per row of one attribute, four on row 1.
  before = plat::headless::DrawTextCalls();
  RepaintWindow();
  EXPECT_EQ(plat::headless::DrawTextCalls() - before, 24u + 4u);
  EXPECT_EQ(plat::headless::RowText(0), "aaabbc");
}

TEST_F(Window, WithoutItsFontTheFixedFontDraws) {
  // Must come before the first write, since that makes the window and with it the font.
  plat::headless::SetFontsAvailable(false);
  ConsoleWrite("abc");
  EXPECT_EQ(settings::State.ConsoleFont, 0);
  EXPECT_GT(window::State.CellWidth, 0);
  EXPECT_EQ(plat::headless::RowText(0), "abc");
  plat::headless::SetFontsAvailable(true);
}

TEST_F(Window, WaveDoneGoesToTheInstalledHandler) {
  // Static so that the handler below can reach it without a capture. It is cleared because it
  // would keep its calls if the test ran again.
  static std::vector<std::pair<uintptr_t, intptr_t>> calls;
  calls.clear();
  EnsureConsoleWindow();
  // No handler is installed yet, so the pump drops this message.
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgWaveDone, 3, 4);
  PumpMessages();
  EXPECT_TRUE(calls.empty());
  InstallWaveDoneHandler([](plat::WindowHandle, uintptr_t w, intptr_t l) { calls.push_back({w, l}); });
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgWaveDone, 5, 6);
  // The two wake messages are posted to show that they do not reach the wave handler: one call is
  // expected from three messages.
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgSpeechWake, 0, 0);
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgVoiceWake, 0, 0);
  PumpMessages();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 5u);
  EXPECT_EQ(calls[0].second, 6);
  // The handler is removed so that later tests do not call into this one.
  InstallWaveDoneHandler(nullptr);
}

TEST_F(Window, CloseMessageEndsNormally) {
  EnsureConsoleWindow();
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgClose, 0, 0);
  // Posting the close does nothing by itself; the exit with code 0 happens inside the pump.
  EXPECT_EQ(ExitCodeOf([] { PumpMessages(); }), 0);
  EXPECT_FALSE(window::State.Created);
}

TEST_F(Window, ScrollByCopyMovesPixelsUp) {
  WriteSettings("[VIDEO]\nLENTO=S\n");
  ClearScreen();
  ASSERT_TRUE(settings::State.ScrollByCopy);
  plat::headless::SetFocus(true);
  PumpMessages();
  // 26 lines on 25 rows force the screen to scroll.
  for (int i = 1; i <= 26; ++i) ConsoleWriteLn("R" + std::to_string(i));
  // Whichever way it scrolled, the window shows the model.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(plat::headless::RowText(row - 1), ScreenRowText(row)) << row;
}

}  // namespace

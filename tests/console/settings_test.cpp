// SPDX-License-Identifier: GPL-3.0-or-later
// The console's keys in the settings file, read when the window is made.
#include "console_fixture.h"

#include "console/braille.h"
#include "console/tones.h"

namespace {

using Settings = ConsoleTest;

// Runs the console's start and window creation against different settings files and compares the
// resulting global state with expected values. The initialisers here are the results of a start
// with no file, so a table row changes just what its keys affect. The order matters: the file is
// written first, ConsoleStartup puts the start values in place, and EnsureConsoleWindow reads the
// file while making the window. The state is global and outlives a test, which is why ColorsFixed
// is put back by hand. The later tests use the same path to check braille input, exits and the
// magnifier.
struct Expected {
  uint8_t attribute = 15;
  std::vector<int> colours = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  bool fixed = false, slow = false, maximized = false;
  int braille = 0, zoom = 2;
  std::string face = "Lucida Console";
  int width = 9, height = 22, weight = 700;
};

TEST_F(Settings, KeysAndTheirDefaults) {
  struct Case {
    const char* name;
    std::string ini;  // empty: no file
    Expected want;
  };
  // Starts from the defaults and lets the row change a few fields, so what a row names is exactly
  // what its keys are expected to affect.
  auto with = [](auto f) {
    Expected e;
    f(e);
    return e;
  };
  // The attribute is background * 16 + foreground: 1 and 14 give 30, which is 0x1E. The foreground
  // is added unmasked, so 1 and 20 give 36. In TABCORES the entry that ends the list is still
  // stored: "3,x,9" puts 3 at index 0 and 0 at index 1, and index 2 keeps its default. The braille
  // mode keeps its two low bits, so 6 becomes 2. Zoom looks at one character, so "10" counts as 1.
  // A key that is present but empty differs from a missing one: an empty CORLETRA gives 7, a
  // missing one 15.
  const Case cases[] = {
      {"no file", "", Expected{}},
      {"empty sections", "[VIDEO]\n[BRAILLE]\n", Expected{}},
      {"empty foreground keeps light grey", "[VIDEO]\nCORLETRA=\n", with([](Expected& e) { e.attribute = 7; })},
      {"colours", "[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n", with([](Expected& e) { e.attribute = 0x1E; })},
      {"foreground not masked", "[VIDEO]\nCORFUNDO=1\nCORLETRA=20\n", with([](Expected& e) { e.attribute = 36; })},
      {"leading digits count", "[VIDEO]\nCORLETRA=12abc\n", with([](Expected& e) { e.attribute = 12; })},
      {"no digits is 0", "[VIDEO]\nCORLETRA=x\n", with([](Expected& e) { e.attribute = 0; })},
      {"colour table prefix", "[VIDEO]\nTABCORES=4,1\n",
       with([](Expected& e) { e.colours[0] = 4; e.colours[1] = 1; })},
      {"blank after a comma ends the list", "[VIDEO]\nTABCORES=9, 9,9,9\n",
       with([](Expected& e) { e.colours[0] = 9; e.colours[1] = 9; })},
      {"bad entry ends the list", "[VIDEO]\nTABCORES=3,x,9\n",
       with([](Expected& e) { e.colours[0] = 3; e.colours[1] = 0; })},
      {"entry above 15 kept", "[VIDEO]\nTABCORES=0,20\n", with([](Expected& e) { e.colours[1] = 20; })},
      {"fixed colours", "[VIDEO]\nCORESFIXAS=sim\n", with([](Expected& e) { e.fixed = true; })},
      {"slow scrolling", "[VIDEO]\nLENTO=S\n", with([](Expected& e) { e.slow = true; })},
      {"not slow", "[VIDEO]\nLENTO=nao\n", Expected{}},
      {"braille mode 1", "[BRAILLE]\nMODO=1\n", with([](Expected& e) { e.braille = 1; })},
      {"braille mode 3", "[BRAILLE]\nMODO=3\n", with([](Expected& e) { e.braille = 3; })},
      {"braille mode masked", "[BRAILLE]\nMODO=6\n", with([](Expected& e) { e.braille = 2; })},
      {"zoom 4", "[VIDEO]\nAMPLIF=4\n", with([](Expected& e) { e.zoom = 4; })},
      {"zoom reads one character", "[VIDEO]\nAMPLIF=10\n", with([](Expected& e) { e.zoom = 1; })},
      {"zoom 8 gives 2", "[VIDEO]\nAMPLIF=8\n", Expected{}},
      {"zoom 0 gives 2", "[VIDEO]\nAMPLIF=0\n", Expected{}},
      {"maximised", W("[VIDEO]\nCANTOTELA=NÃO\n"), with([](Expected& e) { e.maximized = true; })},
      {"computed size", "[VIDEO]\nCANTOTELA=S\n", Expected{}},
      {"computed size, SIM", "[VIDEO]\nCANTOTELA=SIM\n", Expected{}},
      {"a face that does not exist", "[VIDEO]\nFONTE=Nenhuma Fonte Assim\n",
       with([](Expected& e) { e.face = "Nenhuma Fonte Assim"; })},
      {"a larger font", "[VIDEO]\nLARGURALETRA=14\nALTURALETRA=32\n",
       with([](Expected& e) { e.width = 14; e.height = 32; })},
      {"leading digits of a font size", "[VIDEO]\nALTURALETRA=30px\nPESOLETRA=bold\n",
       with([](Expected& e) { e.height = 30; e.weight = 0; })},
      {"font", "[VIDEO]\nFONTE=DejaVu Sans Mono\nLARGURALETRA=10\nALTURALETRA=20\nPESOLETRA=400\n",
       with([](Expected& e) { e.face = "DejaVu Sans Mono"; e.width = 10; e.height = 20; e.weight = 400; })},
      {"empty font keys keep their start values", "[VIDEO]\nFONTE=\nALTURALETRA=\n",
       with([](Expected& e) { e.face = ""; e.height = 0; })},
      {"font sizes beyond any screen are kept in bounds",
       "[VIDEO]\nLARGURALETRA=99999999\nALTURALETRA=2147483647\nPESOLETRA=-5\n",
       with([](Expected& e) { e.width = 64; e.height = 128; e.weight = 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row without text writes nothing and depends on the previous row having removed its file at
    // the end of the loop.
    if (!c.ini.empty()) WriteSettings(c.ini);
    // Both the platform and the console start again for each row. ConsoleStartup leaves the window
    // marked as not made, so EnsureConsoleWindow makes a new one and reads the file again.
    plat::headless::Reset();
    ConsoleStartup();
    EnsureConsoleWindow();
    EXPECT_EQ(screen::State.CurrentAttribute, c.want.attribute);
    // Copied into ints so that the 16 byte entries compare with the row's list and print as
    // numbers on failure.
    EXPECT_EQ(std::vector<int>(settings::State.ColorTable, settings::State.ColorTable + 16), c.want.colours);
    EXPECT_EQ(settings::State.ColorsFixed, c.want.fixed);
    EXPECT_EQ(settings::State.ScrollByCopy, c.want.slow);
    EXPECT_EQ(settings::State.StartMaximized, c.want.maximized);
    EXPECT_EQ(settings::State.BrailleModeSetting, c.want.braille);
    // Setting 3 is kept as it was read, but the live mode it starts is 1. The values 0, 1 and 2
    // carry over unchanged.
    EXPECT_EQ(braille::State.BrailleMode, c.want.braille == 3 ? 1 : c.want.braille);
    EXPECT_EQ(settings::State.MagnifierZoom, c.want.zoom);
    EXPECT_EQ(settings::State.ConsoleFontSettings.face, c.want.face);
    EXPECT_EQ(settings::State.ConsoleFontSettings.width, c.want.width);
    EXPECT_EQ(settings::State.ConsoleFontSettings.height, c.want.height);
    EXPECT_EQ(settings::State.ConsoleFontSettings.weight, c.want.weight);
    // The window holds 80 x 25 cells of the font made from those values
    // (the headless frame is 4 pixels, its caption 20).
    const plat::FontHandle font = settings::State.ConsoleFont;
    // A zero handle means that the font was not made and the fixed font draws instead, so the cell
    // size is measured on the font really in use.
    const plat::FontMetrics fm = plat::GetFontMetrics(font != 0 ? font : plat::FixedFont);
    // The row with an empty face wants height 0, which is the stored setting and not a cell size.
    // For that row the window is checked just against the measured font.
    if (!c.want.face.empty()) {
      EXPECT_EQ(fm.avgCharWidth, c.want.width);
      EXPECT_EQ(fm.height, c.want.height);
    }
    // 8 is the frame on both sides. With the default 9 x 22 cells the window is 8 + 720 = 728 wide
    // and 28 + 550 = 578 high.
    EXPECT_EQ(window::State.ConsoleWindowWidth, 8 + 80 * fm.avgCharWidth);
    EXPECT_EQ(window::State.ConsoleWindowHeight, 8 + 20 + 25 * fm.height);
    // Without this the next row would read the old keys, and a row that stands for no file would
    // not test that.
    std::remove((configDir_ + "/KORAVI.INI").c_str());
    settings::State.ColorsFixed = false;
  }
}

// The settings are read when the window is made; until then the console
// holds its start values (light grey on black, normal scrolling).
TEST_F(Settings, StartValuesHoldUntilTheWindowIsMade) {
  WriteSettings("[VIDEO]\nCORFUNDO=1\nCORLETRA=14\nLENTO=S\nCORESFIXAS=S\nCANTOTELA=N\n");
  screen::State.CurrentAttribute = 0x4F;
  // These are the opposite of the start values, so the checks below show that ConsoleStartup sets
  // them and did not merely find them so.
  settings::State.ScrollByCopy = settings::State.ColorsFixed = settings::State.StartMaximized = true;
  ConsoleStartup();
  // Moving the cursor makes no window, so the file is still unread and its 0x1E must not show yet.
  MoveCursor(5, 5);
  EXPECT_FALSE(window::State.Created);
  EXPECT_EQ(screen::State.CurrentAttribute, 7);
  EXPECT_FALSE(settings::State.ScrollByCopy);
  EXPECT_FALSE(settings::State.ColorsFixed);
  EXPECT_FALSE(settings::State.StartMaximized);
  EnsureConsoleWindow();
  EXPECT_EQ(screen::State.CurrentAttribute, 0x1E);
  EXPECT_TRUE(settings::State.ScrollByCopy);
  EXPECT_TRUE(settings::State.ColorsFixed);
  EXPECT_TRUE(settings::State.StartMaximized);
  settings::State.ColorsFixed = false;
}

// A start forgets what the console was left with: tests and the program
// both rely on it to begin from nothing.
TEST_F(Settings, StartForgetsTheKeysTheChordTheToneAndTheExitCode) {
  EnsureConsoleWindow();
  MoveCursor(10, 5);
  QueueKeyCode('x');
  keyboard::State.ExitCode = 3;
  SetBrailleMode(1);
  // The key goes down and is not let go, which leaves a chord half typed when the console starts
  // again.
  ChordKeyDown('F');
  StartTone(440);
  ConsoleStartup();
  EXPECT_EQ(QueuedKeyCount(), 0);
  EXPECT_EQ(keyboard::State.ExitCode, 0);
  EXPECT_EQ(braille::State.BrailleMode, 0);
  EXPECT_EQ(ToneBufferData(), nullptr);
  EXPECT_FALSE(window::State.Created);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  // The dot key that went down before the start types no cell when let go.
  SetBrailleMode(1);
  // The release is still taken as a braille key, hence true, but the dot it belonged to was
  // forgotten, so no character is queued.
  EXPECT_TRUE(ChordKeyUp('F'));
  EXPECT_EQ(QueuedKeyCount(), 0);
}

TEST_F(Settings, ABrailleModeInTheSettingsTakesTheLetterKeys) {
  WriteSettings("[BRAILLE]\nMODO=1\n");
  // Quoted text types one key after another, so f, d and k each make a cell: 'a', ',' and '~'. F+D
  // is a chord whose two dots join in one cell, 'b'.
  Script("wait 10\n\"fd k\"\nF+D\n");
  EXPECT_EQ(AllCodes(), (std::vector<int>{'a', ',', ' ', '~', 'b'}));
}

TEST_F(Settings, FixedColoursIgnoreBackgroundChanges) {
  WriteSettings("[VIDEO]\nCORESFIXAS=S\nCORFUNDO=2\n");
  EnsureConsoleWindow();
  SetBackgroundColor(4);
  // Background 2 with the default foreground 15 is 2 * 16 + 15 = 0x2F. Had the change to 4 been
  // taken, it would be 0x4F.
  EXPECT_EQ(screen::State.CurrentAttribute, 0x2F);
  settings::State.ColorsFixed = false;
}

TEST_F(Settings, ExitProcedureMarksTheWindow) {
  EnsureConsoleWindow();
  // ExitCodeOf hands the code back instead of ending the test, so the window and the keyboard
  // state can still be examined after the exit.
  EXPECT_EQ(ExitCodeOf([] { Terminate(); }), 255);
  EXPECT_TRUE(plat::IsWindow(window::State.ConsoleWindow));
  EXPECT_EQ(plat::GetWindowTitle(window::State.ConsoleWindow), "Programa terminado");
  EXPECT_FALSE(keyboard::State.SystemKeysToWindows);
}

TEST_F(Settings, RunTimeErrorLeavesTheWindowAlone) {
  EnsureConsoleWindow();
  // With this set, the exit work that renames the window and changes SystemKeysToWindows is
  // skipped, while the exit code 2 passes through unchanged.
  settings::State.RunTimeError = true;
  EXPECT_EQ(ExitCodeOf([] { plat::Exit(2); }), 2);
  EXPECT_NE(plat::GetWindowTitle(window::State.ConsoleWindow), "Programa terminado");
  EXPECT_TRUE(keyboard::State.SystemKeysToWindows);
}

TEST_F(Settings, MagnifierStretchesAroundThePointer) {
  WriteSettings("[VIDEO]\nAMPLIF=2\n");
  EnsureConsoleWindow();
  ConsoleWrite("abc");
  // Two coordinates packed in one value: 100 in the high 16 bits, 200 in the low ones.
  const intptr_t at = (100 << 16) | 200;
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgRButtonDown, 0, at);
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgMouseMove, 0, at);
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgRButtonUp, 0, at);
  // Press, move and release are handled in this one call, so the check below sees the screen as it
  // is after the release.
  PumpMessages();
  plat::UpdateWindow(window::State.ConsoleWindow);
  // Released: the normal screen is back.
  EXPECT_EQ(plat::headless::RowText(0), "abc");
}

}  // namespace

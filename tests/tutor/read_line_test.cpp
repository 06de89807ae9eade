// SPDX-License-Identifier: GPL-3.0-or-later
// The line reader every answer comes through.
#include <unistd.h>
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "platform/cp1252.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "editor/field_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Tests ReadLine from the outside: a script of key presses is loaded into the headless platform,
// ReadLine runs until a key ends the edit, and then the answer, the screen rows and the cursor are
// compared. The script must be loaded before ReadLine is called, since the call returns only when
// the edit is over. Ended is what the fixture's exit hook throws, so that a request to exit
// unwinds into the test as an exception and carries its code.
struct Ended {
  int code;
};

// Reads the row from column 1, as columns are counted from 1, and cuts the blanks at its end. A
// blank row therefore gives "", and blanks after the text do not show.
std::string Row(int row) {
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Starts each test with a cleared screen on a reset platform, with a configuration folder of the
// test's own.
class ReadLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = ::testing::TempDir() + "/read_line_config-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    setenv("TECLORA_CONFIG_DIR", dir.c_str(), 1);
    plat::headless::Reset();
    // The hook must not outlive the test, so TearDown takes it away again.
    plat::SetExitHook([](int code) { throw Ended{code}; });
    ConsoleStartup();
    ClearScreen();
  }
  void TearDown() override { plat::SetExitHook(nullptr); }
  // A failed ASSERT here leaves only this function; the test is marked as failed but goes on.
  void Script(const std::string& text) {
    std::string err;
    ASSERT_TRUE(plat::headless::LoadScript(text, err)) << err;
  }
};

TEST_F(ReadLineTest, EditingKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string result;
    std::string row;  // what stays on the row of the field
  };
  // In "left and insert", "ac" is typed, Left puts the cursor before the c, and b goes in there to
  // make "abc".
  const Case cases[] = {
      {"typed text", "\"casa\"\nEnter\n", "casa", "> casa"},
      {"accents", "\"ação\"\nEnter\n", W("ação"), W("> ação")},
      {"trailing blanks removed", "\"ab  \"\nEnter\n", "ab", "> ab"},
      {"leading blanks kept", "\"  ab\"\nEnter\n", "  ab", ">   ab"},
      {"backspace", "\"abc\"\nBackspace\nEnter\n", "ab", "> ab"},
      {"backspace at the start", "Backspace\n\"a\"\nEnter\n", "a", "> a"},
      {"left and insert", "\"ac\"\nLeft\n\"b\"\nEnter\n", "abc", "> abc"},
      {"home and insert", "\"bc\"\nHome\n\"a\"\nEnter\n", "abc", "> abc"},
      {"end after home", "\"ab\"\nHome\nEnd\n\"c\"\nEnter\n", "abc", "> abc"},
      {"delete at the cursor", "\"abc\"\nHome\nDelete\nEnter\n", "bc", "> bc"},
      {"right moves", "\"ac\"\nHome\nRight\n\"b\"\nEnter\n", "abc", "> abc"},
      {"tab accepts", "\"ab\"\nTab\n", "ab", "> ab"},
      {"ctrl+enter accepts", "\"ab\"\nCtrl+Enter\n", "ab", "> ab"},
      {"an unhandled extended key accepts", "\"ab\"\nUp\n", "ab", "> ab"},
      {"keys the editor answers itself do not end it", "\"ab\"\nF1\nCtrl+Right\n\"c\"\nEnter\n", "abc", "> abc"},
      {"esc blanks the field", "\"abc\"\nEsc\n", "", ">"},
      {"esc on an empty field", "Esc\n", "", ">"},
      {"enter on an empty field", "Enter\n", "", ">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so each case resets the platform and screen itself.
    plat::headless::Reset();
    ConsoleStartup();
    ClearScreen();
    // The field starts after this prompt, in column 3. A blanked field leaves ">" alone, because
    // Row cuts the blank after it.
    ConsoleWrite("> ");
    Script(c.keys);
    EXPECT_EQ(ReadLine(), c.result);
    EXPECT_EQ(Row(1), c.row);
    // Ending the edit also ends the line, so the cursor stands at the start of the next row.
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
  }
}

TEST_F(ReadLineTest, LongAnswersScrollInTheFieldAndStopAt255) {
  std::string keys;
  // 300 letters go round the alphabet, so a lost or shifted one shows up in the comparison.
  for (int i = 0; i < 300; ++i) keys += std::string(1, static_cast<char>('a' + i % 26)) + "\n";
  Script(keys + "Enter\n");
  std::string want;
  // Letters 256 to 300 are dropped, and the Enter after them is still taken.
  for (int i = 0; i < 255; ++i) want.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(ReadLine(), want);
  // The field ends two columns before the right edge and shows the start
  // of the text once the edit is over.
  EXPECT_EQ(Row(1), want.substr(0, 78));
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ReadLineTest, EscBlanksOnlyTheField) {
  ConsoleWriteLn("");
  ConsoleWrite("keep");
  MoveCursor(1, 1);
  std::string keys;
  // 100 characters are more than the field is wide, so it has scrolled by the time Esc blanks it.
  for (int i = 0; i < 100; ++i) keys += "x\n";
  Script(keys + "Esc\n");
  EXPECT_EQ(ReadLine(), "");
  EXPECT_EQ(Row(1), "");
  // The row below the field must survive the blanking.
  EXPECT_EQ(Row(2), "keep");
}

TEST_F(ReadLineTest, FieldOnTheLastRow) {
  // Row 25 is the last one, so the line end has no row to move to and scrolls the screen instead.
  MoveCursor(1, 25);
  Script("\"fim\"\nEnter\n");
  EXPECT_EQ(ReadLine(), "fim");
  // The line end scrolled the answer up.
  EXPECT_EQ(Row(24), "fim");
  EXPECT_EQ(CursorRow(), 25);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The screen model and its output stream.
#include "console_fixture.h"

namespace {

using Screen = ConsoleTest;

TEST_F(Screen, WritesLandAtTheCursor) {
  struct Case {
    const char* name;
    std::string bytes;
    int column, row;
    std::vector<std::string> rows;  // rows 1.. as expected
  };
  const std::string a80(80, 'a');
  const Case cases[] = {
      {"80 characters leave the wrap pending", a80, 81, 1, {a80, ""}},
      {"the 81st goes to the next row", a80 + "b", 2, 2, {a80, "b"}},
      {"80 and a line end give one new line", a80 + "\r\n", 1, 2, {a80, ""}},
      {"80 and a line end then text", a80 + "\r\nb", 2, 2, {a80, "b"}},
      {"carriage return alone overwrites", "abc\rX", 2, 1, {"Xbc"}},
      {"line feed alone goes to column 1", "abc\ndef", 4, 2, {"abc", "def"}},
      {"backspace at column 1 does nothing", "\b\bx", 2, 1, {"x"}},
      {"backspace blanks the cell to the left", "abc\b", 3, 1, {"ab"}},
      {"backspace then overwrite", "abc\bX", 4, 1, {"abX"}},
      {"backspace never leaves the row", "ab\r\n\b\bc", 2, 2, {"ab", "c"}},
      {"tab writes nothing", "a\tb", 3, 1, {"ab"}},
      {"other control codes are dropped", std::string("a\x01\x0b\x0c\x1b" "b", 6), 3, 1, {"ab"}},
      {"bell stores nothing", "a\ab", 3, 1, {"ab"}},
      {"high codes are printable", W("ção"), 4, 1, {W("ção")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    WriteChars(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.row);
    for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(ScreenRowText(static_cast<int>(r) + 1), c.rows[r]);
  }
}

// Each write draws only the stretch it changed, so the window must still
// show exactly what the model holds after writes that go back over a row.
TEST_F(Screen, TheWindowShowsWhatEachWriteChanged) {
  struct Case {
    const char* name;
    std::string first, second;
  };
  const Case cases[] = {
      {"carriage return then overwrite", "hello", "\rab"},
      {"carriage return, overwrite, line end", "hello", "\rab\r\n"},
      {"carriage return on a full row", std::string(80, 'a'), "\rXY"},
      {"backspaces then overwrite", "abcdef", "\b\b\bX"},
      {"carriage return then backspace", "abc", "\rxy\b"},
      {"line end then a new row", "abc", "\r\nxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    WriteChars(c.first.data(), static_cast<int>(c.first.size()));
    WriteChars(c.second.data(), static_cast<int>(c.second.size()));
    for (int row = 1; row <= 2; ++row) EXPECT_EQ(plat::headless::RowText(row - 1), ScreenRowText(row)) << row;
  }
}

TEST_F(Screen, LineFeedOnTheLastRowScrolls) {
  ClearScreen();
  for (int i = 1; i <= 25; ++i) {
    ConsoleWrite("L" + std::to_string(i));
    if (i < 25) ConsoleWriteLn("");
  }
  EXPECT_EQ(ScreenRowText(25), "L25");
  screen::State.CurrentAttribute = 0x4E;
  ConsoleWriteLn("");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(ScreenRowText(1), "L2");
  EXPECT_EQ(ScreenRowText(24), "L25");
  EXPECT_EQ(ScreenRowText(25), "");
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(ScreenAttributeAt(c, 25), 0x4E);
  EXPECT_EQ(ScreenAttributeAt(1, 24), 15);
  // And the window shows it.
  EXPECT_EQ(plat::headless::RowText(0), "L2");
  EXPECT_EQ(plat::headless::RowText(23), "L25");
  EXPECT_EQ(plat::headless::RowText(24), "");
}

TEST_F(Screen, WrapOnTheLastRowScrollsToo) {
  ClearScreen();
  MoveCursor(1, 25);
  ConsoleWrite(std::string(80, 'z') + "y");
  EXPECT_EQ(ScreenRowText(24), std::string(80, 'z'));
  EXPECT_EQ(ScreenRowText(25), "y");
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(Screen, MoveCursorClamps) {
  struct Case {
    int column, row, wantColumn, wantRow;
  };
  const Case cases[] = {{0, 0, 1, 1},   {200, 40, 80, 25}, {-5, 3, 1, 3},
                        {80, 25, 80, 25}, {81, 26, 80, 25}, {10, 12, 10, 12}};
  for (const Case& c : cases) {
    MoveCursor(c.column, c.row);
    EXPECT_EQ(CursorColumn(), c.wantColumn) << c.column << "," << c.row;
    EXPECT_EQ(CursorRow(), c.wantRow) << c.column << "," << c.row;
  }
  // Moving the cursor alone shows no window.
  EXPECT_FALSE(window::State.Created);
  EXPECT_EQ(plat::TheWindow(), plat::NoWindow);
}

TEST_F(Screen, FirstWriteCreatesTheWindowWithBlankScreen) {
  EXPECT_EQ(ScreenCharsData(), nullptr);
  ConsoleWrite("x");
  ASSERT_TRUE(window::State.Created);
  EXPECT_TRUE(plat::IsWindow(window::State.ConsoleWindow));
  EXPECT_EQ(ScreenCharAt(1, 1), 'x');
  EXPECT_EQ(ScreenCharAt(2, 1), ' ');
  EXPECT_EQ(ScreenAttributeAt(80, 25), 15);
  EXPECT_EQ(plat::headless::RowText(0), "x");
}

TEST_F(Screen, ClearToLineEndKeepsTheCursor) {
  ClearScreen();
  ConsoleWrite("abcdef");
  MoveCursor(3, 1);
  ClearToLineEnd();
  EXPECT_EQ(ScreenRowText(1), "ab");
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(plat::headless::RowText(0), "ab");
}

TEST_F(Screen, ClearScreenHomesAndUsesTheCurrentAttribute) {
  ConsoleWriteLn("abc");
  ConsoleWrite("def");
  screen::State.CurrentAttribute = 0x17;
  ClearScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(ScreenRowText(1), "");
  EXPECT_EQ(ScreenAttributeAt(40, 12), 0x17);
  EXPECT_EQ(screen::State.CurrentAttribute, 0x17);
}

TEST_F(Screen, BackgroundColour) {
  ClearScreen();
  screen::State.CurrentAttribute = 0x0E;
  SetBackgroundColor(4);
  EXPECT_EQ(screen::State.CurrentAttribute, 0x4E);
  ConsoleWrite("x");
  EXPECT_EQ(ScreenAttributeAt(1, 1), 0x4E);
  settings::State.ColorsFixed = true;
  SetBackgroundColor(1);
  EXPECT_EQ(screen::State.CurrentAttribute, 0x4E);
  settings::State.ColorsFixed = false;
}

TEST_F(Screen, LongWritesGoOutInPiecesAndShowAtOnce) {
  ClearScreen();
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + i % 26));
  ConsoleWrite(text);
  EXPECT_EQ(ScreenRowText(1), text.substr(0, 80));
  EXPECT_EQ(ScreenRowText(4), text.substr(240));
  EXPECT_EQ(plat::headless::RowText(3), text.substr(240));
}

TEST_F(Screen, Clipboard) {
  EnsureConsoleWindow();
  char buffer[16];
  plat::headless::SetClipboard("abcdefgh");
  std::memset(buffer, 'Z', sizeof buffer);
  PasteFromClipboard(buffer, 5);
  EXPECT_STREQ(buffer, "abcd");
  PasteFromClipboard(buffer, 16);
  EXPECT_STREQ(buffer, "abcdefgh");

  plat::headless::ClearClipboard();
  PasteFromClipboard(buffer, 16);
  EXPECT_STREQ(buffer, "");

  plat::headless::SetClipboard("abc");
  plat::headless::SetClipboardFails(true);
  std::strcpy(buffer, "keep");
  PasteFromClipboard(buffer, 16);
  EXPECT_STREQ(buffer, "keep");
  CopyToClipboard("new");
  plat::headless::SetClipboardFails(false);
  EXPECT_EQ(plat::headless::ClipboardText(), "abc");

  CopyToClipboard(std::string("one\0two", 7));
  EXPECT_EQ(plat::headless::ClipboardText(), "one");
  std::strcpy(buffer, "keep");
  PasteFromClipboard(buffer, 0);
  EXPECT_STREQ(buffer, "keep");
}

}  // namespace

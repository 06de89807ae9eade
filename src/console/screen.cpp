// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 screen model, the cursor and the output stream bound to it.
#include "console/screen.h"

#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace screen {
// Keeps a text screen in memory as two parallel byte arrays, one of characters and one of
// attributes, and mirrors changes to the window. Stream text passes through a small buffer into
// WriteChars, which updates cells and cursor and draws each row's changed stretch through DrawRun.
// Output, clearing and colour calls first create the window, whose creation fills the arrays;
// while they are empty, output and clearing change no cells.
TState State;
void Reset() { State = TState(); }
}  // namespace screen

namespace {

screen::TState& S = screen::State;

constexpr int CellCount = ScreenColumns * ScreenRows;

constexpr int OutputBufferSize = ScreenOutputBufferSize;

bool HaveScreen() { return S.ScreenChars.size() == CellCount; }

void FillRow(int row, int from) {
  int base = row * ScreenColumns;
  std::fill(S.ScreenChars.begin() + base + from, S.ScreenChars.begin() + base + ScreenColumns, ' ');
  std::fill(S.ScreenAttributes.begin() + base + from, S.ScreenAttributes.begin() + base + ScreenColumns,
            S.CurrentAttribute);
}

// Finishes the current row and moves down one, scrolling at the bottom. The pending stretch is
// drawn first, because DrawRun takes one row and a scroll by pixel copy moves what the window
// already shows. The caller sets CursorX.
void NewLine(int& left, int& right) {
  DrawRun(left, right, S.CursorY);
  left = right = 0;
  ++S.CursorY;
  if (S.CursorY < ScreenRows) return;
  S.CursorY = ScreenRows - 1;
  std::memmove(S.ScreenChars.data(), S.ScreenChars.data() + ScreenColumns, CellCount - ScreenColumns);
  std::memmove(S.ScreenAttributes.data(), S.ScreenAttributes.data() + ScreenColumns,
               CellCount - ScreenColumns);
  FillRow(ScreenRows - 1, 0);
  DisplayScroll();
}

// Hands the buffered bytes to the screen; the pump afterwards keeps the
// window answering during long output.
void FlushOutput() {
  WriteChars(S.OutputBuffer, S.OutputCount);
  S.OutputCount = 0;
  KeyAvailable();
}

// A 300-byte text goes out as 128, 128 and 44 bytes. The last hand-over happens even for an empty
// text, so the buffer is empty on return.
void StreamWrite(const std::string& text) {
  for (char c : text) {
    if (S.OutputCount == OutputBufferSize) FlushOutput();
    S.OutputBuffer[S.OutputCount++] = c;
  }
  FlushOutput();
}

}  // namespace

void AllocateScreen() {
  S.ScreenChars.assign(CellCount, ' ');
  S.ScreenAttributes.assign(CellCount, S.CurrentAttribute);
}

void ReleaseScreen() {
  S.ScreenChars.clear();
  S.ScreenChars.shrink_to_fit();
  S.ScreenAttributes.clear();
  S.ScreenAttributes.shrink_to_fit();
  S.CursorX = S.CursorY = 0;
  S.OutputCount = 0;
}

int CursorCellX() { return S.CursorX; }
int CursorCellY() { return S.CursorY; }

void ConsoleWrite(const std::string& text) { StreamWrite(text); }

void ConsoleWriteLn(const std::string& text) { StreamWrite(text + "\r\n"); }

// left and right bound the changed cells of the cursor's row, end exclusive, so a plain stretch is
// drawn once instead of byte by byte. NewLine draws and restarts them whenever the row changes.
void WriteChars(const char* bytes, int count) {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  BrailleDisplayOutput(bytes, count);
  int left = S.CursorX, right = S.CursorX;
  for (int i = 0; i < count; ++i) {
    // Without the cast a byte such as 0xE9 could be negative as a char and be dropped with the
    // control codes.
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    switch (b) {
      case 7:
        plat::MessageBeep();
        break;
      case 8:
        if (S.CursorX > 0) {
          --S.CursorX;
          int cell = S.CursorY * ScreenColumns + std::min(S.CursorX, ScreenColumns - 1);
          S.ScreenChars[cell] = ' ';
          S.ScreenAttributes[cell] = S.CurrentAttribute;
          left = std::min(left, S.CursorX);
        }
        break;
      case 10:
        NewLine(left, right);
        S.CursorX = 0;
        break;
      case 13:
        S.CursorX = 0;
        break;
      default:
        if (b < 32) break;
        // The wrap waits for the next printable byte: 80 characters followed by a line feed move
        // down one row, not two.
        if (S.CursorX == ScreenColumns) {
          S.CursorX = 0;
          NewLine(left, right);
        }
        S.ScreenChars[S.CursorY * ScreenColumns + S.CursorX] = b;
        S.ScreenAttributes[S.CursorY * ScreenColumns + S.CursorX] = S.CurrentAttribute;
        // After a carriage return the stretch to draw reaches back to here.
        left = std::min(left, S.CursorX);
        ++S.CursorX;
        right = std::max(right, S.CursorX);
        break;
    }
  }
  DrawRun(left, right, S.CursorY);
}

void ClearScreen() {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  if (S.ClearScreenTrace) S.ClearScreenTrace();
  for (int row = 0; row < ScreenRows; ++row) FillRow(row, 0);
  S.CursorX = S.CursorY = 0;
  RepaintWindow();
}

// With a wrap pending CursorX is 80, so the range is empty and nothing is cleared.
void ClearToLineEnd() {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  int from = std::min(S.CursorX, ScreenColumns);
  FillRow(S.CursorY, from);
  DrawRun(from, ScreenColumns, S.CursorY);
}

void MoveCursor(int column, int row) {
  S.CursorX = std::clamp(column, 1, ScreenColumns) - 1;
  S.CursorY = std::clamp(row, 1, ScreenRows) - 1;
}

int CursorColumn() { return S.CursorX + 1; }
int CursorRow() { return S.CursorY + 1; }

// The window must exist first: creating it reads the settings, which overwrite CurrentAttribute
// and ColorsFixed. Index 1 turns attribute 7 into 23, keeping the foreground.
void SetBackgroundColor(int index) {
  EnsureConsoleWindow();
  if (settings::State.ColorsFixed) return;
  S.CurrentAttribute = static_cast<uint8_t>((S.CurrentAttribute & 15) | (index * 16));
}

uint8_t ScreenCharAt(int column, int row) {
  if (!HaveScreen() || column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return ' ';
  return S.ScreenChars[(row - 1) * ScreenColumns + column - 1];
}

uint8_t ScreenAttributeAt(int column, int row) {
  if (!HaveScreen() || column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows)
    return S.CurrentAttribute;
  return S.ScreenAttributes[(row - 1) * ScreenColumns + column - 1];
}

void CopyToClipboard(const std::string& text) {
  // The text ends at its first zero, as the clipboard's text format does.
  plat::ClipboardSetText(std::string(text.c_str()));
}

// A failed read leaves the buffer untouched, while a clipboard without text yields an empty
// string.
void PasteFromClipboard(char* buffer, int capacity) {
  if (capacity <= 0 || buffer == nullptr) return;
  std::string text;
  bool hasText = false;
  if (!plat::ClipboardGetText(text, hasText)) return;
  if (!hasText) {
    buffer[0] = 0;
    return;
  }
  // With capacity 5 and eight characters, n is 5 and the last byte becomes the terminator, leaving
  // four characters.
  size_t n = std::min(static_cast<size_t>(capacity), text.size() + 1);
  std::memcpy(buffer, text.c_str(), n);
  buffer[n - 1] = 0;
}

const uint8_t* ScreenCharsData() { return HaveScreen() ? S.ScreenChars.data() : nullptr; }
const uint8_t* ScreenAttributesData() { return HaveScreen() ? S.ScreenAttributes.data() : nullptr; }

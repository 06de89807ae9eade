// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 screen model, the cursor and the output stream bound to it.
#include "console/screen.h"

#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <vector>

uint8_t CurrentAttribute = 7;
bool ColorsFixed = false;

namespace {

constexpr int CellCount = ScreenColumns * ScreenRows;

// Empty until the window is created (and again after it is destroyed).
std::vector<uint8_t> ScreenChars;
std::vector<uint8_t> ScreenAttributes;
int CursorX = 0;  // 0..80; 80: the row is full, wrap on the next printable
int CursorY = 0;  // 0..24

// The output stream's device buffer.
constexpr int OutputBufferSize = 128;
char OutputBuffer[OutputBufferSize];
int OutputCount = 0;

bool HaveScreen() { return ScreenChars.size() == CellCount; }

void FillRow(int row, int from) {
  int base = row * ScreenColumns;
  std::fill(ScreenChars.begin() + base + from, ScreenChars.begin() + base + ScreenColumns, ' ');
  std::fill(ScreenAttributes.begin() + base + from, ScreenAttributes.begin() + base + ScreenColumns,
            CurrentAttribute);
}

void NewLine(int& left, int& right) {
  DrawRun(left, right, CursorY);
  left = right = 0;
  ++CursorY;
  if (CursorY < ScreenRows) return;
  CursorY = ScreenRows - 1;
  std::memmove(ScreenChars.data(), ScreenChars.data() + ScreenColumns, CellCount - ScreenColumns);
  std::memmove(ScreenAttributes.data(), ScreenAttributes.data() + ScreenColumns,
               CellCount - ScreenColumns);
  FillRow(ScreenRows - 1, 0);
  DisplayScroll();
}

// Hands the buffered bytes to the screen; the pump afterwards keeps the
// window answering during long output.
void FlushOutput() {
  WriteChars(OutputBuffer, OutputCount);
  OutputCount = 0;
  KeyAvailable();
}

void StreamWrite(const std::string& text) {
  for (char c : text) {
    if (OutputCount == OutputBufferSize) FlushOutput();
    OutputBuffer[OutputCount++] = c;
  }
  FlushOutput();
}

}  // namespace

void AllocateScreen() {
  ScreenChars.assign(CellCount, ' ');
  ScreenAttributes.assign(CellCount, CurrentAttribute);
}

void ReleaseScreen() {
  ScreenChars.clear();
  ScreenChars.shrink_to_fit();
  ScreenAttributes.clear();
  ScreenAttributes.shrink_to_fit();
  CursorX = CursorY = 0;
  OutputCount = 0;
}

int CursorCellX() { return CursorX; }
int CursorCellY() { return CursorY; }

void ConsoleWrite(const std::string& text) { StreamWrite(text); }

void ConsoleWriteLn(const std::string& text) { StreamWrite(text + "\r\n"); }

void WriteChars(const char* bytes, int count) {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  BrailleDisplayOutput(bytes, count);
  int left = CursorX, right = CursorX;
  for (int i = 0; i < count; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    switch (b) {
      case 7:
        plat::MessageBeep();
        break;
      case 8:
        if (CursorX > 0) {
          --CursorX;
          int cell = CursorY * ScreenColumns + std::min(CursorX, ScreenColumns - 1);
          ScreenChars[cell] = ' ';
          ScreenAttributes[cell] = CurrentAttribute;
          left = std::min(left, CursorX);
        }
        break;
      case 10:
        NewLine(left, right);
        CursorX = 0;
        break;
      case 13:
        CursorX = 0;
        break;
      default:
        if (b < 32) break;
        if (CursorX == ScreenColumns) {
          CursorX = 0;
          NewLine(left, right);
        }
        ScreenChars[CursorY * ScreenColumns + CursorX] = b;
        ScreenAttributes[CursorY * ScreenColumns + CursorX] = CurrentAttribute;
        // After a carriage return the stretch to draw reaches back to here.
        left = std::min(left, CursorX);
        ++CursorX;
        right = std::max(right, CursorX);
        break;
    }
  }
  DrawRun(left, right, CursorY);
}

void (*ClearScreenTrace)() = nullptr;

void ClearScreen() {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  if (ClearScreenTrace) ClearScreenTrace();
  for (int row = 0; row < ScreenRows; ++row) FillRow(row, 0);
  CursorX = CursorY = 0;
  RepaintWindow();
}

void ClearToLineEnd() {
  EnsureConsoleWindow();
  if (!HaveScreen()) return;
  int from = std::min(CursorX, ScreenColumns);
  FillRow(CursorY, from);
  DrawRun(from, ScreenColumns, CursorY);
}

void MoveCursor(int column, int row) {
  CursorX = std::clamp(column, 1, ScreenColumns) - 1;
  CursorY = std::clamp(row, 1, ScreenRows) - 1;
}

int CursorColumn() { return CursorX + 1; }
int CursorRow() { return CursorY + 1; }

void SetBackgroundColor(int index) {
  EnsureConsoleWindow();
  if (ColorsFixed) return;
  CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 15) | (index * 16));
}

uint8_t ScreenCharAt(int column, int row) {
  if (!HaveScreen() || column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return ' ';
  return ScreenChars[(row - 1) * ScreenColumns + column - 1];
}

uint8_t ScreenAttributeAt(int column, int row) {
  if (!HaveScreen() || column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows)
    return CurrentAttribute;
  return ScreenAttributes[(row - 1) * ScreenColumns + column - 1];
}

void CopyToClipboard(const std::string& text) {
  // The text ends at its first zero, as the clipboard's text format does.
  plat::ClipboardSetText(std::string(text.c_str()));
}

void PasteFromClipboard(char* buffer, int capacity) {
  if (capacity <= 0 || buffer == nullptr) return;
  std::string text;
  bool hasText = false;
  if (!plat::ClipboardGetText(text, hasText)) return;
  if (!hasText) {
    buffer[0] = 0;
    return;
  }
  size_t n = std::min(static_cast<size_t>(capacity), text.size() + 1);
  std::memcpy(buffer, text.c_str(), n);
  buffer[n - 1] = 0;
}

const uint8_t* ScreenCharsData() { return HaveScreen() ? ScreenChars.data() : nullptr; }
const uint8_t* ScreenAttributesData() { return HaveScreen() ? ScreenAttributes.data() : nullptr; }

// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text screen model and the output stream bound to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

constexpr int ScreenOutputBufferSize = 128;

namespace screen {
struct TState {
  // Attribute of every cell written or cleared: low 4 bits foreground colour
  // index, high 4 bits background. Public: callers save and restore it.
  uint8_t CurrentAttribute = 7;
  // Empty until the window is created (and again after it is destroyed).
  std::vector<uint8_t> ScreenChars;
  std::vector<uint8_t> ScreenAttributes;
  int CursorX = 0;  // 0..80; 80: the row is full, wrap on the next printable
  int CursorY = 0;  // 0..24
  // The output stream's device buffer.
  char OutputBuffer[ScreenOutputBufferSize] = {};
  int OutputCount = 0;
  // Called by ClearScreen before the screen is wiped, so a run can record
  // what each screen held.
  void (*ClearScreenTrace)() = nullptr;
};
extern TState State;
// Program start: no screen memory, the cursor home, attribute 7.
void Reset();
}  // namespace screen

// Writes through the output stream (128-byte buffer; each hand-over pumps
// messages once).
void ConsoleWrite(const std::string& text);
void ConsoleWriteLn(const std::string& text);
// The output primitive: bell, backspace, line feed, carriage return and
// printable bytes; other control codes are dropped.
void WriteChars(const char* bytes, int count);
void ClearScreen();
void ClearToLineEnd();
void MoveCursor(int column, int row);  // 1-based, clamped
int CursorColumn();                    // 1..81 (81 while a wrap is pending)
int CursorRow();                       // 1..25
void SetBackgroundColor(int index);
uint8_t ScreenCharAt(int column, int row);       // 1-based
uint8_t ScreenAttributeAt(int column, int row);  // 1-based
void CopyToClipboard(const std::string& text);
void PasteFromClipboard(char* buffer, int capacity);

// For the window's create and destroy messages: screen memory filled with
// blanks in CurrentAttribute; released with the cursor back home.
void AllocateScreen();
void ReleaseScreen();
// The cursor as 0-based cell coordinates (x 0..80), for the caret.
int CursorCellX();
int CursorCellY();

// Screen memory as the window paints it (nullptr before the window exists).
const uint8_t* ScreenCharsData();
const uint8_t* ScreenAttributesData();

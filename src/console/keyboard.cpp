// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue: window keyboard messages become one-byte codes the way a PC
// text screen gives them (special keys as 0 and a second code).
#include "console/keyboard.h"

#include "console/braille.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/platform.h"

#include <cstring>

bool SystemKeysToWindows = true;
int ExitCode = 0;

namespace {

constexpr int KeyBufferSize = 64;
uint8_t KeyBuffer[KeyBufferSize];
int KeyCount = 0;

struct SpecialKey {
  uint8_t vk;
  uint8_t plain;
  uint8_t ctrl;
};

const SpecialKey SpecialKeys[] = {
    {0x70, 59, 94},  {0x71, 60, 95},  {0x72, 61, 96},   {0x73, 62, 97},   {0x74, 63, 98},
    {0x75, 64, 99},  {0x76, 65, 100}, {0x77, 66, 101},  {0x78, 67, 102},  {0x79, 68, 103},
    {0x7A, 69, 104}, {0x7B, 70, 105}, {0x2D, 82, 255},  {0x2E, 83, 83},   {0x24, 71, 119},
    {0x23, 79, 117}, {0x21, 73, 132}, {0x22, 81, 118},  {0x26, 72, 113},  {0x28, 80, 114},
    {0x25, 75, 115}, {0x27, 77, 116},
};

// Second codes of Alt with A..Z, then with 0..9.
const uint8_t AltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
const uint8_t AltDigitCodes[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

void Queue(uint8_t code) { KeyBuffer[KeyCount++] = code; }

void QueuePair(uint8_t second) {
  if (KeyCount > KeyBufferSize - 2) return;
  Queue(0);
  Queue(second);
}

void ShowKeyCaret() {
  plat::CreateCaret(ConsoleWindow, CellWidth, 2);
  plat::SetCaretPos(CursorCellX() * CellWidth, CursorCellY() * CellHeight + CaretOffsetY);
  plat::ShowCaret(ConsoleWindow);
}

void HideKeyCaret() {
  plat::HideCaret(ConsoleWindow);
  plat::DestroyCaret();
}

}  // namespace

void PumpMessages() {
  plat::Message m;
  while (plat::PeekMessage(m)) {
    if (m.id == plat::MsgQuit) Terminate();
    plat::TranslateMessage(m);
    plat::DispatchMessage(m);
  }
}

bool KeyAvailable() {
  EnsureConsoleWindow();
  PumpMessages();
  return KeyCount > 0;
}

uint8_t ReadKeyCode() {
  if (!KeyAvailable()) {
    Reading = true;
    if (Focused) ShowKeyCaret();
    do {
      plat::WaitMessage();
    } while (!KeyAvailable());
    if (Focused) HideKeyCaret();
    Reading = false;
  }
  uint8_t code = KeyBuffer[0];
  --KeyCount;
  std::memmove(KeyBuffer, KeyBuffer + 1, KeyCount);
  return code;
}

int QueuedKeyCount() { return KeyCount; }

bool QueueKeyCode(uint8_t code) {
  if (KeyCount >= KeyBufferSize) return false;
  Queue(code);
  return true;
}

bool KeyUpMessage(uint8_t vk) { return BrailleMode != 0 && ChordKeyUp(vk); }

void ResetKeyboard() {
  KeyCount = 0;
  Focused = Reading = false;
  SystemKeysToWindows = true;
  ExitCode = 0;
}

int ReadInputLine(char* buffer, int capacity) {
  int n = 0;
  const char backspace = 8;
  for (;;) {
    uint8_t ch = ReadKeyCode();
    if (ch == 13) break;
    if (ch == 8) {
      if (n > 0) {
        --n;
        WriteChars(&backspace, 1);
      }
    } else if (ch >= 32 && n < capacity - 2) {
      buffer[n++] = static_cast<char>(ch);
      char echo = static_cast<char>(ch);
      WriteChars(&echo, 1);
    }
  }
  buffer[n] = 13;
  buffer[n + 1] = 10;
  WriteChars("\r\n", 2);
  return n + 2;
}

void Terminate() {
  if (Focused && Reading) HideKeyCaret();
  plat::Exit(255);
}

void CloseConsole() {
  if (Created) {
    while (KeyAvailable()) ReadKeyCode();
    ReleaseConsoleFont();
    // Nothing reaches the console's handlers any more, so the destroy
    // message does not post a quit.
    plat::SetWindowProc(ConsoleWindow, nullptr);
    plat::DestroyWindow(ConsoleWindow);
    Created = false;
  }
  plat::Exit(ExitCode);
}

void KeyDownMessage(uint8_t vk) {
  if (SystemKeysToWindows && vk == plat::VkCancel) Terminate();
  const bool ctrl = plat::KeyDown(plat::VkControl);
  if (plat::KeyDown(plat::VkMenu)) {
    if (ctrl && vk == plat::VkF12) {
      SetBrailleMode(0);
      return;
    }
    if (ctrl && vk == plat::VkF11) {
      SetBrailleMode(BrailleMode + 1);
      return;
    }
    if (vk >= plat::Vk0 && vk <= plat::Vk9) {
      QueuePair(AltDigitCodes[vk - plat::Vk0]);
      return;
    }
    if (vk >= plat::VkA && vk <= plat::VkZ) {
      QueuePair(AltLetterCodes[vk - plat::VkA]);
      return;
    }
  }
  if (!ctrl && BrailleMode != 0 && ChordKeyDown(vk)) return;
  if (KeyCount > KeyBufferSize - 2) return;
  for (const SpecialKey& key : SpecialKeys) {
    if (key.vk != vk) continue;
    uint8_t second = key.plain;
    if (ctrl)
      second = key.ctrl;
    else if (vk == plat::VkInsert && plat::KeyDown(plat::VkShift))
      second = 254;
    QueuePair(second);
    return;
  }
}

void CharMessage(uint8_t ch) {
  if (BrailleMode != 0 &&
      (ch == ' ' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
    return;
  if (KeyCount == KeyBufferSize) return;
  const bool ctrl = plat::KeyDown(plat::VkControl);
  if (ch == 8 && ctrl)
    Queue(127);
  else if (ch == 13 && ctrl)
    Queue(10);
  else
    Queue(ch);
}

void SetFocusMessage() {
  Focused = true;
  if (Reading) ShowKeyCaret();
}

void KillFocusMessage() {
  if (Reading) HideKeyCaret();
  Focused = false;
}

void DestroyMessage() {
  ReleaseScreen();
  plat::PostQuitMessage(0);
  Created = false;
}

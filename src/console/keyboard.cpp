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

namespace keyboard {
TState State;
void Reset() { State = TState(); }
}  // namespace keyboard

namespace {

using keyboard::KeyBufferSize;
// Reset assigns into this same object, so the reference stays good after it.
keyboard::TState& S = keyboard::State;

struct SpecialKey {
  uint8_t vk;
  uint8_t plain;
  uint8_t ctrl;
};

// Both rows of codes run without gaps, so F12 gives 59 + 11 = 70 plain and 94 + 11 = 105 with
// Ctrl.
constexpr SpecialKey FunctionKey(int n) {
  return {static_cast<uint8_t>(plat::VkF1 + n - 1), static_cast<uint8_t>(KeyF1 + n - 1),
          static_cast<uint8_t>(KeyCtrlF1 + n - 1)};
}

const SpecialKey SpecialKeys[] = {
    FunctionKey(1),  FunctionKey(2),  FunctionKey(3),  FunctionKey(4),
    FunctionKey(5),  FunctionKey(6),  FunctionKey(7),  FunctionKey(8),
    FunctionKey(9),  FunctionKey(10), FunctionKey(11), FunctionKey(12),
    {plat::VkInsert, KeyInsert, KeyCtrlInsert}, {plat::VkDelete, KeyDelete, KeyDelete},
    {plat::VkHome, KeyHome, KeyCtrlHome},       {plat::VkEnd, KeyEnd, KeyCtrlEnd},
    {plat::VkPrior, KeyPgUp, KeyCtrlPgUp},      {plat::VkNext, KeyPgDn, KeyCtrlPgDn},
    {plat::VkUp, KeyUp, KeyCtrlUp},             {plat::VkDown, KeyDown, KeyCtrlDown},
    {plat::VkLeft, KeyLeft, KeyCtrlLeft},       {plat::VkRight, KeyRight, KeyCtrlRight},
};

// Second codes of Alt with A..Z, then with 0..9.
const uint8_t AltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Indexed by the digit itself, which puts Alt+0 first although its code, 129, follows that of
// Alt+9.
const uint8_t AltDigitCodes[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// Makes no check of its own: the caller must have seen KeyCount below KeyBufferSize, or the write
// lands past the buffer.
void Queue(uint8_t code) { S.KeyBuffer[S.KeyCount++] = code; }

// Queues both codes or neither. With 62 of the 64 places taken the pair still fits; with 63 it is
// dropped, since a lone 0 would make the reader take the next key for its second code.
void QueuePair(uint8_t second) {
  if (S.KeyCount > KeyBufferSize - 2) return;
  Queue(KeyExtended);
  Queue(second);
}

void ShowKeyCaret() {
  const window::TState& w = window::State;
  plat::CreateCaret(w.ConsoleWindow, w.CellWidth, 2);
  plat::SetCaretPos(CursorCellX() * w.CellWidth, CursorCellY() * w.CellHeight + w.CaretOffsetY);
  plat::ShowCaret(w.ConsoleWindow);
}

void HideKeyCaret() {
  plat::HideCaret(window::State.ConsoleWindow);
  plat::DestroyCaret();
}

}  // namespace

// Empties the message queue without waiting. The key handlers run inside the dispatch, so KeyCount
// may have grown on return; a quit message does not return at all.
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
  return S.KeyCount > 0;
}

// Gives one code a call, so a special key takes two: the 0, then its second code. The caret exists
// only during the wait; Reading is set first so that focus changes dispatched meanwhile show or
// hide it.
uint8_t ReadKeyCode() {
  if (!KeyAvailable()) {
    window::State.Reading = true;
    if (window::State.Focused) ShowKeyCaret();
    do {
      plat::WaitMessage();
    } while (!KeyAvailable());
    // Focus is looked at afresh: if it went during the wait, KillFocusMessage has already
    // destroyed the caret.
    if (window::State.Focused) HideKeyCaret();
    window::State.Reading = false;
  }
  uint8_t code = S.KeyBuffer[0];
  --S.KeyCount;
  std::memmove(S.KeyBuffer, S.KeyBuffer + 1, S.KeyCount);
  return code;
}

int QueuedKeyCount() { return S.KeyCount; }

// Guards a single place only. Whoever queues a pair through it must first see room for two, as
// BrailleDisplayKey does.
bool QueueKeyCode(uint8_t code) {
  if (S.KeyCount >= KeyBufferSize) return false;
  Queue(code);
  return true;
}

bool KeyUpMessage(uint8_t vk) { return braille::State.BrailleMode != 0 && ChordKeyUp(vk); }

// Two places stay reserved for the CR LF, so capacity must be at least 2: with 10, eight
// characters are kept, further ones are neither stored nor echoed, and 10 is returned. No zero
// byte is added.
int ReadInputLine(char* buffer, int capacity) {
  int n = 0;
  const char backspace = KeyBackspace;
  for (;;) {
    uint8_t ch = ReadKeyCode();
    if (ch == KeyEnter) break;
    if (ch == KeyBackspace) {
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
  // The same two conditions under which the caret is shown, as this can run from the pump inside
  // ReadKeyCode's wait.
  if (window::State.Focused && window::State.Reading) HideKeyCaret();
  plat::Exit(255);
}

void CloseConsole() {
  if (window::State.Created) {
    while (KeyAvailable()) ReadKeyCode();
    ReleaseConsoleFont();
    // Nothing reaches the console's handlers any more, so the destroy
    // message does not post a quit.
    plat::SetWindowProc(window::State.ConsoleWindow, nullptr);
    plat::DestroyWindow(window::State.ConsoleWindow);
    // Done by hand, because DestroyMessage no longer runs for this window.
    window::State.Created = false;
  }
  plat::Exit(S.ExitCode);
}

void KeyDownMessage(uint8_t vk) {
  if (S.SystemKeysToWindows && vk == plat::VkCancel) Terminate();
  const bool ctrl = plat::KeyDown(plat::VkControl);
  // Alt is settled before the chord keyboard and the table. Keys not matched here go on below, so
  // Alt+F1 can still queue F1's plain pair, 0 and 59.
  if (plat::KeyDown(plat::VkMenu)) {
    if (ctrl && vk == plat::VkF12) {
      SetBrailleMode(0);
      return;
    }
    if (ctrl && vk == plat::VkF11) {
      SetBrailleMode(braille::State.BrailleMode + 1);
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
  if (!ctrl && braille::State.BrailleMode != 0 && ChordKeyDown(vk)) return;
  if (S.KeyCount > KeyBufferSize - 2) return;
  for (const SpecialKey& key : SpecialKeys) {
    if (key.vk != vk) continue;
    uint8_t second = key.plain;
    if (ctrl)
      second = key.ctrl;
    else if (vk == plat::VkInsert && plat::KeyDown(plat::VkShift))
      second = KeyShiftInsert;
    QueuePair(second);
    return;
  }
}

// In Braille mode plain letters and the space are dropped here, while digits, accented letters and
// control codes still pass.
void CharMessage(uint8_t ch) {
  if (braille::State.BrailleMode != 0 &&
      (ch == ' ' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
    return;
  if (S.KeyCount == KeyBufferSize) return;
  const bool ctrl = plat::KeyDown(plat::VkControl);
  if (ch == KeyBackspace && ctrl)
    Queue(KeyCtrlBackspace);
  else if (ch == KeyEnter && ctrl)
    Queue(KeyCtrlEnter);
  else
    Queue(ch);
}

void SetFocusMessage() {
  window::State.Focused = true;
  if (window::State.Reading) ShowKeyCaret();
}

void KillFocusMessage() {
  if (window::State.Reading) HideKeyCaret();
  window::State.Focused = false;
}

// The quit posted here reaches PumpMessages, which ends the program through Terminate with code
// 255, not with ExitCode.
void DestroyMessage() {
  ReleaseScreen();
  plat::PostQuitMessage(0);
  window::State.Created = false;
}

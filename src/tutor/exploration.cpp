// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard exploration. While it runs, Alt combinations, F10 and
// Ctrl+Break reach it as keys; Esc ends it. Every key is written and named:
// characters spelled, named keys by their catalog message, and keys that
// give no character (Shift, Alt, the Windows keys...) once they are let go.
#include "tutor/exploration.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "console/window.h"
#include "platform/platform.h"
#include "speech/numbers.h"
#include "speech/speech.h"
#include "tutor/messages.h"

#include <string>

namespace {

struct THeldKey {
  uint8_t vk;
  const char* key;     // catalog key
  bool restoreWindow;  // the desktop takes the focus when it is let go
};

// Examined in this order on every poll.
const THeldKey HeldKeyTable[10] = {
    {plat::VkShift, "KVSHIFT", false},   {plat::VkRMenu, "KVCTLALT", false},
    {plat::VkControl, "KVCONTRL", false}, {plat::VkLMenu, "KVALT", false},
    {plat::VkLWin, "KVBLWIN", true},     {plat::VkRWin, "KVBRWIN", true},
    {plat::VkApps, "KVBRAPPL", false},   {plat::VkPause, "KVBPAUSE", false},
    {plat::VkScroll, "KVBSLOCK", false}, {plat::VkSnapshot, "KVBPRSCR", false},
};

constexpr unsigned IdlePoll = 100;     // ms between looks at locks and held keys
constexpr unsigned ReleasePoll = 50;   // ms between looks at a held key

struct TNamedKey {
  uint8_t code;
  const char* key;
};

// Extended codes said by their catalog message.
const TNamedKey NamedExtendedKeys[] = {
    {KeyF10, "KVTECF10"},  {KeyHome, "KVTECHOM"},  {KeyUp, "KVTECCIM"},     {KeyPgUp, "KVTECPGU"},
    {KeyLeft, "KVTECESQ"}, {KeyRight, "KVTECDIR"}, {KeyEnd, "KVTECEND"},    {KeyDown, "KVTECBAI"},
    {KeyPgDn, "KVTECPGD"}, {KeyInsert, "KVTECINS"}, {KeyDelete, "KVTECDEL"},
};

void OrdinaryKey(uint8_t code) {
  switch (code) {
    case KeyBackspace: SpeakMessage("KVTECBS", 0); return;
    case KeyTab: SpeakMessage("KVTECTAB", 0); return;
    case KeyEnter:
      SpeakMessage("KVTECENT", 0);
      ConsoleWriteLn("");
      return;
    case KeyEsc: SpeakMessage("KVTECESC", 0); return;
    case KeySpace: SpeakMessage("KVTECBCO", 0); return;
    case 39: SpeakMessage("KVTECAPO", 0); return;
    case 180: SpeakMessage("KVTECAGU", 0); return;
    case KeyReadAll: PlayBeep(); return;
    default: break;
  }
  // Control codes (Ctrl with a letter) are only marked by the blank.
  if (code > KeySpace) WriteAndSpell(std::string(1, static_cast<char>(code)), 0);
}

void ExtendedKey(uint8_t code) {
  if ((code >= KeyF1 && code <= KeyF7) || code == KeyF9) {
    WriteAndSpell("f", 0);
    WriteAndSpell(std::string(1, static_cast<char>('1' + code - KeyF1)), 0);
    return;
  }
  if (code == KeyF11 || code == KeyF12) {  // the number said as a number
    WriteAndSpell("f", 0);
    SpeakWrite(code == KeyF11 ? "11" : "12");
    return;
  }
  for (const TNamedKey& k : NamedExtendedKeys) {
    if (k.code == code) {
      SpeakMessage(k.key, 0);
      return;
    }
  }
}

void WaitForSilence() {
  while (SpeechBusy()) plat::WaitMessage();
}

}  // namespace

void ReadExtendedKey(uint8_t& keyCode, uint8_t& extendedCode) {
  for (;;) {
    if (!KeyAvailable() && SpeechBusy()) plat::WaitMessage();
    extendedCode = KeySpace;
    keyCode = ReadKeyCode();
    if (keyCode == KeyExtended) {
      extendedCode = ReadKeyCode();
      // Alt+Q, Alt+W and Alt+E lead in the code that follows them.
      if (extendedCode >= KeyAltQ && extendedCode <= KeyAltE) keyCode = ReadKeyCode();
    }
    if (keyCode == KeyIgnored) continue;
    if (keyCode == KeyExtended && extendedCode == KeyF8) {
      SpeakCurrentTime();
      continue;
    }
    if (keyCode == KeyExtended && extendedCode == KeyCtrlF8) {
      SpeakCurrentDate();
      continue;
    }
    return;
  }
}

int LockState() {
  int state = 0;
  if (plat::GetKeyState(plat::VkNumLock) & 1) state |= NumLockBit;
  if (plat::GetKeyState(plat::VkCapital) & 1) state |= CapsLockBit;
  return state;
}

void AnnounceLockChanges(int& remembered) {
  const int now = LockState();
  const int changed = now ^ remembered;
  remembered = now;
  if (changed & NumLockBit) SpeakMessage((now & NumLockBit) ? "KVNUM" : "KVNONUM", 0);
  if (changed & CapsLockBit) SpeakMessage((now & CapsLockBit) ? "KVCAPS" : "KVNOCAPS", 0);
}

bool AnnounceHeldKeys() {
  bool announced = false;
  for (const THeldKey& held : HeldKeyTable) {
    if (!plat::KeyDown(held.vk)) continue;
    for (;;) {
      // A key typed while this one is held (a capital letter with Shift) is
      // the user's next key: it is answered first, and the held key only if
      // it is still down at a later poll. Dropping it would lose the letter.
      if (KeyAvailable()) return announced;
      if (!plat::KeyDown(held.vk)) break;
      Pause(ReleasePoll);
    }
    DiscardKeys();
    SpeakMessage(held.key, 0);
    WaitForSilence();
    if (held.restoreWindow) {
      plat::ShowWindow(window::State.ConsoleWindow, plat::ShowMinimized);
      plat::ShowWindow(window::State.ConsoleWindow, plat::ShowNormal);
    }
    announced = true;
  }
  return announced;
}

void KeyboardExploration() {
  SetBackgroundColor(4);
  SpeakMessage("KVTECLE", 1);
  SpeakMessage("KVFIMTEC", 1);
  SetBackgroundColor(0);
  ConsoleWriteLn("");
  int locks = LockState();  // the state found at the start is not announced
  keyboard::State.SystemKeysToWindows = false;
  for (;;) {
    if (!KeyAvailable()) {
      Pause(IdlePoll);
      AnnounceLockChanges(locks);
      AnnounceHeldKeys();
      continue;
    }
    uint8_t code = 0, extended = 0;
    ReadExtendedKey(code, extended);
    if (code != KeyExtended)
      OrdinaryKey(code);
    else
      ExtendedKey(extended);
    // Enter has ended the line; every other name is followed by a blank so
    // that the names of keys pressed in a row stand on one line.
    if (code != KeyEnter) ConsoleWrite(" ");
    if (code == KeyEsc) break;
  }
  keyboard::State.SystemKeysToWindows = true;
  ConsoleWriteLn("");
  SetBackgroundColor(4);
  SpeakMessage("KVFIMTST", 0);
  SetBackgroundColor(0);
  ConsoleWriteLn("");
  ConsoleWriteLn("");
}

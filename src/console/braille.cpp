// SPDX-License-Identifier: GPL-3.0-or-later
// The Braille chord keyboard. Chords are gathered from key-downs and end
// when every key of them is up; the cell's character then goes into the key
// queue like any typed one.
#include "console/braille.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "platform/platform.h"

namespace braille {
TState State;
void Reset() { State = TState(); }
}  // namespace braille

// Rows: dots 4-6 (bits 8, 16, 32 divided by 8); columns: dots 1-3.
const uint8_t BrailleCells[64] = {
    32,  97,  44,  98,  39,  107, 59,  108,  // space a , b ' k ; l
    94,  99,  105, 102, 237, 109, 115, 112,  // ^ c i f í m s p
    126, 101, 58,  104, 42,  111, 33,  114,  // ~ e : h * o ! r
    172, 100, 106, 103, 227, 110, 116, 113,  // ¬ d j g ã n t q
    253, 226, 63,  234, 45,  117, 34,  118,  // ý â ? ê - u " v
    123, 238, 245, 224, 243, 120, 232, 231,  // { î õ à ó x è ç
    36,  251, 255, 252, 125, 122, 61,  225,  // $ û ÿ ü } z = á
    95,  244, 119, 239, 35,  121, 250, 233,  // _ ô w ï # y ú é
};

namespace {

constexpr uint8_t SpaceBit = 64;
constexpr uint8_t None = 254;  // no character: a sign was taken, or nothing was chorded
constexpr uint8_t CapitalSign = 123;
constexpr uint8_t NumberSign = 35;

braille::TState& S = braille::State;

uint8_t DotBit(uint8_t vk) {
  switch (vk) {
    case 'F': return 1;
    case 'D': return 2;
    case 'S': return 4;
    case 'J': return 8;
    case 'K': return 16;
    case 'L': return 32;
    case plat::VkSpace: return SpaceBit;
    default: return 0;
  }
}

bool IsLetter(uint8_t vk) { return vk >= plat::VkA && vk <= plat::VkZ; }

uint32_t SeenBit(uint8_t vk) { return vk == plat::VkSpace ? 1u << 26 : 1u << (vk - plat::VkA); }

void ClearSigns() { S.CapitalNext = S.CapsLock = S.NumberMode = false; }

void Tone(unsigned hz) {
  StartTone(hz);
  Pause(200);
  StopTone();
}

uint8_t Signs(uint8_t ch) {
  if (S.NumberMode) {
    if (ch == '\'')
      ch = '.';
    else if (ch >= 'a' && ch <= 'i')
      ch = static_cast<uint8_t>('1' + (ch - 'a'));
    else if (ch == 'j')
      ch = '0';
    else if (ch == '~')
      S.NumberMode = false;
  }
  if ((S.CapitalNext || S.CapsLock) && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
  if (ch == NumberSign) {
    S.NumberMode = true;
    return None;
  }
  if (ch == CapitalSign) {
    if (S.CapitalNext) S.CapsLock = true;
    S.CapitalNext = true;
    return None;
  }
  S.CapitalNext = false;
  return ch;
}

}  // namespace

void SetBrailleMode(int mode) {
  if (mode > 2) mode = 1;
  if (mode <= 0) {
    mode = 0;
    S.Chord = S.HeldKeys = 0;
    S.SeenDown = 0;
    ClearSigns();
    if (S.BrailleMode != 0) Tone(100);
  } else {
    Tone(800);
    Tone(mode == 1 ? 1600 : 400);
  }
  S.BrailleMode = mode;
}

bool ChordKeyDown(uint8_t vk) {
  if (IsLetter(vk) || vk == plat::VkSpace) S.SeenDown |= SeenBit(vk);
  const uint8_t bit = DotBit(vk);
  // An auto-repeated key-down only sets the same bit again.
  S.Chord |= bit;
  S.HeldKeys |= bit;
  return bit != 0;
}

bool ChordKeyUp(uint8_t vk) {
  if (plat::KeyDown(plat::VkControl) || !(vk == plat::VkSpace || IsLetter(vk))) {
    ClearSigns();
    return false;
  }
  // A key that went down with Ctrl or Alt held (or before the mode was on)
  // was never part of a chord: its key-up must not type an empty cell.
  const bool seen = (S.SeenDown & SeenBit(vk)) != 0;
  S.SeenDown &= ~SeenBit(vk);
  S.HeldKeys &= static_cast<uint8_t>(~DotBit(vk));
  if (S.HeldKeys != 0) return true;
  uint8_t result = None;
  if (S.Chord >= SpaceBit) {
    ClearSigns();
    result = S.Chord == SpaceBit ? KeySpace : (BrailleCells[S.Chord & 63] & 31);
  } else if (S.Chord != 0 || seen) {
    result = BrailleCells[S.Chord];
    if (S.BrailleMode == 2) result = Signs(result);
  }
  if (result != None) QueueKeyCode(result);
  S.Chord = 0;
  return true;
}

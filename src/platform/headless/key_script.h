// SPDX-License-Identifier: GPL-3.0-or-later
// The key file of the headless backend: parsing, and the keyboard layout
// that turns keys into characters and characters into keys.
//
// One item per line:
//   # a comment
//   Esc                  press and release a named key
//   Ctrl+Alt+F11         keys joined by + are pressed in order, released in reverse
//   "ação, 12"           type these characters (UTF-8 in the file)
//   down Shift           hold a key (up Shift releases it); down F+D holds
//                        several, up F+D releases them together
//   repeat F 3           three auto-repeated key-downs of a held key
//   wait 250             the next item comes 250 ms after the previous one
//   screen               records the screen's rows in the event log
// An item without a preceding wait comes once the program has been quiet
// for 500 ms. Key names are matched without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

// One key as written in the file. AltGr stands for two keys (left Ctrl and
// right Alt), hence the list.
struct KeyPart {
  std::string name;          // canonical name, as the event lines show it
  std::vector<uint8_t> vks;  // sided virtual keys, pressed in this order
};

enum class ItemKind { Press, Type, Hold, Release, Pause, Repeat, Screen };

struct ScriptItem {
  ItemKind kind = ItemKind::Pause;
  int line = 0;
  bool timed = false;        // comes waitMs after the previous item
  unsigned waitMs = 0;
  std::vector<KeyPart> keys; // Press, Hold, Release: all parts; Repeat: one part
  unsigned repeats = 0;      // Repeat: how many key-downs
  std::string text;          // Type: Windows-1252
  std::string textUtf8;      // Type: as written, for the event lines
};

// Parses a whole key file. On a malformed line: false, items empty and
// error "line N: ...".
bool ParseKeyScript(const std::string& text, std::vector<ScriptItem>& items,
                    std::string& error);

// Looks up one key name ("Esc", "f1", "a", ",", "AltGr"). False if unknown.
bool LookupKey(const std::string& name, KeyPart& out);

// The Windows-1252 character a key gives in the given state, or -1. Alt
// alone types nothing; Ctrl with Alt (AltGr) types the layout's third level
// ("/" on Q, "°" on E, ...); Ctrl with a letter gives its control code, and
// with the keys of \ ] 6 - the codes 28 to 31.
int KeyChar(int vk, bool shift, bool ctrl, bool alt, bool capsLock, bool numLock);

// The key that types character c on our layout, and whether it needs Shift.
// Accented letters give their base letter's key (the dead key is not
// simulated); characters without a key give the packet key 0xE7.
struct TypedKey {
  uint8_t vk = 0;
  bool shift = false;
};
TypedKey KeyForChar(uint8_t c);

// The canonical name of a virtual key ("Esc", "F1", "A", "Shift", "Vk 0xE7").
std::string KeyName(int vk);

// Keys whose messages carry the extended-key flag.
bool IsExtendedKey(int vk);

}  // namespace plat::headless

// SPDX-License-Identifier: GPL-3.0-or-later
// Key file parsing and the simulated Brazilian (ABNT2-like) layout.
#include "platform/headless/key_script.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"

#include <cctype>
#include <cstdio>

namespace plat::headless {

namespace {

// One row of the name table: a name as written in a key file and the one or two virtual keys it
// stands for. A nonzero vk2 marks a name that presses two keys together, which LookupKey returns
// as a single KeyPart with both codes in order.
struct NamedKey {
  const char* name;  // canonical first, then aliases share the same vks
  uint8_t vk1;
  uint8_t vk2;  // second key for AltGr, else 0
};

// Order matters here. KeyName returns the first row whose vk1 fits, so the name to be reported has
// to stand before its aliases: PageUp is read like PgUp but reported as PgUp. Names are compared
// in lower case on both sides. The plain names Shift, Ctrl and Alt mean the left-hand keys.
const NamedKey kNamedKeys[] = {
    {"Esc", VkEscape, 0},       {"Escape", VkEscape, 0},   {"Enter", VkReturn, 0},
    {"Return", VkReturn, 0},    {"Tab", VkTab, 0},         {"Backspace", VkBack, 0},
    {"Space", VkSpace, 0},      {"Insert", VkInsert, 0},   {"Ins", VkInsert, 0},
    {"Delete", VkDelete, 0},    {"Del", VkDelete, 0},      {"Home", VkHome, 0},
    {"End", VkEnd, 0},          {"PgUp", VkPrior, 0},      {"PageUp", VkPrior, 0},
    {"PgDn", VkNext, 0},        {"PageDown", VkNext, 0},   {"Up", VkUp, 0},
    {"Down", VkDown, 0},        {"Left", VkLeft, 0},       {"Right", VkRight, 0},
    {"F1", 0x70, 0},            {"F2", 0x71, 0},           {"F3", 0x72, 0},
    {"F4", 0x73, 0},            {"F5", 0x74, 0},           {"F6", 0x75, 0},
    {"F7", 0x76, 0},            {"F8", 0x77, 0},           {"F9", 0x78, 0},
    {"F10", 0x79, 0},           {"F11", 0x7A, 0},          {"F12", 0x7B, 0},
    {"Shift", VkLShift, 0},     {"LShift", VkLShift, 0},   {"RShift", VkRShift, 0},
    {"Ctrl", VkLControl, 0},    {"Control", VkLControl, 0}, {"LCtrl", VkLControl, 0},
    {"RCtrl", VkRControl, 0},   {"Alt", VkLMenu, 0},       {"LAlt", VkLMenu, 0},
    {"RAlt", VkRMenu, 0},       {"AltGr", VkLControl, VkRMenu},
    {"LWin", VkLWin, 0},        {"RWin", VkRWin, 0},       {"Apps", VkApps, 0},
    {"Pause", VkPause, 0},      {"Break", VkCancel, 0},    {"ScrollLock", VkScroll, 0},
    {"PrintScreen", VkSnapshot, 0}, {"CapsLock", VkCapital, 0}, {"NumLock", VkNumLock, 0},
    {"Num0", 0x60, 0},          {"Num1", 0x61, 0},         {"Num2", 0x62, 0},
    {"Num3", 0x63, 0},          {"Num4", 0x64, 0},         {"Num5", 0x65, 0},
    {"Num6", 0x66, 0},          {"Num7", 0x67, 0},         {"Num8", 0x68, 0},
    {"Num9", 0x69, 0},          {"Num*", VkMultiply, 0},   {"Num+", VkAdd, 0},
    {"Num-", VkSubtract, 0},    {"Num.", VkDecimal, 0},    {"Num/", VkDivide, 0},
};

// Keys of the character rows besides letters and digits: unshifted and
// shifted character (Windows-1252 codes); dead keys give no character when
// pressed alone but still type theirs in quoted text.
struct LayoutKey {
  // Read in both directions: KeyChar goes from key to character and KeyForChar from character to
  // key, so a change to a row alters typed text and single presses alike.
  uint8_t vk;
  uint8_t plain, shifted;
  bool dead;
};

const LayoutKey kLayout[] = {
    {VkOemMinus, '-', '_', false}, {VkOemPlus, '=', '+', false},
    {VkOem4, 0xB4 /* acute */, '`', true}, {VkOem6, '[', '{', false},
    {VkOem1, 0xE7 /* c cedilla */, 0xC7, false}, {VkOem7, '~', '^', true},
    {VkOem5, ']', '}', false}, {VkOem102, '\\', '|', false},
    {VkOemComma, ',', '<', false}, {VkOemPeriod, '.', '>', false},
    {VkOem2, ';', ':', false}, {VkAbnt1, '/', '?', false},
    {VkOem3, '\'', '"', false},
};

// The AltGr level (Windows-1252 codes).
struct AltGrKey {
  uint8_t vk;
  uint8_t ch;
};

// Only KeyChar reads this table, when Ctrl and Alt are both down. KeyForChar does not search it,
// so a character found only here, such as 0xB2, is not traced back to its key.
const AltGrKey kAltGr[] = {
    {'Q', '/'}, {'W', '?'}, {'E', 0xB0}, {'1', 0xB9}, {'2', 0xB2}, {'3', 0xB3},
    {'4', 0xA3}, {'5', 0xA2}, {'6', 0xAC}, {VkOemPlus, 0xA7}, {VkOem6, 0xAA},
    {VkOem5, 0xBA}, {VkAbnt1, 0xB0},
};

// Shift with the digit keys 0..9.
const char kShiftedDigits[] = ")!@#$%\xA8&*(";  // 6 gives the dead diaeresis

// Stands for a character that no key of this layout gives. KeyForChar answers it as a last resort
// and LookupKey refuses it as a key name.
constexpr uint8_t VkPacket = 0xE7;

// Decodes UTF-8 into Windows-1252; false with the offending text in bad.
bool Utf8To1252(const std::string& in, std::string& out, std::string& bad) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp = 0;
    size_t n = 0;
    // The lead byte gives the sequence length and the top bits of the code point; each
    // continuation byte then adds six bits. For C3 A7, 0xC3 & 0x1F is 3, and (3 << 6) | 0x27 is
    // 0xE7, the c cedilla.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else { bad = "invalid UTF-8"; return false; }
    // Has to come before the loop below, which reads n - 1 further bytes without checking the end
    // of the string.
    if (i + n > in.size()) { bad = "invalid UTF-8"; return false; }
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(in[i + k]);
      if ((d & 0xC0) != 0x80) { bad = "invalid UTF-8"; return false; }
      cp = (cp << 6) | (d & 0x3F);
    }
    int b = cp1252::FromUnicode(cp);
    if (b < 0) {
      bad = "\"" + in.substr(i, n) + "\" has no Windows-1252 code";
      return false;
    }
    // Tab is the one control character accepted in text; KeyForChar has a key for it.
    if (b < 32 && b != '\t') {
      bad = "control character in the text";
      return false;
    }
    out += static_cast<char>(b);
    i += n;
  }
  return true;
}

// Splits "Ctrl+Alt+F11" into its parts; a '+' that would leave a part empty
// belongs to the part ("Ctrl++" has the parts "Ctrl" and "+", "Num+" is one).
std::vector<std::string> SplitCombo(const std::string& s) {
  // A '+' splits only when something other than "num" has been collected. "Ctrl++" pushes "Ctrl",
  // then finds cur empty and keeps the second '+' as a part. "Ctrl+" leaves an empty last part,
  // which LookupKey rejects, so the caller reports an unknown key.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '+' && !cur.empty() && Lower(cur) != "num") {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Takes plain digits only, so signs and blanks are refused. The limit of nine digits keeps the
// value at 999999999 or less, which fits 32 bits and keeps stoul from throwing. ms is left
// untouched on failure. Repeat counts are read with it too.
bool ParseWait(const std::string& arg, unsigned& ms) {
  if (arg.empty() || arg.size() > 9) return false;
  for (char c : arg)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  ms = static_cast<unsigned>(std::stoul(arg));
  return true;
}

}  // namespace

// Tries the name table first, then a single character of the layout. On success out.vks holds the
// keys in the order of pressing and out.name the name to report; on failure out.vks is empty.
bool LookupKey(const std::string& name, KeyPart& out) {
  out = KeyPart{};
  if (name.empty()) return false;
  const std::string low = Lower(name);
  for (const NamedKey& k : kNamedKeys) {
    if (Lower(k.name) != low) continue;
    // Report aliases under the canonical name of their key.
    out.name = KeyName(k.vk1);
    // KeyName would answer "Ctrl" for the first of the two keys, so a two-key name keeps its own.
    if (k.vk2) out.name = k.name;  // AltGr
    out.vks.push_back(k.vk1);
    if (k.vk2) out.vks.push_back(k.vk2);
    return true;
  }
  std::string one, bad;
  if (!Utf8To1252(name, one, bad) || one.size() != 1) return false;
  unsigned char c = static_cast<unsigned char>(one[0]);
  if (std::isalnum(c)) {
    // Upper case because the virtual key of a letter is its capital's code. "Ctrl+c" and "Ctrl+C"
    // therefore name the same keys, and neither implies Shift.
    out.vks.push_back(static_cast<uint8_t>(std::toupper(c)));
  } else {
    TypedKey t = KeyForChar(c);
    // A key is named by its unshifted character: "/" is accepted, while "?" is refused because it
    // would need a Shift that the script did not ask for.
    if (t.shift || t.vk == VkPacket || t.vk == VkSpace || t.vk == VkTab) return false;
    // Accented letters share their base letter's key; they are not key names.
    if (t.vk >= VkA && t.vk <= VkZ) return false;
    out.vks.push_back(t.vk);
  }
  out.name = KeyName(out.vks[0]);
  return true;
}

// Answers the character code a key-down gives under the given modifier and lock states, or -1 when
// it gives none. The order of the tests carries the rules: Alt is settled first, then the keys
// whose character ignores Shift and Ctrl, then Ctrl combinations, and last plain and shifted
// characters.
int KeyChar(int vk, bool shift, bool ctrl, bool alt, bool capsLock, bool numLock) {
  // Ctrl with Alt is AltGr, which types the third level of a few keys;
  // Alt alone types nothing.
  if (alt) {
    if (!ctrl) return -1;
    for (const AltGrKey& k : kAltGr)
      if (k.vk == vk) return k.ch;
    return -1;
  }
  switch (vk) {
    case VkReturn: return 13;
    case VkEscape: return 27;
    case VkTab: return 9;
    case VkBack: return 8;
    case VkSpace: return 32;
    default: break;
  }
  if (vk >= VkA && vk <= VkZ) {
    // The low five bits of the letter give its control code: 'C' is 67, and 67 & 31 is 3.
    if (ctrl) return vk & 31;
    // Shift and Caps Lock cancel each other. With both on the two are equal, so 'A' (65) becomes
    // 97, 'a'.
    return (shift != capsLock) ? vk : vk + 32;
  }
  if (ctrl) {
    // The signs' control codes, on the keys of this layout that carry them.
    switch (vk) {
      case VkOem102: return 28;   // Ctrl+backslash
      case VkOem5: return 29;     // Ctrl+]
      case Vk0 + 6: return 30;    // Ctrl+^
      case VkOemMinus: return 31; // Ctrl+_
      default: return -1;
    }
  }
  if (vk >= Vk0 && vk <= Vk9) {
    if (!shift) return vk;
    unsigned char c = static_cast<unsigned char>(kShiftedDigits[vk - Vk0]);
    // Shift+6 is a dead key and gives no character by itself, like the dead rows of kLayout.
    return c == 0xA8 ? -1 : c;
  }
  // Without Num Lock the number keys and the decimal key give no character; the four operator keys
  // below ignore the lock.
  if (vk >= VkNumpad0 && vk <= VkNumpad9) return numLock ? '0' + (vk - VkNumpad0) : -1;
  switch (vk) {
    case VkMultiply: return '*';
    case VkAdd: return '+';
    case VkSubtract: return '-';
    case VkDivide: return '/';
    case VkDecimal: return numLock ? ',' : -1;
    default: break;
  }
  for (const LayoutKey& k : kLayout) {
    if (k.vk != vk) continue;
    if (k.dead) return -1;
    // The c cedilla key follows Caps Lock as the letters do; the sign keys heed Shift alone.
    bool upper = vk == VkOem1 ? (shift != capsLock) : shift;
    return upper ? k.shifted : k.plain;
  }
  return -1;
}

// The reverse of KeyChar for typed text: the key and whether Shift goes with it. Dead keys are
// matched too, so '~' gives VkOem7 without Shift, although KeyChar answers -1 for that key. The
// caller must therefore take the character from the text and not from the key.
TypedKey KeyForChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return {static_cast<uint8_t>(c - 32), false};
  if (c >= 'A' && c <= 'Z') return {c, true};
  if (c >= '0' && c <= '9') return {c, false};
  if (c == ' ') return {VkSpace, false};
  if (c == '\t') return {VkTab, false};
  for (int d = 0; d < 10; ++d)
    if (static_cast<uint8_t>(kShiftedDigits[d]) == c) return {static_cast<uint8_t>(Vk0 + d), true};
  for (const LayoutKey& k : kLayout) {
    if (k.plain == c) return {k.vk, false};
    if (k.shifted == c) return {k.vk, true};
  }
  // Accented letters: the key of the base letter (the dead key before it is
  // left out).
  static const std::string lowerSets[] = {W("àáâãä"), W("èéêë"), W("ìíîï"), W("òóôõö"),
                                          W("ùúûü"), W("ñ"), W("ýÿ")};
  static const std::string upperSets[] = {W("ÀÁÂÃÄ"), W("ÈÉÊË"), W("ÌÍÎÏ"), W("ÒÓÔÕÖ"),
                                          W("ÙÚÛÜ"), W("Ñ"), W("Ý")};
  // Runs parallel to the two set arrays: the letter at index i is the key for every character in
  // lowerSets[i] and upperSets[i]. A new set needs its letter here and a higher loop limit.
  static const char bases[] = "AEIOUNY";
  for (int i = 0; i < 7; ++i) {
    if (lowerSets[i].find(static_cast<char>(c)) != std::string::npos)
      return {static_cast<uint8_t>(bases[i]), false};
    if (upperSets[i].find(static_cast<char>(c)) != std::string::npos)
      return {static_cast<uint8_t>(bases[i]), true};
  }
  return {VkPacket, false};
}

// The name comes back as UTF-8. Generic and left-hand modifiers share one name, while the
// right-hand ones keep theirs, such as RShift. Layout keys are named by their unshifted character,
// and a key found nowhere gets its hex code, so the result is never empty.
std::string KeyName(int vk) {
  switch (vk) {
    case VkShift: case VkLShift: return "Shift";
    case VkControl: case VkLControl: return "Ctrl";
    case VkMenu: case VkLMenu: return "Alt";
    default: break;
  }
  if ((vk >= VkA && vk <= VkZ) || (vk >= Vk0 && vk <= Vk9)) return std::string(1, static_cast<char>(vk));
  for (const NamedKey& k : kNamedKeys)
    if (k.vk1 == vk && k.vk2 == 0) return k.name;
  for (const LayoutKey& k : kLayout)
    if (k.vk == vk) return cp1252::ToUtf8(std::string(1, static_cast<char>(k.plain)));
  char buf[16];
  std::snprintf(buf, sizeof buf, "Vk 0x%02X", vk & 0xFF);
  return buf;
}

// The keys that Windows reports with the extended-key flag. Enter is not among them, since
// VkReturn alone cannot tell the main key from the numeric pad's.
bool IsExtendedKey(int vk) {
  switch (vk) {
    case VkInsert: case VkDelete: case VkHome: case VkEnd: case VkPrior: case VkNext:
    case VkLeft: case VkRight: case VkUp: case VkDown: case VkRControl: case VkRMenu:
    case VkLWin: case VkRWin: case VkApps: case VkDivide: case VkNumLock: case VkSnapshot:
    case VkCancel:
      return true;
    default:
      return false;
  }
}

// Reads the file line by line into items. A wait makes no item of its own but is carried to the
// next one. The first bad line ends the parse with items empty and error set.
bool ParseKeyScript(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  items.clear();
  error.clear();
  std::string body = text;
  if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);

  // Kept apart from waitMs because "wait 0" still makes the next item timed, unlike an item with
  // no wait before it.
  bool pendingWait = false;
  unsigned waitMs = 0;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    items.clear();
    return false;
  };
  while (pos <= body.size()) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) nl = body.size();
    std::string line = Trim(body.substr(pos, nl - pos));
    pos = nl + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') {
      // Blank and comment lines leave a pending wait alone, so it still reaches the next real
      // item. The test for the last line is needed because pos would otherwise pass the end only
      // one turn later.
      if (nl == body.size()) break;
      continue;
    }
    ScriptItem item;
    item.line = lineNo;
    item.timed = pendingWait;
    item.waitMs = waitMs;

    std::string first = line, rest;
    size_t sp = line.find_first_of(" \t");
    if (sp != std::string::npos) {
      first = line.substr(0, sp);
      rest = Trim(line.substr(sp + 1));
    }
    const std::string verb = Lower(first);

    // Tested before the verbs, since the split at the first blank may have cut through the text.
    // Only the outer quotes are removed; quotes and blanks inside are typed as they stand.
    if (line[0] == '"') {
      if (line.size() < 2 || line.back() != '"') return fail("text without its closing quote");
      item.textUtf8 = line.substr(1, line.size() - 2);
      if (item.textUtf8.empty()) return fail("empty text");
      std::string bad;
      if (!Utf8To1252(item.textUtf8, item.text, bad)) return fail(bad);
      item.kind = ItemKind::Type;
    } else if (verb == "wait" && !rest.empty()) {
      unsigned ms = 0;
      if (!ParseWait(rest, ms)) return fail("\"wait\" needs a whole number of milliseconds, not \"" + rest + "\"");
      // Several waits in a row add up.
      waitMs = (pendingWait ? waitMs : 0) + ms;
      pendingWait = true;
      if (nl == body.size()) break;
      continue;
    } else if (verb == "wait") {
      return fail("\"wait\" needs a number of milliseconds");
    } else if (verb == "screen" && rest.empty()) {
      item.kind = ItemKind::Screen;
    } else if ((verb == "down" || verb == "up") && !rest.empty()) {
      // Several keys joined by + go down (or up) together, in that order.
      for (const std::string& part : SplitCombo(rest)) {
        KeyPart k;
        if (!LookupKey(part, k)) return fail("unknown key \"" + part + "\"");
        item.keys.push_back(k);
      }
      item.kind = verb == "down" ? ItemKind::Hold : ItemKind::Release;
    } else if (verb == "repeat" && !rest.empty()) {
      // The name is looked up whole, without SplitCombo, so a combination such as Ctrl+A is
      // refused here. A missing count means one press.
      std::string name = rest, count;
      size_t blank = rest.find_first_of(" \t");
      if (blank != std::string::npos) {
        name = rest.substr(0, blank);
        count = Trim(rest.substr(blank + 1));
      }
      unsigned times = 1;
      if (!count.empty() && (!ParseWait(count, times) || times == 0 || times > 1000))
        return fail("\"repeat\" takes a key and a count of 1 to 1000, not \"" + count + "\"");
      KeyPart k;
      if (!LookupKey(name, k)) return fail("unknown key \"" + name + "\"");
      item.kind = ItemKind::Repeat;
      item.keys.push_back(k);
      item.repeats = times;
    } else {
      // Key combinations contain no blanks, so a line that has one and matched no verb is reported
      // as an unknown item and not as an unknown key.
      if (sp != std::string::npos) return fail("unknown item \"" + line + "\"");
      for (const std::string& part : SplitCombo(line)) {
        KeyPart k;
        if (!LookupKey(part, k)) return fail("unknown key \"" + part + "\"");
        item.keys.push_back(k);
      }
      item.kind = ItemKind::Press;
    }
    items.push_back(item);
    // The wait belongs to the item just stored; without this reset the following items would be
    // timed as well.
    pendingWait = false;
    waitMs = 0;
    if (nl == body.size()) break;
  }
  if (pendingWait) {
    // A wait at the end keeps the run going until then.
    ScriptItem item;
    item.kind = ItemKind::Pause;
    item.line = lineNo;
    item.timed = true;
    item.waitMs = waitMs;
    items.push_back(item);
  }
  return true;
}

}  // namespace plat::headless

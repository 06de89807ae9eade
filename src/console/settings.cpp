// SPDX-License-Identifier: GPL-3.0-or-later
// The console's look from the settings file, its start-up, the magnifier on
// the right mouse button and the exit procedure that marks the window.
#include "console/settings.h"

#include "console/braille.h"
#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "console/window.h"
#include "platform/cp1252.h"
#include "platform/platform.h"

#include <algorithm>

namespace settings {
// Turns the settings file into the console's colours, font, Braille mode, zoom and scroll method,
// and holds start-up, exit and magnifier handling. ConsoleStartup resets the console modules'
// state and comes first; ReadConsoleSettings runs later, when the window is about to be made, and
// writes into the screen and Braille states as well as its own. The magnifier takes one picture of
// the window at button down, draws from it on each move and lets it go at button up.
TState State;
void Reset() {
  // The handle lives in State, so the font must go before State is overwritten.
  ReleaseConsoleFont();
  State = TState();
}
}  // namespace settings

namespace {

const char SettingsFile[] = "KORAVI.INI";
settings::TState& S = settings::State;

// The value of a key as an 80-character buffer holds it; the default when
// the key is missing.
std::string Setting(const char* section, const char* key, const char* deflt, size_t room = 79) {
  std::string v = plat::GetProfileString(section, key, deflt, SettingsFile);
  if (v.size() > room) v.resize(room);
  return v;
}

bool IsYes(const std::string& v) { return !v.empty() && (v[0] == 'S' || v[0] == 's'); }

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

void LoadColorTable(const std::string& value) {
  std::string s = value + ",";
  for (int i = 0; i < 16; ++i) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) break;
    s = TrimBlanks(s);
    // The comma's place was found before the blanks went.
    int number = 0;
    bool whole = ParseSettingNumber(s.substr(0, comma), number);
    S.ColorTable[i] = static_cast<uint8_t>(number);
    // An entry that is not a plain number still stores its leading digits, then ends the list:
    // 0,1,x,3 sets entry 2 to 0 and leaves 3 to 15 as they were.
    if (!whole) break;
    s.erase(0, std::min(comma + 1, s.size()));
  }
}

void MagnifierDraw(intptr_t lParam) {
  int x = static_cast<int>(lParam & 0xFFFF);
  int y = static_cast<int>((lParam >> 16) & 0xFFFF);
  int z = S.MagnifierZoom;
  const window::TState& w = window::State;
  // The source point shown at x is x - x/z + x/z, so the spot under the pointer stays put. At zoom
  // 2 and x 400 the source begins at 200 and spans half the window width.
  plat::Rect src{std::max(0, x - x / z), std::max(0, y - y / z), 0, 0};
  src.right = src.left + w.ConsoleWindowWidth / z;
  src.bottom = src.top + w.ConsoleWindowHeight / z;
  plat::StretchCaptured(w.ConsoleWindow, src, plat::Rect{0, 0, w.ConsoleWindowWidth, w.ConsoleWindowHeight});
}

void ConsoleExitProc() {
  // Without a window, or after a run-time error, title and procedure stay as they are.
  if (!window::State.Created || S.RunTimeError) return;
  plat::SetWindowTitle(window::State.ConsoleWindow, "Programa terminado");
  plat::EnableCloseMenu(window::State.ConsoleWindow);
  keyboard::State.SystemKeysToWindows = false;
  plat::SetWindowProc(window::State.ConsoleWindow, nullptr);
}

}  // namespace

bool ParseSettingNumber(const std::string& text, int& number) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digitsStart = i;
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Once the value has nine digits, further ones are skipped, which keeps it below 1000000000
    // and inside an int.
    if (value < 100000000) value = value * 10 + (text[i] - '0');
    ++i;
  }
  number = static_cast<int>(negative ? -value : value);
  return i > digitsStart && i == text.size();
}

// The console font as the settings ask for it.
static TConsoleFont FontSettings() {
  TConsoleFont f;
  std::string v = Setting("VIDEO", "FONTE", "Lucida Console");
  if (!v.empty()) f.face = v;
  v = Setting("VIDEO", "LARGURALETRA", "9");
  if (!v.empty()) ParseSettingNumber(v, f.width);
  v = Setting("VIDEO", "ALTURALETRA", "22");
  if (!v.empty()) ParseSettingNumber(v, f.height);
  v = Setting("VIDEO", "PESOLETRA", "700");
  if (!v.empty()) ParseSettingNumber(v, f.weight);
  // A font beyond these could not show 80 x 25 cells on any screen.
  f.width = std::clamp(f.width, 0, 64);
  f.height = std::clamp(f.height, 0, 128);
  f.weight = std::clamp(f.weight, 0, 1000);
  return f;
}

void ReadConsoleSettings() {
  for (int i = 0; i < 16; ++i) S.ColorTable[i] = static_cast<uint8_t>(i);
  S.ColorsFixed = false;
  S.ScrollByCopy = false;
  // These hold when a key is present but empty; a missing key gets the default passed to Setting.
  // So the letter colour is 15 without CORLETRA and 7 with an empty one.
  int background = 0, foreground = 7;
  braille::State.BrailleMode = 0;
  S.MagnifierZoom = 2;
  S.ConsoleFontSettings = TConsoleFont{};
  S.StartMaximized = false;

  std::string v = Setting("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
  if (!v.empty()) LoadColorTable(v);
  v = Setting("VIDEO", "CORESFIXAS", "N");
  if (!v.empty()) S.ColorsFixed = IsYes(v);
  v = Setting("VIDEO", "LENTO", "N");
  if (!v.empty()) S.ScrollByCopy = IsYes(v);
  v = Setting("VIDEO", "CORFUNDO", "0");
  if (!v.empty()) ParseSettingNumber(v, background);
  v = Setting("VIDEO", "CORLETRA", "15");
  if (!v.empty()) ParseSettingNumber(v, foreground);
  screen::State.CurrentAttribute = static_cast<uint8_t>(background * 16 + foreground);
  v = Setting("BRAILLE", "MODO", "0");
  // The low bits of the digit's character code are its value: '2' is 50, and 50 & 3 is 2. A '4'
  // gives 0.
  if (!v.empty()) braille::State.BrailleMode = static_cast<uint8_t>(v[0]) & 3;
  S.BrailleModeSetting = braille::State.BrailleMode;
  v = Setting("VIDEO", "AMPLIF", "2", 1);
  // '8' is 56 and gives 0 here, which the next line turns into 2, so MagnifierDraw does not divide
  // by zero.
  if (!v.empty()) S.MagnifierZoom = static_cast<uint8_t>(v[0]) & 7;
  if (S.MagnifierZoom == 0) S.MagnifierZoom = 2;
  S.ConsoleFontSettings = FontSettings();
  v = Setting("VIDEO", "CANTOTELA", "SIM");
  if (!v.empty()) S.StartMaximized = !IsYes(v);

  ReleaseConsoleFont();
  const TConsoleFont& f = S.ConsoleFontSettings;
  S.ConsoleFont = plat::CreateFont(f.face, f.height, f.width, f.weight);
}

// Reads the font settings afresh without touching State, so it can run before ReadConsoleSettings,
// which builds its font from the same four values.
void PrepareConsoleFont() {
  const TConsoleFont f = FontSettings();
  plat::PrepareFont(f.face, f.height, f.width, f.weight);
}

void ReleaseConsoleFont() {
  if (S.ConsoleFont != 0) plat::DeleteFont(S.ConsoleFont);
  S.ConsoleFont = 0;
}

// The title is set after window::Reset, which would clear it.
void ConsoleStartup() {
  window::Reset();
  screen::Reset();
  keyboard::Reset();
  settings::Reset();
  braille::Reset();
  braille_display::Reset();
  tones::Reset();
  // The system names files in UTF-8; the window shows Windows-1252 text.
  window::State.ConsoleTitle = cp1252::FromUtf8(plat::ModuleFileName()).substr(0, 79);
  plat::AddExitProc(ConsoleExitProc);
}

void MagnifierButtonDown(intptr_t lParam) {
  // Further presses during magnification are ignored, so the picture captured is of the window
  // itself, not of an enlarged view.
  if (S.MagnifierActive || !window::State.Created) return;
  S.MagnifierActive = true;
  const window::TState& w = window::State;
  plat::CaptureClient(w.ConsoleWindow, w.ConsoleWindowWidth, w.ConsoleWindowHeight);
  MagnifierDraw(lParam);
}

void MagnifierMouseMove(intptr_t lParam) {
  if (S.MagnifierActive) MagnifierDraw(lParam);
}

void MagnifierButtonUp() {
  if (!S.MagnifierActive) return;
  S.MagnifierActive = false;
  plat::ReleaseCaptured(window::State.ConsoleWindow);
  plat::InvalidateWindow(window::State.ConsoleWindow, true);
}

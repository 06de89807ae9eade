// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: a virtual clock, keys from a script, a readable
// screen and a record of every sound. Used by the program when it runs
// without a display (StartOptions.backend = Backend::Headless) and by tests
// through the small in-process API below.
//
// Time. Sleep and waits advance the virtual clock at once. Key-file items
// come at their `wait` time, or else once the program has been quiet for
// 500 ms without a break: no tone and no wave block sounding, the program
// sleeping or waiting for a message. A wait that can never end (script
// exhausted, nothing scheduled) prints a line on stderr and calls
// plat::Exit(3); so does a program that only sleeps for 10 minutes of
// virtual time with nothing happening.
//
// Keys. Each press becomes what the desktop sends: key-down (system key-down
// while Alt is held without Ctrl, and for F10), the character message if the
// key gives one (none with Alt alone; Ctrl+Alt is AltGr and types the third
// level), key-up; lParam bit 29 while Alt is held. The messages reach the queue one at a time as the
// program takes them, and GetKeyState follows the messages taken, so a
// handler of Ctrl+F1's key-down sees Ctrl held.
//
// Typical test:
//   plat::headless::Reset();
//   std::string err;
//   ASSERT_TRUE(plat::headless::LoadScript("Esc\n", err)) << err;
//   ... run the code under test ...
//   EXPECT_EQ(plat::headless::Events()[0].what, "key down Esc");
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

// Exit codes of a headless run (declared with Start).
using plat::ExitBadScript;
using plat::ExitStalled;
using plat::ExitOutputFailed;

// Starts the platform layer on this backend with everything cleared: clock
// at 0, no script, nothing recorded, no window (nor caret, nor a paint under
// way), wave device closed, message queue empty, key states up (the core's
// ResetWindow, ResetWaveOut, ResetMessages and ResetKeys). Installed exit
// procedures and the exit hook, events, the settings file and the registry
// reader are kept. Call at the start of each test.
void Reset();

// Replaces the key script (key-file format, see key_script.h). Items are
// timed from the current virtual time. On a malformed line: false, the
// script is left empty and error names the line ("line 3: unknown key ...").
bool LoadScript(const std::string& text, std::string& error);
// True when every item of the script has been delivered and taken.
bool ScriptDone();

// The virtual clock in milliseconds (what TickCount answers).
uint64_t Now();

// Everything that happened, in order: "key down Esc", "type \"abc\"",
// "tone start 500 Hz", "tone stop", "wave queued 11025 Hz 8 bit 1 ch 4096
// bytes", "wave done", "wave reset cut 271 ms", "caret show at 9,61 size
// 9x2", "caret hide", "shell open ...", "message box ...", "message beep",
// "exit 3", "window minimized", "window restored", and for a `screen` item
// of the key script one "screen N text" line per row that holds text.
struct Event {
  uint64_t ms = 0;
  std::string what;
};
const std::vector<Event>& Events();
// Adds an event of the program's own at the present virtual time (UTF-8).
void Note(const std::string& what);
// The events file: one "ms what" line per event.
std::string EventsText();

// The tones of the simple sound player, oldest first.
struct ToneRecord {
  double start = 0, stop = 0;  // virtual ms; stop is meaningless while playing
  bool playing = false;
  int hz = 0;                  // estimated from the square wave
  std::vector<uint8_t> image;  // the RIFF image as handed over
};
const std::vector<ToneRecord>& Tones();

// The blocks written to the wave-out device, oldest first.
struct WaveRecord {
  WaveFormat format;
  std::vector<uint8_t> bytes;
  double queued = 0;           // virtual ms of the write
  double start = 0, end = 0;   // when it sounded; end is the cut time if reset
  bool done = false;           // returned to the program
  bool cut = false;            // returned early by a reset
};
const std::vector<WaveRecord>& Waves();
// Next `times` opens of the wave device fail with result (e.g. WaveAllocated);
// likewise for writes of blocks.
void FailWaveOpen(unsigned result, int times);
void FailWaveWrite(unsigned result, int times);

// At the end of a run (Exit) the events and audio files named in the
// StartOptions are written and, if a window was ever created, ScreenText()
// is printed on standard output.

// The painted screen as a grid of character cells: cell (x / width,
// y / height) of the font used for each DrawText. Outside what was painted:
// a blank on black.
struct Cell {
  char ch = ' ';  // Windows-1252
  Rgb fg, bg;
};
Cell CellAt(int column, int row);  // 0-based
std::string RowText(int row);      // Windows-1252, trailing blanks dropped
std::string ScreenText();          // UTF-8, one line per row, trailing blank rows dropped
size_t DrawTextCalls();            // DrawText calls since Reset

struct CaretInfo {
  bool visible = false;
  int x = 0, y = 0, width = 0, height = 0;
};
CaretInfo Caret();
// Moves the keyboard focus to or from the window (posts set/kill focus).
void SetFocus(bool focused);
// While false, CreateFont finds no face (returns 0).
void SetFontsAvailable(bool available);

// Clipboard kept in memory (Windows-1252).
void SetClipboard(const std::string& text);
void ClearClipboard();
void SetClipboardFails(bool fails);  // opening it fails while true
bool ClipboardHasText();
std::string ClipboardText();

// ShellOpen, ShellExecute and MessageBox are recorded as events ("shell
// open ...", "shell execute ...", "message box caption: text"); this sets
// what ShellOpen and ShellExecute answer.
void SetShellOpenResult(bool ok);
// Every ShellExecute call since Reset, oldest first, as it was asked for.
struct ShellRecord {
  std::string program, parameter, directory;  // Windows-1252
};
const std::vector<ShellRecord>& ShellExecutes();

// The local date and time at virtual time 0 (default 2024-01-15 09:00:00,
// a Monday).
void SetClockStart(const LocalTime& start);
// Reads "YYYY-MM-DD HH:MM" (years 1 to 9999, a real date, 00:00 to 23:59)
// into a local time with its weekday and 0 seconds. False if it is not one.
bool ParseClock(const std::string& text, LocalTime& out);

// Sets the toggle of Caps Lock, Num Lock or Scroll Lock as the keyboard
// would have it before a run (all start off).
void SetToggle(int vk, bool on);

// Everything that sounded, mixed on the virtual timeline: mono 16-bit at
// AudioRate, tones looped as played, wave blocks resampled and cut where
// reset. WriteAudio stores it as a WAV file (through a temporary file
// renamed when complete); false when it cannot, with error saying why.
constexpr int AudioRate = 22050;
std::vector<int16_t> RenderAudio();
bool WriteAudio(const std::string& path);
bool WriteAudio(const std::string& path, std::string& error);

}  // namespace plat::headless

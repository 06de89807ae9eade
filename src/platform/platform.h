// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: the small set of window, keyboard, sound, clock and
// file services the console and the speech layer are written against.
// One interface, one folder per backend (sdl/, headless/). Nothing above this
// layer talks to the operating system directly.
//
// Texts crossing this interface are Windows-1252 byte strings; a backend
// converts at its own edge (drawing, clipboard, key input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace plat {

// ---------------------------------------------------------------- messages

using WindowHandle = int;  // 0 is "no window"
constexpr WindowHandle NoWindow = 0;

// Message numbers. The values are the classic desktop ones so that code and
// logs written against them read the same everywhere.
enum MessageId : uint32_t {
  MsgCreate = 0x0001,
  MsgDestroy = 0x0002,
  MsgSetFocus = 0x0007,
  MsgKillFocus = 0x0008,
  MsgPaint = 0x000F,
  MsgClose = 0x0010,
  MsgQuit = 0x0012,
  MsgMinMaxInfo = 0x0024,  // lParam: MinMaxInfo*
  MsgKeyDown = 0x0100,     // wParam: virtual key
  MsgKeyUp = 0x0101,
  MsgChar = 0x0102,        // wParam: Windows-1252 character code
  MsgSysKeyDown = 0x0104,  // sent while Alt is held, and for F10
  MsgSysKeyUp = 0x0105,
  MsgTimer = 0x0113,
  MsgMouseMove = 0x0200,   // lParam: x in low 16 bits, y in high 16 bits
  MsgRButtonDown = 0x0204,
  MsgRButtonUp = 0x0205,
  MsgWaveDone = 957,       // lParam: WaveHeader* returned by the device
  MsgUser = 0x0400,
  MsgSpeechWake = 1123,    // MsgUser + 99
  MsgVoiceWake = 2980,
  MsgCall = MsgUser + 0x100,  // a posted call (PostCall), run when dispatched
};

struct Message {
  WindowHandle window = NoWindow;
  uint32_t id = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle, uint32_t id, uintptr_t wParam,
                                intptr_t lParam);

// Removes the oldest waiting message of the thread's queue (after the backend
// has gathered what its event source holds). False when the queue is empty.
bool PeekMessage(Message& out);
// Blocks until at least one message is waiting. The headless backend
// advances its virtual clock to the next scheduled event instead; when none
// can ever come it ends the run (see headless.h).
void WaitMessage();
// Queues a message for a window (NoWindow: the thread, e.g. MsgQuit).
void PostMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int code);
// Key presses become character messages in the backend itself, queued right
// after their key-down; this is kept so the pump reads as it always has.
void TranslateMessage(const Message& m);
// Calls the window procedure of the message's window (default handling
// when it has none).
intptr_t DispatchMessage(const Message& m);
// Calls a window procedure at once, bypassing the queue.
intptr_t SendMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam);
// The default handling: MsgClose destroys the window, MsgSysKeyDown with
// Alt+F4 posts MsgClose, everything else is ignored.
intptr_t DefaultWindowProc(WindowHandle w, uint32_t id, uintptr_t wParam,
                           intptr_t lParam);

// ------------------------------------------------------------------ window

struct MinMaxInfo {
  int maxSizeW = 0, maxSizeH = 0;
  int maxTrackW = 0, maxTrackH = 0;
  int minTrackW = 0, minTrackH = 0;
};

struct SystemMetrics {
  int frameW = 0, frameH = 0;  // sizing frame
  int captionH = 0;
  int screenW = 0, screenH = 0;
};
SystemMetrics GetSystemMetrics();

enum ShowMode { ShowNormal, ShowMinimized, ShowMaximized, ShowRestore };

// Creates the one top-level window. The procedure receives MsgMinMaxInfo and
// MsgCreate before this returns. width/height are the outer size.
WindowHandle CreateWindow(const std::string& title, int width, int height,
                          WindowProc proc);
void DestroyWindow(WindowHandle w);  // sends MsgDestroy to its procedure
// Replaces the window procedure (nullptr: default handling only).
void SetWindowProc(WindowHandle w, WindowProc proc);
bool IsWindow(WindowHandle w);
void ShowWindow(WindowHandle w, ShowMode mode);
void SetWindowTitle(WindowHandle w, const std::string& title);
std::string GetWindowTitle(WindowHandle w);
void GetClientSize(WindowHandle w, int& width, int& height);
bool IsActiveWindow(WindowHandle w);
// Window rectangle on screen (for the scroll-by-copy test of the bottom edge).
void GetWindowRect(WindowHandle w, int& left, int& top, int& right, int& bottom);
void EnableCloseMenu(WindowHandle w);

// Whole-window invalidation; UpdateWindow sends MsgPaint at once when
// something is invalid.
void InvalidateWindow(WindowHandle w, bool erase);
void UpdateWindow(WindowHandle w);

struct Rect { int left = 0, top = 0, right = 0, bottom = 0; };

// A drawing surface: the paint one inside MsgPaint, else the window's own.
using Surface = int;
Surface BeginPaint(WindowHandle w, Rect& invalid);
void EndPaint(WindowHandle w, Surface s);
Surface GetSurface(WindowHandle w);
void ReleaseSurface(WindowHandle w, Surface s);

struct Rgb { uint8_t r = 0, g = 0, b = 0; };

// Fonts. A face that cannot be found gives an invalid handle (0); the
// fixed-pitch system font (handle FixedFont) always exists.
using FontHandle = int;
constexpr FontHandle FixedFont = -1;
FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight);
// The font CreateFont is about to be asked for with the same arguments: a
// backend slow to find fonts may start now, beside other work.
void PrepareFont(const std::string& face, int height, int avgWidth, int weight);
void DeleteFont(FontHandle f);
struct FontMetrics { int avgCharWidth = 0, height = 0, externalLeading = 0, overhang = 0, ascent = 0; };
FontMetrics GetFontMetrics(FontHandle f);
// Opaque text output: one run of Windows-1252 characters at pixel (x, y),
// each cell cellW wide, in one text and one background colour.
void DrawText(Surface s, FontHandle f, int x, int y, const std::string& text,
              Rgb fg, Rgb bg);
void FillRect(Surface s, const Rect& r, Rgb colour);
// Copies the client pixels of rectangle src to (dstX, dstY).
void CopyPixels(Surface s, const Rect& src, int dstX, int dstY);
// The magnifier: capture the client area and stretch part of it back.
void CaptureClient(WindowHandle w, int width, int height);
void StretchCaptured(WindowHandle w, const Rect& src, const Rect& dst);
void ReleaseCaptured(WindowHandle w);

// Caret: an underline of the given size.
void CreateCaret(WindowHandle w, int width, int height);
void SetCaretPos(int x, int y);
void ShowCaret(WindowHandle w);
void HideCaret(WindowHandle w);
void DestroyCaret();

// ---------------------------------------------------------------- keyboard

// Virtual-key codes (the classic desktop values).
enum VirtualKey : uint8_t {
  VkCancel = 0x03, VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D,
  VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12, VkPause = 0x13, VkCapital = 0x14,
  VkEscape = 0x1B, VkSpace = 0x20, VkPrior = 0x21, VkNext = 0x22, VkEnd = 0x23,
  VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28,
  VkSnapshot = 0x2C, VkInsert = 0x2D, VkDelete = 0x2E,
  Vk0 = 0x30, Vk9 = 0x39, VkA = 0x41, VkZ = 0x5A,
  VkLWin = 0x5B, VkRWin = 0x5C, VkApps = 0x5D,
  VkNumpad0 = 0x60, VkNumpad9 = 0x69, VkMultiply = 0x6A, VkAdd = 0x6B,
  VkSeparator = 0x6C, VkSubtract = 0x6D, VkDecimal = 0x6E, VkDivide = 0x6F,
  VkF1 = 0x70, VkF10 = 0x79, VkF11 = 0x7A, VkF12 = 0x7B,
  VkNumLock = 0x90, VkScroll = 0x91,
  VkLShift = 0xA0, VkRShift = 0xA1, VkLControl = 0xA2, VkRControl = 0xA3,
  VkLMenu = 0xA4, VkRMenu = 0xA5,
  VkOem1 = 0xBA, VkOemPlus = 0xBB, VkOemComma = 0xBC, VkOemMinus = 0xBD,
  VkOemPeriod = 0xBE, VkOem2 = 0xBF, VkOem3 = 0xC0, VkAbnt1 = 0xC1, VkAbnt2 = 0xC2,
  VkOem4 = 0xDB, VkOem5 = 0xDC, VkOem6 = 0xDD, VkOem7 = 0xDE, VkOem102 = 0xE2,
};

// Key state as the console reads it: bit 0x8000 while the key is down,
// bit 0x0001 when its toggle (Caps Lock, Num Lock, Scroll Lock) is on.
// Generic VkShift/VkControl/VkMenu report either side.
int16_t GetKeyState(int vk);
inline bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// --------------------------------------------------------------------- time

void Sleep(unsigned ms);
uint64_t TickCount();  // milliseconds since start (virtual in headless)
struct LocalTime {
  int year = 0, month = 0, day = 0, weekday = 0;  // weekday 0 = Sunday
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};
LocalTime GetLocalTime();
// "YYYY-MM-DD HH:MM" as a day that exists and a time of it (the headless
// clock's start); false for anything else.
bool ParseLocalTime(const std::string& text, LocalTime& out);

// -------------------------------------------------------------------- sound

void MessageBeep();
// The simple sound player: plays a RIFF/WAVE image from memory, looped,
// without waiting; a new sound replaces the old. The image must stay valid
// until StopSound or the next PlaySoundLoop. False when it cannot play.
bool PlaySoundLoop(const uint8_t* wave, size_t size);
void StopSound();

// The wave-out device. Results are the classic multimedia numbers.
enum WaveResult : unsigned {
  WaveOk = 0, WaveError = 1, WaveBadDevice = 2, WaveAllocated = 4,
  WaveInvalidHandle = 5, WaveNoDriver = 6, WaveNoMem = 7, WaveBadFormat = 32,
  WaveStillPlaying = 33, WaveUnprepared = 34,
};
struct WaveFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t samplesPerSec = 11025;
  uint32_t avgBytesPerSec = 11025;
  uint16_t blockAlign = 1;
  uint16_t bitsPerSample = 8;
};
// One block handed to the device. The caller owns it (and its data) until
// the device returns it through MsgWaveDone.
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;  // WaveHdrPrepared, WaveHdrDone, WaveHdrInQueue
};
enum : uint32_t { WaveHdrDone = 1, WaveHdrPrepared = 2, WaveHdrInQueue = 16 };
using WaveOut = int;  // 0 = none
// Opens the default device; each finished block is posted to notify as
// MsgWaveDone with lParam = the WaveHeader*.
unsigned WaveOutOpen(WaveOut& out, const WaveFormat& format, WindowHandle notify);
unsigned WaveOutPrepareHeader(WaveOut dev, WaveHeader* h);
unsigned WaveOutUnprepareHeader(WaveOut dev, WaveHeader* h);
unsigned WaveOutWrite(WaveOut dev, WaveHeader* h);
// Stops at once; every queued block is returned (MsgWaveDone each).
unsigned WaveOutReset(WaveOut dev);
unsigned WaveOutClose(WaveOut dev);

// ---------------------------------------------------------------- settings

// The configuration directory that stands for the "Windows directory":
// $TECLORA_CONFIG_DIR if set, else the user's settings folder when it holds
// KORAVI.INI, else DataDirectory()/drive_c/windows (see docs/settings.md).
std::string WindowsDirectory();
// Private-profile reading. A bare file name is looked up in
// WindowsDirectory(). Missing file, section or key: the default.
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& deflt, const std::string& file);
// Maps a path written the Windows way (drive letter, backslashes) to a path
// of this machine. Plain paths come back unchanged.
std::string MapPath(const std::string& path);
// Outside files read by the readers above this layer. A path counts only
// when it names a regular file that can be opened for reading: a folder, a
// device, a pipe or a dangling link is "missing" (a pipe never makes the
// open wait). OpenRegularFile gives the open file (close with fclose) or
// nullptr.
std::FILE* OpenRegularFile(const std::string& path);
bool IsRegularFile(const std::string& path);
// The whole file. False (out empty) when it is not a readable regular
// file, a read fails, or it is longer than maxBytes.
constexpr size_t MaxWholeFile = 64u << 20;
// A settings file larger than this is no settings file: it is not read.
constexpr size_t MaxProfileFile = 4u << 20;
bool ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes = MaxWholeFile);
// Writes a file whole through a temporary file beside it, renamed over it
// only when every byte is written, flushed and synced; a failed write
// leaves no file behind. False with error set to what went wrong.
bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string& error);
// For an output written bit by bit: a new file beside path whose name
// (returned in tmp) nobody had, made exclusively, so that a link planted
// under a guessed name is never followed. Null when it cannot be made. A
// name that is not a regular file (a device), and every name on Windows, is
// written as it stands (tmp empty).
std::FILE* CreateFileBeside(const std::string& path, std::string& tmp);
// Flushes, syncs and closes f, then renames tmp over path; on any failure
// tmp is removed and error says why.
bool CommitFileBeside(std::FILE* f, const std::string& tmp, const std::string& path, std::string& error);
// The running program's own file, and the current directory.
std::string ModuleFileName();
std::string CurrentDirectory();
// The folder of the data we ship (lessons, default settings, voices): the
// program's own folder in the build tree (it holds drive_c), else
// <prefix>/share/teclora beside an installed <prefix>/bin/teclora.
std::string DataDirectory();
// The user's own settings folder ($XDG_CONFIG_HOME/teclora, else
// ~/.config/teclora); WindowsDirectory() is it when it holds KORAVI.INI.
std::string UserConfigDirectory();
// The user's own data folder ($XDG_DATA_HOME/teclora, else
// ~/.local/share/teclora; %APPDATA%\teclora on Windows); empty when the
// environment names none.
std::string UserDataDirectory();
// Reads the bare name KORAVI.INI from this file instead (empty: no more).
void SetSettingsFile(const std::string& path);
// The file GetProfileString reads for a name: a bare name in
// WindowsDirectory() (or the file given above), mapped and case-resolved.
std::string ProfileFilePath(const std::string& file);

// ------------------------------------------------------------- clipboard etc

// False when the clipboard cannot be opened.
bool ClipboardSetText(const std::string& text);
// False when the clipboard cannot be opened; hasText tells whether it held text.
bool ClipboardGetText(std::string& text, bool& hasText);
// Opens a document, program or link with its usual program. False on failure.
bool ShellOpen(const std::string& target);
// Starts program with parameter as its one argument (none when empty), in
// directory; no shell sees either. An empty program opens parameter with its
// usual program, as ShellOpen does. False when nothing could be started.
bool ShellExecute(const std::string& program, const std::string& parameter,
                  const std::string& directory);
void MessageBox(const std::string& text, const std::string& caption);

// --------------------------------------------------------- shared libraries

// A library of functions loaded while the program runs. The file is a path
// of this machine, or a bare name the system's loader searches for.
// Null when it cannot be loaded.
using LibraryHandle = void*;
LibraryHandle LoadLibrary(const std::string& file);
// The address of an exported function; null when the library lacks it.
void* GetProcAddress(LibraryHandle library, const std::string& name);
void FreeLibrary(LibraryHandle library);

#ifndef _WIN32
// What may be made again from elsewhere ($XDG_CACHE_HOME/teclora, else
// ~/.cache/teclora); empty when the environment names none.
std::string UserCacheDirectory();

// A library of the system that only some choices need (a system voice, a
// Braille display): opened when first chosen rather than with the program,
// whose start it would slow. The environment variable, when set, names the
// file instead (for tests). Every slot is filled, or none is usable: the
// result is empty when all were found, else the file and why it failed.
struct SystemSymbol {
  const char* name;
  void** slot;
};
std::string LoadSystemLibrary(const char* file, const char* overrideVariable,
                              std::initializer_list<SystemSymbol> symbols);
// One slot: the function pointer the named symbol fills.
template <class F>
SystemSymbol Symbol(const char* name, F*& function) {
  return {name, reinterpret_cast<void**>(&function)};
}
#endif

// ----------------------------------------------------------------- registry

// The system registry, read only. Only Windows has one: elsewhere every
// query finds nothing unless a test has installed its own reader.
enum class RegistryRoot { LocalMachine, CurrentUser };
constexpr uint32_t RegString = 1;  // a zero-terminated text
// One value of a key (valueName empty: the key's default value): its type
// and its bytes, a text without its terminating zero. False when the key
// cannot be opened or holds no such value.
bool RegistryQueryValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                        uint32_t& type, std::string& data);
using RegistryReader = bool (*)(RegistryRoot root, const std::string& key,
                                const std::string& valueName, uint32_t& type, std::string& data);
void SetRegistryReader(RegistryReader reader);  // nullptr: the machine's (none)

// ------------------------------------------------------------------ exiting

using ExitProc = void (*)();
// Exit procedures run in reverse order of installation.
void AddExitProc(ExitProc p);
// Runs the exit procedures, lets the backend finish (the headless one prints
// its screen), then ends the process with code.
[[noreturn]] void Exit(int code);
// Tests may replace the final process end (e.g. with a throw).
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);

// ------------------------------------------------------- calls and events

// A call that a service thread hands to the program's thread: it runs when
// the message pump dispatches it, so services never touch the program's
// state from their own threads. Safe to post from any thread.
using PostedCall = void (*)(uintptr_t arg);
void PostCall(PostedCall call, uintptr_t arg);
// Events with a time-out, signalled from any thread. 0 is no event.
using EventHandle = int;
// A real-time event is signalled by a service that runs in real time: on a
// virtual clock its waits take real time as well as virtual time.
EventHandle CreateEvent(bool signalled, bool realTime = false);
void SetEvent(EventHandle e);
void ResetEvent(EventHandle e);
// True when the event is signalled within ms (virtual ms on a virtual clock).
bool WaitForEvent(EventHandle e, unsigned ms);
void CloseEvent(EventHandle e);
// Instead of waiting: the message is posted to the window once the event is
// signalled, so the program's own wait for messages ends at whichever comes
// first, a key or the event. In real time it is also posted after checkMs
// at the latest (0: never), for a service that may die without a word.
// Signalled: it already is (nothing posted). Unable: a real-time event on
// the virtual clock, whose signal no virtual wait can see coming.
enum class EventWake { Signalled, Armed, Unable };
EventWake WakeOnSignal(EventHandle e, WindowHandle w, uint32_t message, unsigned checkMs);
// True when time is the headless backend's virtual clock.
bool VirtualClock();

// ---------------------------------------------------------------- backends

enum class Backend { Sdl, Headless };
struct StartOptions {
  Backend backend = Backend::Sdl;
  std::string keyFile;       // headless: the key script
  std::string audioOutFile;  // headless: everything that sounded, as one WAV
  std::string eventsFile;    // headless: one line per event
  std::string clockStart;    // headless: "YYYY-MM-DD HH:MM", the local time at virtual 0
  // headless: events and sound go to their files as they become final and
  // are not kept in memory (a long run's memory stays flat); Events(),
  // Waves() and Tones() are then empty. Off for tests, which look at them.
  bool streamRecords = false;
};
// Starts the chosen backend. False (with a message on stderr) when it cannot.
bool Start(const StartOptions& options);
// Exit codes of a headless run.
constexpr int ExitBadScript = 2;  // the key file is missing or malformed (Start fails)
constexpr int ExitStalled = 3;    // the program waits for something that can never come
constexpr int ExitOutputFailed = 4;  // --events or --audio-out could not be written whole

// One line (UTF-8) for the run's record of events: the headless backend
// writes it to its events file, the desktop backends keep no record.
void TraceEvent(const std::string& line);

}  // namespace plat

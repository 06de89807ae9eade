// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop backend: SDL2 events, time, window, sound and the desktop
// services (clipboard, opening documents, message boxes).
#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/screen_dump.h"
#include "platform/sdl/sdl_video.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

namespace {

// The backend's state, one record; a start begins from an empty one.
struct TBackendState {
  uint64_t startTicks = 0;
  bool scrollLock = false;
  bool paintQueued = false;
  // AltGr is held, and with it the left Ctrl it stands for.
  bool altGrDown = false;
  // Keys seen down whose "previous state" bit the next key-down reports.
  bool wasDown[256] = {};
  // The lock keys' states come from the display: read once it has opened.
  bool togglesRead = false;
  BackendOps ops;
  bool started = false;
};
TBackendState S;

void ResetBackendState() {
  S = TBackendState();
  sdlkeys::Reset();
}

// Alt held without Ctrl: such keys are system keys and give no characters.
bool PlainAlt() { return KeyDown(VkMenu) && !KeyDown(VkControl); }

void UpdateToggles() {
  SDL_Keymod mod = SDL_GetModState();
  SetKeyToggle(VkCapital, (mod & KMOD_CAPS) != 0);
  SetKeyToggle(VkNumLock, (mod & KMOD_NUM) != 0);
  SetKeyToggle(VkScroll, S.scrollLock || (mod & KMOD_SCROLL) != 0);
}

bool DisplayOpen(bool wait) {
  if (!wait && !sdlvideo::DisplayAnswered()) return false;
  const bool open = sdlvideo::EnsureDisplay();
  if (open && !S.togglesRead) {
    S.togglesRead = true;
    UpdateToggles();
    // The X key events tell which key is AltGr (sdlkeys::IsAltGr); asked
    // for before any key is read.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  return open;
}

void SyncKeys() {
  if (!S.togglesRead) DisplayOpen(true);
}

void QueuePaint() {
  InvalidateAll();
  if (S.paintQueued || TheWindow() == NoWindow) return;
  S.paintQueued = true;
  PushMessage(Message{TheWindow(), MsgPaint, 0, 0});
}

intptr_t MouseParam(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

uintptr_t MouseButtons() {
  return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) ? 2 : 0;
}

// Key-down and key-up. The key state table changes before the message is
// queued, and the caller stops gathering after it, so the state the
// console reads while handling a key is the state at that key.
void KeyEvent(const SDL_KeyboardEvent& k) {
  const bool down = k.type == SDL_KEYDOWN;
  UpdateToggles();
  const bool ctrlBefore = KeyDown(VkControl);
  int vk = sdlkeys::VirtualKey(k.keysym.scancode, k.keysym.sym, GetKeyState(VkNumLock) & 1,
                               ctrlBefore);
  if (vk == 0) return;
  const int side = sdlkeys::SideKey(k.keysym.scancode);
  // The key-up of an AltGr that went down releases its Ctrl whatever the
  // up says (SDL makes key-ups of its own when the focus goes).
  const bool altGr = down ? sdlkeys::IsAltGr(k.keysym) : S.altGrDown && side == VkRMenu;
  const bool altHeldBefore = KeyDown(VkMenu);
  if (side) {
    SetKeyDown(side, down);
    // A layout's AltGr key is Ctrl+Alt, as the console expects of it.
    if (altGr) {
      SetKeyDown(VkLControl, down);
      S.altGrDown = down;
    }
  } else {
    SetKeyDown(vk, down);
  }
  if (vk == VkScroll && down && !k.repeat) S.scrollLock = !S.scrollLock;
  UpdateToggles();

  uint32_t lParam = 1u | (static_cast<uint32_t>(k.keysym.scancode & 0xFF) << 16);
  if (down && S.wasDown[vk]) lParam |= 1u << 30;
  if (!down) lParam |= (1u << 30) | (1u << 31);
  S.wasDown[vk] = down;

  const bool ctrl = KeyDown(VkControl);
  WindowHandle w = TheWindow();
  if (down) {
    bool sys = (KeyDown(VkMenu) && !ctrl) || (vk == VkF10 && !ctrl);
    PushMessage(Message{w, sys ? MsgSysKeyDown : MsgKeyDown, static_cast<uintptr_t>(vk),
                        static_cast<intptr_t>(lParam)});
    int c = sdlkeys::ControlChar(vk, k.keysym.sym, ctrl, KeyDown(VkMenu));
    if (c >= 0) PushMessage(Message{w, MsgChar, static_cast<uintptr_t>(c), 1});
  } else {
    bool sys = ((altHeldBefore || vk == VkMenu) && !ctrl) || (vk == VkF10 && !ctrl);
    PushMessage(Message{w, sys ? MsgSysKeyUp : MsgKeyUp, static_cast<uintptr_t>(vk),
                        static_cast<intptr_t>(lParam)});
  }
}

void TextEvent(const char* utf8) {
  // Alt alone gives system characters and Ctrl alone only the control
  // characters made at the key-down; Ctrl+Alt (AltGr) characters are kept.
  if (PlainAlt() || (KeyDown(VkControl) && !KeyDown(VkMenu))) return;
  std::string text = cp1252::FromUtf8(utf8);
  for (unsigned char c : text)
    if (c >= 32) PushMessage(Message{TheWindow(), MsgChar, c, 1});
}

// Turns one SDL event into messages. True when it was a key event.
bool Translate(const SDL_Event& e) {
  WindowHandle w = TheWindow();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (w == NoWindow) return false;
      KeyEvent(e.key);
      return true;
    case SDL_TEXTINPUT:
      if (w != NoWindow) TextEvent(e.text.text);
      return true;
    case SDL_SYSWMEVENT:
      sdlkeys::NoteSystemEvent(e.syswm.msg);
      return false;
    case SDL_MOUSEMOTION:
      if (w != NoWindow) PushMessage(Message{w, MsgMouseMove, MouseButtons(), MouseParam(e.motion.x, e.motion.y)});
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (w != NoWindow && e.button.button == SDL_BUTTON_RIGHT)
        PushMessage(Message{w, e.type == SDL_MOUSEBUTTONDOWN ? MsgRButtonDown : MsgRButtonUp,
                            MouseButtons(), MouseParam(e.button.x, e.button.y)});
      return false;
    case SDL_WINDOWEVENT:
      if (w == NoWindow) return false;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          sdlvideo::Present();
          QueuePaint();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          sdlvideo::Resized();
          QueuePaint();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          UpdateToggles();
          PushMessage(Message{w, MsgSetFocus, 0, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          PushMessage(Message{w, MsgKillFocus, 0, 0});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          PushMessage(Message{w, MsgClose, 0, 0});
          break;
        default:
          break;
      }
      return false;
    case SDL_QUIT:
      if (w != NoWindow) PushMessage(Message{w, MsgClose, 0, 0});
      return false;
    default:
      return false;  // also the audio thread's wake-up
  }
}

void Gather() {
  sdlaudio::DeliverDone();
  // No event can come from a display that is still opening.
  if (!DisplayOpen(false)) return;
  // Keys are taken one at a time, and only when nothing is waiting, so that
  // each is handled with the key states of its own moment.
  if (QueueHasMessages()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (Translate(e) && QueueHasMessages()) break;
  sdlaudio::DeliverDone();
}

void Wait() {
  // Sleeps in SDL's own wait until an event comes: input, the audio
  // thread's wake-up when a block has sounded, or the wake-up another
  // thread's message posts (WakeWaiter). Nothing wakes it on a timer.
  sdlaudio::DeliverDone();
  if (QueueHasMessages()) return;
  // The first wait is where the display's start is waited for: by then the
  // first sound is already playing.
  DisplayOpen(true);
  for (;;) {
    sdlaudio::DeliverDone();
    if (QueueHasMessages()) return;
    SDL_Event e;
    if (SDL_WaitEvent(&e)) Translate(e);
  }
}

void WakeWaiter() { sdlaudio::WakeMainThread(); }

void SleepMs(unsigned ms) { SDL_Delay(ms); }

uint64_t Ticks() { return SDL_GetTicks64() - S.startTicks; }

LocalTime Local() {
  LocalTime t;
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm tm {};
  localtime_r(&secs, &tm);
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.milliseconds = static_cast<int>(tv.tv_usec / 1000);
  return t;
}

void Present() {
  S.paintQueued = false;
  sdlvideo::Present();
  screendump::Write();
}

void DrawTextOp(FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  sdlvideo::DrawText(f, x, y, text, fg, bg);
  const FontMetrics m = sdlvideo::FontMetrics(f);
  screendump::Text(x, y, m.avgCharWidth, m.height + m.externalLeading, text);
}

void FillRectOp(const Rect& r, Rgb colour) {
  sdlvideo::FillRect(r, colour);
  screendump::Fill(r);
}

void CopyPixelsOp(const Rect& src, int dstX, int dstY) {
  sdlvideo::CopyPixels(src, dstX, dstY);
  screendump::Copy(src, dstX, dstY);
}

bool ClipboardSet(const std::string& text) {
  sdlvideo::EnsureDisplay();
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return SDL_SetClipboardText(cp1252::ToUtf8(lines).c_str()) == 0;
}

bool ClipboardGet(std::string& text, bool& hasText) {
  text.clear();
  hasText = false;
  sdlvideo::EnsureDisplay();
  if (!SDL_HasClipboardText()) return true;
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return false;
  std::string t = cp1252::FromUtf8(utf8);
  SDL_free(utf8);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) text += '\r';
    text += t[i];
  }
  hasText = !text.empty();
  return true;
}

// SDL looks for the desktop's session bus as it starts. With none named in
// the environment or at its usual place, the bus library forks dbus-launch
// to start one, a fork of this whole process that stalls its other threads
// (the fonts being read) for a millisecond or two, and that SDL has no use
// for: what it asks of the bus (input methods, the screen saver) is not on
// a bus just started. The bus is then named as one that cannot be reached,
// for SDL only: programs started from here get the environment as it was.
constexpr const char* kNoBus = "DBUS_SESSION_BUS_ADDRESS=disabled:";

void NoBusLaunch() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus && *bus) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0) return;
  putenv(const_cast<char*>(kNoBus));
}

// The environment for a program started from here, without the bus we
// named for SDL (putenv placed that very string there).
std::vector<char*> ChildEnvironment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (*e != kNoBus) env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// Starts args[0] with the other args as its arguments: no shell sees them.
// The grandchild is adopted by init, so nothing is left to reap, and a pipe
// closed on exec tells whether the program could be started at all (or the
// directory entered).
bool Spawn(const std::vector<std::string>& args, const std::string& directory) {
  if (args.empty() || args[0].empty()) return false;
  // Built before the fork: the child only makes calls that are safe there.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env = ChildEnvironment();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    if (directory.empty() || chdir(directory.c_str()) == 0) execvpe(argv[0], argv.data(), env.data());
    int err = errno;
    ssize_t ignored = write(fds[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(fds[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool LooksLikeUrl(const std::string& s) {
  return s.find("://") != std::string::npos || s.rfind("mailto:", 0) == 0 || s.rfind("www.", 0) == 0;
}

// A document or link argument as this machine reads it: Windows paths
// mapped, and never taken as an option.
std::string TargetArgument(const std::string& target) {
  const bool url = LooksLikeUrl(target);
  std::string arg = cp1252::ToUtf8(url ? target : MapPath(target));
  if (!url && !arg.empty() && arg[0] == '-') arg = "./" + arg;
  return arg;
}

// Opens the target with xdg-open, the target its only argument.
bool ShellOpenTarget(const std::string& target) {
  if (target.empty()) return false;
  return Spawn({"xdg-open", TargetArgument(target)}, "");
}

bool ShellExecuteProgram(const std::string& program, const std::string& parameter,
                         const std::string& directory) {
  const std::string dir = directory.empty() ? std::string() : cp1252::ToUtf8(MapPath(directory));
  if (program.empty()) {
    if (parameter.empty()) return false;
    return Spawn({"xdg-open", TargetArgument(parameter)}, dir);
  }
  std::vector<std::string> args{cp1252::ToUtf8(MapPath(program))};
  if (!parameter.empty()) args.push_back(TargetArgument(parameter));
  return Spawn(args, dir);
}

void MessageBoxShow(const std::string& text, const std::string& caption) {
  std::string t = cp1252::ToUtf8(text), c = cp1252::ToUtf8(caption);
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), sdlvideo::Window());
}

unsigned WaveOpenOp(const WaveFormat& f) { return sdlaudio::WaveOpen(f); }
unsigned WaveWriteOp(WaveHeader* h) { return sdlaudio::WaveWrite(h); }
unsigned WaveResetOp() { return sdlaudio::WaveReset(); }
unsigned WaveCloseOp() { return sdlaudio::WaveClose(); }

// The window keeps to the console's size query: at least its smallest
// size, at most the size it asks for (its 80 x 25 cells; the window manager
// adds the frame), which sdlvideo caps at the screen once the display has
// answered (the query may come before, with a screen guessed).
bool CreateWindowOp(const std::string& title, int width, int height) {
  MinMaxInfo info;
  SendMessage(TheWindow(), MsgMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
  sdlvideo::SizeLimits limits;
  limits.minW = info.minTrackW;
  limits.minH = info.minTrackH;
  limits.maxW = width;
  limits.maxH = height;
  return sdlvideo::CreateWindow(title, width, height, limits);
}

void Finish(int) {
  sdlaudio::Close();
  sdlvideo::Quit();
  SDL_Quit();
}

BackendOps MakeOps() {
  BackendOps o;
  o.name = "sdl";
  o.gather = Gather;
  o.wait = Wait;
  o.wake = WakeWaiter;
  o.syncKeys = SyncKeys;
  o.sleep = SleepMs;
  o.tickCount = Ticks;
  o.localTime = Local;
  o.createWindow = CreateWindowOp;
  o.destroyWindow = sdlvideo::DestroyWindow;
  o.showWindow = sdlvideo::Show;
  o.setTitle = sdlvideo::SetTitle;
  o.clientSize = sdlvideo::ClientSize;
  o.isActive = sdlvideo::IsActive;
  o.windowRect = sdlvideo::WindowRect;
  o.metrics = sdlvideo::Metrics;
  o.present = Present;
  o.createFont = sdlvideo::CreateFont;
  o.prepareFont = sdlvideo::PrepareFont;
  o.deleteFont = sdlvideo::DeleteFont;
  o.fontMetrics = sdlvideo::FontMetrics;
  o.drawText = DrawTextOp;
  o.fillRect = FillRectOp;
  o.copyPixels = CopyPixelsOp;
  o.captureClient = sdlvideo::CaptureClient;
  o.stretchCaptured = sdlvideo::StretchCaptured;
  o.releaseCaptured = sdlvideo::ReleaseCaptured;
  o.caret = sdlvideo::Caret;
  o.messageBeep = sdlaudio::Beep;
  o.playSoundLoop = sdlaudio::PlayLoop;
  o.stopSound = sdlaudio::StopLoop;
  o.waveOpen = WaveOpenOp;
  o.waveWrite = WaveWriteOp;
  o.waveReset = WaveResetOp;
  o.waveClose = WaveCloseOp;
  o.clipboardSet = ClipboardSet;
  o.clipboardGet = ClipboardGet;
  o.shellOpen = ShellOpenTarget;
  o.shellExecute = ShellExecuteProgram;
  o.messageBox = MessageBoxShow;
  o.finish = Finish;
  return o;
}

}  // namespace

const BackendOps* SdlBackend(const StartOptions&) {
  if (S.started) return &S.ops;
  ResetBackendState();
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window is a plain pixel canvas: copying it to the screen needs no
  // GL context, and a software GL one costs a tenth of a second and tens of
  // megabytes. SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  NoBusLaunch();  // before any thread of ours reads the environment
  // Without the last start's font answers, fontconfig is read beside SDL's
  // own start; with them, the font thread waits for SDL's threads (Init).
  sdlvideo::StartFonts();
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "teclora: não consigo iniciar o SDL: %s\n", SDL_GetError());
    return nullptr;
  }
  // The sound device opens first: the display then opens beside the
  // program (sdlvideo::Init), and SDL's subsystems are not started from two
  // threads at once.
  sdlaudio::Open();  // without sound the program still runs
  if (!sdlvideo::Init()) {
    sdlaudio::Close();
    SDL_Quit();
    return nullptr;
  }
  S.startTicks = SDL_GetTicks64();
  screendump::Start();
  UpdateToggles();
  S.ops = MakeOps();
  S.started = true;
  return &S.ops;
}

namespace {
[[maybe_unused]] const bool Registered = (RegisterDesktopBackend(SdlBackend), true);
}  // namespace

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The backend-independent half of the platform layer.
#include "platform/backend.h"
#include "platform/platform.h"

#include "platform/cp1252.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include "platform/win32/win32_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
// Present only in a build with the leak checker.
extern "C" void __lsan_do_leak_check() __attribute__((weak));
#endif

namespace plat {

namespace {

const BackendOps* g_ops = nullptr;
// Constant-initialised, so a backend may register before this file's own
// dynamic initialisation has run.
BackendOpener g_desktop = nullptr;
std::thread::id g_mainThread;

std::mutex g_queueMutex;
std::deque<Message> g_queue;

constexpr WindowHandle kWindow = 1;
bool g_windowExists = false;
WindowProc g_proc = nullptr;
bool g_invalid = false;
bool g_painting = false;
WindowHandle g_waveNotify = NoWindow;

struct CaretState {
  bool exists = false;
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
} g_caret;

std::atomic<uint8_t> g_keyDown[256];
std::atomic<uint8_t> g_keyToggle[256];

std::vector<ExitProc> g_exitProcs;
ExitHook g_exitHook = nullptr;

const BackendOps& Ops() {
  if (!g_ops) {
    std::fprintf(stderr, "teclora: a plataforma foi usada antes de Start()\n");
    std::abort();
  }
  return *g_ops;
}

void ShowCaretNow() {
  if (g_ops && g_ops->caret)
    g_ops->caret(g_caret.exists && g_caret.shown, g_caret.x, g_caret.y, g_caret.w, g_caret.h);
}

std::string ExeDir() {
  std::string exe = ModuleFileName();
  size_t slash = exe.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// Finds an existing path ignoring the case of each component, as the
// paths in settings files were written for a case-blind file system.
std::string ResolveCaseBlind(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  bool absolute = path[0] == '/';
  std::string cur = absolute ? "/" : ".";
  size_t pos = absolute ? 1 : 0;
  std::string out = absolute ? "" : "";
  bool first = true;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) {
      if (next == path.size()) break;
      continue;
    }
    std::string chosen = part;
    fs::path candidate = fs::path(cur) / part;
    if (!fs::exists(candidate, ec)) {
      for (const auto& entry : fs::directory_iterator(cur, ec)) {
        std::string name = entry.path().filename().string();
        if (Lower(name) == Lower(part)) {
          chosen = name;
          break;
        }
      }
    }
    cur = (fs::path(cur) / chosen).string();
    out += (first && !absolute) ? chosen : "/" + chosen;
    first = false;
    if (next == path.size()) break;
  }
  if (path.back() == '/') out += "/";
  return out;
}

}  // namespace

// ---------------------------------------------------------------- start

bool Start(const StartOptions& options) {
  g_mainThread = std::this_thread::get_id();
  for (auto& k : g_keyDown) k = 0;
  for (auto& k : g_keyToggle) k = 0;
  if (options.backend == Backend::Headless) {
    g_ops = HeadlessBackend(options);
  } else if (g_desktop) {
    g_ops = g_desktop(options);
  } else {
    std::fprintf(stderr, "teclora: este programa foi compilado sem a janela do ambiente gráfico\n");
    g_ops = nullptr;
  }
  return g_ops != nullptr;
}

void RegisterDesktopBackend(BackendOpener open) { g_desktop = open; }

// ---------------------------------------------------------------- queue

void PushMessage(const Message& m) {
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.push_back(m);
  }
  // The main thread may be asleep in the backend's wait: a message from
  // another thread must end it, as nothing else would.
  if (g_ops && g_ops->wake && std::this_thread::get_id() != g_mainThread) g_ops->wake();
}

bool QueueHasMessages() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  return !g_queue.empty();
}

namespace {
// An invalid window is painted once nothing else waits, as a desktop's
// queue makes its paint message: whoever pumps messages repaints it.
bool PaintPending() { return g_windowExists && g_invalid && !g_painting; }
}  // namespace

bool PeekMessage(Message& out) {
  Ops().gather();
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (!g_queue.empty()) {
      out = g_queue.front();
      g_queue.pop_front();
      return true;
    }
  }
  if (!PaintPending()) return false;
  // Handed out once: a procedure that does not paint cannot make it loop.
  g_invalid = false;
  out = Message{kWindow, MsgPaint, 0, 0};
  return true;
}

void WaitMessage() {
  Ops().gather();
  if (QueueHasMessages() || PaintPending()) return;
  Ops().wait();
}

void PostMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  PushMessage(Message{w, id, wParam, lParam});
}

void PostQuitMessage(int code) {
  PushMessage(Message{NoWindow, MsgQuit, static_cast<uintptr_t>(code), 0});
}

void TranslateMessage(const Message&) {}

intptr_t SendMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (w == kWindow && g_windowExists && g_proc) return g_proc(w, id, wParam, lParam);
  return DefaultWindowProc(w, id, wParam, lParam);
}

intptr_t DispatchMessage(const Message& m) {
  if (m.id == MsgCall && m.window == NoWindow) {
    if (m.wParam) reinterpret_cast<PostedCall>(m.wParam)(static_cast<uintptr_t>(m.lParam));
    return 0;
  }
  return SendMessage(m.window, m.id, m.wParam, m.lParam);
}

intptr_t DefaultWindowProc(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t) {
  switch (id) {
    case MsgClose:
      DestroyWindow(w);
      return 0;
    case MsgSysKeyDown:
      if (wParam == 0x73 /* F4 */ && KeyDown(VkMenu)) PostMessage(w, MsgClose, 0, 0);
      return 0;
    case MsgPaint: {
      Rect r;
      Surface s = BeginPaint(w, r);
      EndPaint(w, s);
      return 0;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- window

SystemMetrics GetSystemMetrics() { return Ops().metrics(); }

namespace {
std::string g_title;
}

WindowHandle CreateWindow(const std::string& title, int width, int height, WindowProc proc) {
  if (g_windowExists) return kWindow;
  g_proc = proc;
  g_windowExists = true;
  MinMaxInfo info;
  SendMessage(kWindow, MsgMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
  if (!Ops().createWindow(title, width, height)) {
    g_windowExists = false;
    g_proc = nullptr;
    return NoWindow;
  }
  g_title = title;
  SendMessage(kWindow, MsgCreate, 0, 0);
  g_invalid = true;
  return kWindow;
}

void DestroyWindow(WindowHandle w) {
  if (w != kWindow || !g_windowExists) return;
  if (g_caret.exists) DestroyCaret();
  SendMessage(kWindow, MsgDestroy, 0, 0);
  Ops().destroyWindow();
  g_windowExists = false;
  g_proc = nullptr;
}

void SetWindowProc(WindowHandle w, WindowProc proc) {
  if (w == kWindow) g_proc = proc;
}

bool IsWindow(WindowHandle w) { return w == kWindow && g_windowExists; }

WindowHandle TheWindow() { return g_windowExists ? kWindow : NoWindow; }

void ShowWindow(WindowHandle w, ShowMode mode) {
  if (IsWindow(w)) Ops().showWindow(mode);
}

void SetWindowTitle(WindowHandle w, const std::string& title) {
  if (!IsWindow(w)) return;
  g_title = title;
  Ops().setTitle(title);
}

std::string GetWindowTitle(WindowHandle w) { return IsWindow(w) ? g_title : std::string(); }

void GetClientSize(WindowHandle w, int& width, int& height) {
  width = height = 0;
  if (IsWindow(w)) Ops().clientSize(width, height);
}

bool IsActiveWindow(WindowHandle w) { return IsWindow(w) && Ops().isActive(); }

void GetWindowRect(WindowHandle w, int& left, int& top, int& right, int& bottom) {
  left = top = right = bottom = 0;
  if (IsWindow(w)) Ops().windowRect(left, top, right, bottom);
}

void EnableCloseMenu(WindowHandle) {}

void InvalidateWindow(WindowHandle w, bool) {
  if (IsWindow(w)) g_invalid = true;
}

void InvalidateAll() { g_invalid = true; }

void UpdateWindow(WindowHandle w) {
  if (IsWindow(w) && g_invalid) SendMessage(w, MsgPaint, 0, 0);
}

Surface BeginPaint(WindowHandle w, Rect& invalid) {
  invalid = Rect{};
  if (!IsWindow(w)) return 0;
  int cw = 0, ch = 0;
  Ops().clientSize(cw, ch);
  invalid = Rect{0, 0, cw, ch};
  g_invalid = false;
  g_painting = true;
  return 1;
}

void EndPaint(WindowHandle w, Surface) {
  if (!IsWindow(w)) return;
  g_painting = false;
  Ops().present();
}

Surface GetSurface(WindowHandle w) { return IsWindow(w) ? 2 : 0; }

void ReleaseSurface(WindowHandle w, Surface s) {
  if (IsWindow(w) && s == 2) Ops().present();
}

FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight) {
  return Ops().createFont(face, height, avgWidth, weight);
}

void DeleteFont(FontHandle f) {
  if (f != FixedFont && f != 0) Ops().deleteFont(f);
}

FontMetrics GetFontMetrics(FontHandle f) { return Ops().fontMetrics(f); }

void DrawText(Surface s, FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (s != 0 && g_windowExists) Ops().drawText(f, x, y, text, fg, bg);
}

void FillRect(Surface s, const Rect& r, Rgb colour) {
  if (s != 0 && g_windowExists) Ops().fillRect(r, colour);
}

void CopyPixels(Surface s, const Rect& src, int dstX, int dstY) {
  if (s != 0 && g_windowExists) Ops().copyPixels(src, dstX, dstY);
}

void CaptureClient(WindowHandle w, int width, int height) {
  if (IsWindow(w)) Ops().captureClient(width, height);
}

void StretchCaptured(WindowHandle w, const Rect& src, const Rect& dst) {
  if (IsWindow(w)) {
    Ops().stretchCaptured(src, dst);
    Ops().present();
  }
}

void ReleaseCaptured(WindowHandle w) {
  if (IsWindow(w)) Ops().releaseCaptured();
}

void CreateCaret(WindowHandle w, int width, int height) {
  if (!IsWindow(w)) return;
  g_caret.exists = true;
  g_caret.shown = false;
  g_caret.w = width;
  g_caret.h = height;
}

void SetCaretPos(int x, int y) {
  g_caret.x = x;
  g_caret.y = y;
  ShowCaretNow();
}

void ShowCaret(WindowHandle w) {
  if (!IsWindow(w) || !g_caret.exists) return;
  g_caret.shown = true;
  ShowCaretNow();
}

void HideCaret(WindowHandle w) {
  if (!IsWindow(w) || !g_caret.exists) return;
  g_caret.shown = false;
  ShowCaretNow();
}

void DestroyCaret() {
  g_caret.shown = false;
  ShowCaretNow();
  g_caret.exists = false;
}

// ---------------------------------------------------------------- keys

void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  g_keyDown[vk] = down ? 1 : 0;
  auto either = [](int a, int b) { return g_keyDown[a] || g_keyDown[b]; };
  switch (vk) {
    case VkLShift: case VkRShift: g_keyDown[VkShift] = either(VkLShift, VkRShift); break;
    case VkLControl: case VkRControl: g_keyDown[VkControl] = either(VkLControl, VkRControl); break;
    case VkLMenu: case VkRMenu: g_keyDown[VkMenu] = either(VkLMenu, VkRMenu); break;
    default: break;
  }
}

void SetKeyToggle(int vk, bool on) {
  if (vk >= 0 && vk <= 255) g_keyToggle[vk] = on ? 1 : 0;
}

int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  if (g_ops && g_ops->syncKeys) g_ops->syncKeys();
  uint16_t v = 0;
  if (g_keyDown[vk]) v |= 0x8000;
  if (g_keyToggle[vk]) v |= 0x0001;
  return static_cast<int16_t>(v);
}

// ---------------------------------------------------------------- time

void Sleep(unsigned ms) { Ops().sleep(ms); }
uint64_t TickCount() { return Ops().tickCount(); }
bool VirtualClock() { return std::string(Ops().name) == "headless"; }
LocalTime GetLocalTime() { return Ops().localTime(); }

// ---------------------------------------------------------------- sound

void MessageBeep() { Ops().messageBeep(); }
bool PlaySoundLoop(const uint8_t* wave, size_t size) { return Ops().playSoundLoop(wave, size); }
void StopSound() { Ops().stopSound(); }

namespace {
bool g_waveOpen = false;
}

unsigned WaveOutOpen(WaveOut& out, const WaveFormat& format, WindowHandle notify) {
  out = 0;
  if (g_waveOpen) return WaveAllocated;
  if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.channels < 1 || format.channels > 2 || format.samplesPerSec == 0)
    return WaveBadFormat;
  unsigned r = Ops().waveOpen(format);
  if (r != WaveOk) return r;
  g_waveOpen = true;
  g_waveNotify = notify;
  out = 1;
  return WaveOk;
}

unsigned WaveOutPrepareHeader(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !g_waveOpen) return WaveInvalidHandle;
  if (!h || !h->data) return WaveError;
  h->flags |= WaveHdrPrepared;
  return WaveOk;
}

unsigned WaveOutUnprepareHeader(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !g_waveOpen) return WaveInvalidHandle;
  if (!h) return WaveError;
  if (h->flags & WaveHdrInQueue) return WaveStillPlaying;
  h->flags &= ~WaveHdrPrepared;
  return WaveOk;
}

unsigned WaveOutWrite(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !g_waveOpen) return WaveInvalidHandle;
  if (!h || !(h->flags & WaveHdrPrepared)) return WaveUnprepared;
  h->flags = (h->flags & ~WaveHdrDone) | WaveHdrInQueue;
  unsigned r = Ops().waveWrite(h);
  // A block the device refused is not queued: it can be unprepared again.
  if (r != WaveOk) h->flags &= ~WaveHdrInQueue;
  return r;
}

unsigned WaveOutReset(WaveOut dev) {
  if (dev != 1 || !g_waveOpen) return WaveInvalidHandle;
  return Ops().waveReset();
}

unsigned WaveOutClose(WaveOut dev) {
  if (dev != 1 || !g_waveOpen) return WaveInvalidHandle;
  unsigned r = Ops().waveClose();
  if (r == WaveOk) g_waveOpen = false;
  return r;
}

void WaveBlockDone(WaveHeader* h) {
  h->flags = (h->flags & ~WaveHdrInQueue) | WaveHdrDone;
  PushMessage(Message{g_waveNotify, MsgWaveDone, 0, reinterpret_cast<intptr_t>(h)});
}

// ---------------------------------------------------------------- files

#ifdef _WIN32
std::string ModuleFileName() { return win32::ModuleFile(); }
#else
std::string ModuleFileName() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "teclora";
  return std::string(buf, static_cast<size_t>(n));
}
#endif

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

std::string DataDirectory() {
  // Found once: the program does not move while it runs.
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = ExeDir();
    if (fs::is_directory(exe / "drive_c", ec)) return exe.string();
    const fs::path installed = (exe / ".." / "share" / "teclora").lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
    return exe.string();
  }();
  return dir;
}

std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/teclora";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/teclora";
  return std::string();
}

std::string UserDataDirectory() {
#ifdef _WIN32
  const char* appData = std::getenv("APPDATA");
  return appData && *appData ? std::string(appData) + "\\teclora" : std::string();
#else
  // A relative XDG_DATA_HOME is to be ignored, as a relative XDG_CONFIG_HOME is.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/teclora";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/teclora";
  return std::string();
#endif
}

std::string WindowsDirectory() {
  const char* env = std::getenv("TECLORA_CONFIG_DIR");
  if (env && *env) return env;
#ifdef _WIN32
  return win32::WindowsFolder();
#else
  const std::string user = UserConfigDirectory();
  std::error_code ec;
  // Asked on every settings read: a missing folder is found out with one look.
  if (!user.empty() && std::filesystem::is_directory(user, ec) &&
      std::filesystem::is_regular_file(ResolveCaseBlind(user + "/KORAVI.INI"), ec))
    return user;
  return DataDirectory() + "/drive_c/windows";
#endif
}

namespace {
std::string g_settingsFile;
}

void SetSettingsFile(const std::string& path) { g_settingsFile = path; }

std::string ProfileFilePath(const std::string& file) {
  std::string path = file;
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) {
    if (!g_settingsFile.empty() && Lower(path) == "koravi.ini") return g_settingsFile;
    path = WindowsDirectory() + "/" + path;
  }
  return ResolveCaseBlind(MapPath(path));
}

std::string MapPath(const std::string& path) {
#ifdef _WIN32
  // A path that exists on this machine is taken as it stands.
  if (win32::RealPathExists(path)) return path;
#endif
  std::string p = path;
  bool windowsStyle = p.find('\\') != std::string::npos ||
                      (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':');
  if (!windowsStyle) return p;
  // A rooted path without a drive (\kvsys\...) is on the current
  // drive, which is always c: here.
  if (p[0] == '\\' && !(p.size() > 1 && p[1] == '\\')) p = "c:" + p;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // Every drive lives under one root: $TECLORA_DRIVES/<letter>, by default
    // the shipped data's folder (drive_c for c:).
    const char* env = std::getenv("TECLORA_DRIVES");
    std::string root = (env && *env) ? std::string(env) : DataDirectory();
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
    p = root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(p[0]))) + rest;
  }
  return ResolveCaseBlind(p);
}

#ifndef _WIN32
namespace {

// O_NONBLOCK so that a pipe or device named as a file cannot hold the open;
// it is cleared again once the file is known to be regular.
int OpenRegularFd(const std::string& path) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path) {
  int fd = OpenRegularFd(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

bool IsRegularFile(const std::string& path) {
  int fd = OpenRegularFd(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  int fd = OpenRegularFd(path);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

// A file of a name nobody had, beside path (mkstemp opens it exclusively),
// readable as any file the program writes.
int CreateFdBeside(const std::string& path, std::string& tmp) {
  // A device, a pipe or the like is written as it stands: nothing may
  // ever be renamed over it. tmp is then empty.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    tmp.clear();
    return S_ISDIR(st.st_mode) ? (errno = EISDIR, -1) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  tmp = path + "." + std::string(6, 'X');  // the template mkstemp fills in
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return -1;
  ::fchmod(fd, 0644);
  return fd;
}

}  // namespace

std::FILE* CreateFileBeside(const std::string& path, std::string& tmp) {
  const int fd = CreateFdBeside(path, tmp);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
  }
  return f;
}

bool CommitFileBeside(std::FILE* f, const std::string& tmp, const std::string& path, std::string& error) {
  error.clear();
  if (std::fflush(f) != 0 || std::ferror(f)) error = std::strerror(errno ? errno : EIO);
  if (error.empty() && ::fsync(::fileno(f)) != 0 && errno != EINVAL && errno != EROFS) error = std::strerror(errno);
  if (std::fclose(f) != 0 && error.empty()) error = std::strerror(errno);
  if (tmp.empty()) return error.empty();
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(tmp.c_str());
  return error.empty();
}

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  std::string tmp;
  int fd = CreateFdBeside(path, tmp);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error.empty() && !tmp.empty() && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
    error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (tmp.empty()) return error.empty();
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(tmp.c_str());
  return error.empty();
}
#else
// Windows: the same rules through the standard library (there are no pipes
// to fear under a file's name there).
std::FILE* OpenRegularFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  std::error_code ec;
  if (!IsRegularFile(path)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::FILE* CreateFileBeside(const std::string& path, std::string& tmp) {
  // Written as it stands here: whether a name is a device cannot be told
  // reliably (under Wine a Unix device shows as no file at all), and nothing
  // may ever be renamed over one.
  tmp.clear();
  return std::fopen(path.c_str(), "wb");
}

bool CommitFileBeside(std::FILE* f, const std::string& tmp, const std::string& path, std::string& error) {
  error.clear();
  if (std::fflush(f) != 0 || std::ferror(f)) error = "cannot write " + tmp;
  if (std::fclose(f) != 0 && error.empty()) error = "cannot write " + tmp;
  if (tmp.empty()) return error.empty();
  std::error_code ec;
  if (error.empty()) {
    std::filesystem::rename(tmp, path, ec);
    if (ec) error = ec.message();
  }
  if (!error.empty()) std::filesystem::remove(tmp, ec);
  return error.empty();
}

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) error = "cannot write " + tmp;
  }
  std::error_code ec;
  if (error.empty()) {
    std::filesystem::rename(tmp, path, ec);
    if (ec) error = ec.message();
  }
  if (!error.empty()) std::filesystem::remove(tmp, ec);
  return error.empty();
}
#endif

namespace {

// The settings file as last read: the start-up alone asks it some thirty
// keys. It is read again when its identity, size or times change. A file
// written within the last two seconds is not kept, as a second change in
// the same timestamp tick would go unseen.
struct TProfileCache {
  bool valid = false;
  std::string path, text;
#ifndef _WIN32
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
#endif
};
TProfileCache ProfileCache;

bool ReadProfileText(const std::string& path, std::string& text) {
#ifndef _WIN32
  struct stat st {};
  const bool known = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  auto same = [&](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  const TProfileCache& c = ProfileCache;
  if (known && c.valid && c.path == path && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
      same(c.mtime, st.st_mtim) && same(c.ctime, st.st_ctim)) {
    text = c.text;
    return true;
  }
  ProfileCache.valid = false;
  std::string bytes;
  if (!ReadRegularFile(path, bytes, MaxProfileFile)) return false;
  // A file saved as UTF-8 by today's editors reads as the characters it holds.
  text = cp1252::FromFileText(bytes);
  const time_t now = ::time(nullptr);
  if (known && now - st.st_mtim.tv_sec >= 2 && now - st.st_ctim.tv_sec >= 2) {
    ProfileCache.valid = true;
    ProfileCache.path = path;
    ProfileCache.text = text;
    ProfileCache.dev = st.st_dev;
    ProfileCache.ino = st.st_ino;
    ProfileCache.size = st.st_size;
    ProfileCache.mtime = st.st_mtim;
    ProfileCache.ctime = st.st_ctim;
  }
  return true;
#else
  std::string bytes;
  if (!ReadRegularFile(path, bytes, MaxProfileFile)) return false;
  text = cp1252::FromFileText(bytes);
  return true;
#endif
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& deflt, const std::string& file) {
  const std::string path = ProfileFilePath(file);
#ifdef _WIN32
  return win32::ProfileString(section, key, deflt, path);
#endif
  std::string text;
  if (!ReadProfileText(path, text)) return deflt;
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  const std::string wantSection = Lower(section), wantKey = Lower(key);
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = Lower(name) == wantSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (Lower(Trim(t.substr(0, eq))) != wantKey) continue;
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return deflt;
}

bool ClipboardSetText(const std::string& text) { return Ops().clipboardSet(text); }
bool ClipboardGetText(std::string& text, bool& hasText) {
  text.clear();
  hasText = false;
  return Ops().clipboardGet(text, hasText);
}
bool ShellOpen(const std::string& target) { return Ops().shellOpen(target); }
bool ShellExecute(const std::string& program, const std::string& parameter,
                  const std::string& directory) {
  return Ops().shellExecute(program, parameter, directory);
}
void MessageBox(const std::string& text, const std::string& caption) { Ops().messageBox(text, caption); }

void TraceEvent(const std::string& line) {
  if (g_ops && g_ops->trace) g_ops->trace(line);
}

// ---------------------------------------------------------------- libraries

#ifdef _WIN32
LibraryHandle LoadLibrary(const std::string& file) { return win32::LoadLibraryFile(file); }
void* GetProcAddress(LibraryHandle library, const std::string& name) {
  return win32::ProcAddress(library, name);
}
void FreeLibrary(LibraryHandle library) { win32::FreeLibraryHandle(library); }
#else
LibraryHandle LoadLibrary(const std::string& file) {
  if (file.empty()) return nullptr;
  // Resolved at once, so a library lacking a function fails here or at its
  // lookup, never at a later call.
  return dlopen(MapPath(file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(LibraryHandle library, const std::string& name) {
  return library ? dlsym(library, name.c_str()) : nullptr;
}

void FreeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}
#endif

// ---------------------------------------------------------------- registry

namespace {
RegistryReader g_registryReader = nullptr;
}

bool RegistryQueryValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                        uint32_t& type, std::string& data) {
  if (g_registryReader) return g_registryReader(root, key, valueName, type, data);
#ifdef _WIN32
  return win32::RegistryQuery(root, key, valueName, type, data);
#else
  return false;
#endif
}

void SetRegistryReader(RegistryReader reader) { g_registryReader = reader; }

// ---------------------------------------------------------------- exit

void AddExitProc(ExitProc p) { g_exitProcs.push_back(p); }

void SetExitHook(ExitHook hook) { g_exitHook = hook; }

void Exit(int code) {
  while (!g_exitProcs.empty()) {
    ExitProc p = g_exitProcs.back();
    g_exitProcs.pop_back();
    p();
  }
  if (g_ops && g_ops->finish) g_ops->finish(code);
  if (g_ops && g_ops->exitCode) code = g_ops->exitCode(code);
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_exitHook) g_exitHook(code);
  // The process ends without the C library's exit, so a leak checker built
  // in would never run: run it here.
#ifndef _WIN32
  if (__lsan_do_leak_check) __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend: the window class "KvWinCrt" and its message loop,
// GDI text into a back buffer, the wave-out device with MM_WOM_DONE, the
// simple sound player, the clipboard, ShellExecuteA and message boxes.
#include "platform/win32/win32_api.h"

#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/screen_dump.h"
#include "platform/win32/win32_system.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

namespace {

constexpr const char* kClassName = "KvWinCrt";

HINSTANCE g_instance = nullptr;
HWND g_hwnd = nullptr;
HDC g_memDC = nullptr;  // the back buffer all drawing goes to
HBITMAP g_memBitmap = nullptr, g_oldBitmap = nullptr;
int g_bufW = 0, g_bufH = 0;
HDC g_captureDC = nullptr;
HBITMAP g_captureBitmap = nullptr, g_oldCapture = nullptr;
ULONGLONG g_startTicks = 0;
bool g_paintQueued = false;

struct CaretShape {
  bool created = false, shown = false;
  int w = 0, h = 0;
} g_caret;

std::vector<HFONT> g_fonts;  // handle n is g_fonts[n - 1]

HFONT FontOf(FontHandle f) {
  if (f > 0 && static_cast<size_t>(f) <= g_fonts.size() && g_fonts[f - 1]) return g_fonts[f - 1];
  return static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
}

COLORREF Colour(Rgb c) { return RGB(c.r, c.g, c.b); }

// ------------------------------------------------------------ back buffer

void EnsureBuffer(int w, int h) {
  if (w <= g_bufW && h <= g_bufH && g_memDC) return;
  w = std::max(w, g_bufW);
  h = std::max(h, g_bufH);
  HDC screen = GetDC(g_hwnd);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
  HBITMAP old = static_cast<HBITMAP>(SelectObject(dc, bmp));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (g_memDC) {
    BitBlt(dc, 0, 0, g_bufW, g_bufH, g_memDC, 0, 0, SRCCOPY);
    SelectObject(g_memDC, g_oldBitmap);
    DeleteObject(g_memBitmap);
    DeleteDC(g_memDC);
  }
  ReleaseDC(g_hwnd, screen);
  g_memDC = dc;
  g_memBitmap = bmp;
  g_oldBitmap = old;
  g_bufW = w;
  g_bufH = h;
}

void Blit(HDC target) {
  RECT rc;
  GetClientRect(g_hwnd, &rc);
  if (g_memDC) BitBlt(target, 0, 0, rc.right, rc.bottom, g_memDC, 0, 0, SRCCOPY);
}

// ------------------------------------------------------------ wave-out

HWAVEOUT g_waveOut = nullptr;
std::mutex g_waveMutex;
std::map<WAVEHDR*, WaveHeader*> g_blocks;  // blocks the device holds
bool g_toldNoDevice = false;

void BlockFinished(WAVEHDR* wh) {
  WaveHeader* ours = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_waveMutex);
    auto it = g_blocks.find(wh);
    if (it == g_blocks.end()) return;
    ours = it->second;
    g_blocks.erase(it);
  }
  if (g_waveOut) waveOutUnprepareHeader(g_waveOut, wh, sizeof *wh);
  delete wh;
  WaveBlockDone(ours);
}

unsigned WaveOpenOp(const WaveFormat& f) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = f.channels;
  wfx.nSamplesPerSec = f.samplesPerSec;
  wfx.wBitsPerSample = f.bitsPerSample;
  wfx.nBlockAlign = static_cast<WORD>(f.channels * f.bitsPerSample / 8);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  // Finished blocks come back to the window as MM_WOM_DONE.
  MMRESULT r = waveOutOpen(&g_waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(g_hwnd), 0,
                           g_hwnd ? CALLBACK_WINDOW : CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    g_waveOut = nullptr;
    if (!g_toldNoDevice) {
      std::fprintf(stderr, "teclora: nenhum dispositivo de som (waveOutOpen dá %u); o programa segue sem som\n",
                   static_cast<unsigned>(r));
      g_toldNoDevice = true;
    }
  }
  return r;
}

unsigned WaveWriteOp(WaveHeader* h) {
  if (!g_waveOut) return WaveInvalidHandle;
  WAVEHDR* wh = new WAVEHDR{};
  wh->lpData = reinterpret_cast<LPSTR>(h->data);
  wh->dwBufferLength = h->bufferLength;
  MMRESULT r = waveOutPrepareHeader(g_waveOut, wh, sizeof *wh);
  if (r == MMSYSERR_NOERROR) {
    {
      std::lock_guard<std::mutex> lock(g_waveMutex);
      g_blocks[wh] = h;
    }
    r = waveOutWrite(g_waveOut, wh, sizeof *wh);
    if (r != MMSYSERR_NOERROR) {
      std::lock_guard<std::mutex> lock(g_waveMutex);
      g_blocks.erase(wh);
      waveOutUnprepareHeader(g_waveOut, wh, sizeof *wh);
    }
  }
  if (r != MMSYSERR_NOERROR) delete wh;
  return r;
}

// Every block the device held is marked done by the reset; its MM_WOM_DONE
// messages are taken now so that all come back before this returns.
void DrainWaveDone() {
  MSG m;
  while (::PeekMessageA(&m, g_hwnd, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE))
    BlockFinished(reinterpret_cast<WAVEHDR*>(m.lParam));
}

unsigned WaveResetOp() {
  if (!g_waveOut) return WaveInvalidHandle;
  MMRESULT r = waveOutReset(g_waveOut);
  DrainWaveDone();
  return r;
}

unsigned WaveCloseOp() {
  if (!g_waveOut) return WaveInvalidHandle;
  MMRESULT r = waveOutClose(g_waveOut);
  if (r == MMSYSERR_NOERROR) g_waveOut = nullptr;
  return r;
}

// ------------------------------------------------------------ keys

// The key states of the message being handled, from the system's own table.
void ReadKeyStates(int vk, bool down) {
  static const int tracked[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU,
                                VK_LWIN, VK_RWIN};
  for (int k : tracked) SetKeyDown(k, (::GetKeyState(k) & 0x8000) != 0);
  SetKeyDown(vk, down);
  SetKeyToggle(VkCapital, (::GetKeyState(VK_CAPITAL) & 1) != 0);
  SetKeyToggle(VkNumLock, (::GetKeyState(VK_NUMLOCK) & 1) != 0);
  SetKeyToggle(VkScroll, (::GetKeyState(VK_SCROLL) & 1) != 0);
}

// The generic Shift, Ctrl and Alt keys as the side that was struck.
int SideKey(WPARAM vk, LPARAM lParam) {
  const bool extended = (lParam >> 24) & 1;
  const UINT scan = (lParam >> 16) & 0xFF;
  switch (vk) {
    case VK_SHIFT: return static_cast<int>(MapVirtualKeyA(scan, MAPVK_VSC_TO_VK_EX));
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return static_cast<int>(vk);
  }
}

void KeyMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  int vk = SideKey(wParam, lParam);
  if (vk == VK_SHIFT) vk = VK_LSHIFT;
  ReadKeyStates(vk, down);
  uint32_t id = msg == WM_KEYDOWN ? MsgKeyDown : msg == WM_KEYUP ? MsgKeyUp
              : msg == WM_SYSKEYDOWN ? MsgSysKeyDown : MsgSysKeyUp;
  PushMessage(Message{TheWindow(), id, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)});
}

intptr_t MouseParam(LPARAM l) { return static_cast<intptr_t>(static_cast<uint32_t>(l)); }

void QueuePaint() {
  InvalidateAll();
  if (g_paintQueued || TheWindow() == NoWindow) return;
  g_paintQueued = true;
  PushMessage(Message{TheWindow(), MsgPaint, 0, 0});
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WindowHandle w = TheWindow();
  switch (msg) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
      if (w != NoWindow) KeyMessage(msg, wParam, lParam);
      return 0;  // no menu loop for F10 or Alt
    case WM_CHAR:
      // Windows-1252 from the A window; Alt alone gives system characters.
      if (w != NoWindow) PushMessage(Message{w, MsgChar, static_cast<uintptr_t>(wParam & 0xFF), lParam});
      return 0;
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Blit(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      EnsureBuffer(LOWORD(lParam), HIWORD(lParam));
      QueuePaint();
      return 0;
    }
    case WM_SETFOCUS:
      if (w != NoWindow) {
        ReadKeyStates(0, false);
        PushMessage(Message{w, MsgSetFocus, 0, 0});
      }
      return 0;
    case WM_KILLFOCUS:
      if (w != NoWindow) PushMessage(Message{w, MsgKillFocus, 0, 0});
      return 0;
    case WM_CLOSE:
      if (w != NoWindow) PushMessage(Message{w, MsgClose, 0, 0});
      return 0;
    case WM_MOUSEMOVE:
      if (w != NoWindow) PushMessage(Message{w, MsgMouseMove, (wParam & MK_RBUTTON) ? 2u : 0u, MouseParam(lParam)});
      return 0;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      if (w != NoWindow)
        PushMessage(Message{w, msg == WM_RBUTTONDOWN ? MsgRButtonDown : MsgRButtonUp,
                            (wParam & MK_RBUTTON) ? 2u : 0u, MouseParam(lParam)});
      return 0;
    case MM_WOM_DONE:
      BlockFinished(reinterpret_cast<WAVEHDR*>(lParam));
      return 0;
    case MsgSpeechWake:
    case MsgVoiceWake:
      // Posted to the window by another thread or program: to the pump.
      if (w != NoWindow) PushMessage(Message{w, msg, wParam, lParam});
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// ------------------------------------------------------------ loop

void Gather() {
  // Keys are taken one at a time, and only when nothing is waiting, so that
  // each is handled with the key states of its own moment.
  if (QueueHasMessages()) return;
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PushMessage(Message{NoWindow, MsgQuit, m.wParam, 0});
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (QueueHasMessages()) break;
  }
}

void Wait() {
  // Service threads queue messages of their own, so the wait looks at the
  // queue every few milliseconds as well.
  for (;;) {
    Gather();
    if (QueueHasMessages()) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void SleepMs(unsigned ms) { ::Sleep(ms); }

uint64_t Ticks() { return GetTickCount64() - g_startTicks; }

LocalTime Local() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.weekday = st.wDayOfWeek;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.milliseconds = st.wMilliseconds;
  return t;
}

// ------------------------------------------------------------ window

bool CreateWindowOp(const std::string& title, int width, int height) {
  g_hwnd = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, width, height, nullptr, nullptr, g_instance, nullptr);
  if (!g_hwnd) {
    std::fprintf(stderr, "teclora: não consigo criar a janela (%lu)\n", GetLastError());
    return false;
  }
  RECT rc;
  GetClientRect(g_hwnd, &rc);
  EnsureBuffer(rc.right, rc.bottom);
  ShowWindow(g_hwnd, SW_SHOWNORMAL);
  ::UpdateWindow(g_hwnd);
  SetForegroundWindow(g_hwnd);
  return true;
}

void DestroyWindowOp() {
  if (g_caret.created) ::DestroyCaret();
  g_caret = CaretShape{};
  if (g_hwnd) ::DestroyWindow(g_hwnd);
  g_hwnd = nullptr;
}

void ShowWindowOp(ShowMode mode) {
  int cmd = mode == ShowMinimized ? SW_MINIMIZE : mode == ShowMaximized ? SW_MAXIMIZE
          : mode == ShowRestore ? SW_RESTORE : SW_SHOWNORMAL;
  ::ShowWindow(g_hwnd, cmd);
}

void SetTitleOp(const std::string& title) { SetWindowTextA(g_hwnd, title.c_str()); }

void ClientSizeOp(int& width, int& height) {
  RECT rc{};
  GetClientRect(g_hwnd, &rc);
  width = rc.right;
  height = rc.bottom;
}

bool IsActiveOp() { return GetActiveWindow() == g_hwnd && g_hwnd; }

void WindowRectOp(int& left, int& top, int& right, int& bottom) {
  RECT rc{};
  ::GetWindowRect(g_hwnd, &rc);
  left = rc.left;
  top = rc.top;
  right = rc.right;
  bottom = rc.bottom;
}

SystemMetrics MetricsOp() {
  SystemMetrics m;
  m.frameW = ::GetSystemMetrics(SM_CXFRAME);
  m.frameH = ::GetSystemMetrics(SM_CYFRAME);
  m.captionH = ::GetSystemMetrics(SM_CYCAPTION);
  m.screenW = ::GetSystemMetrics(SM_CXSCREEN);
  m.screenH = ::GetSystemMetrics(SM_CYSCREEN);
  return m;
}

void PresentOp() {
  g_paintQueued = false;
  if (!g_hwnd) return;
  if (g_caret.shown) ::HideCaret(g_hwnd);
  HDC dc = GetDC(g_hwnd);
  Blit(dc);
  ReleaseDC(g_hwnd, dc);
  if (g_caret.shown) ::ShowCaret(g_hwnd);
  screendump::Write();
}

FontHandle CreateFontOp(const std::string& face, int height, int avgWidth, int weight) {
  HFONT f = CreateFontA(height, avgWidth, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, face.c_str());
  if (!f) return 0;
  // The system offers a substitute for any face: a face it lacks is no font.
  char got[LF_FACESIZE] = {};
  HDC dc = GetDC(g_hwnd);
  HGDIOBJ old = SelectObject(dc, f);
  GetTextFaceA(dc, sizeof got, got);
  SelectObject(dc, old);
  ReleaseDC(g_hwnd, dc);
  if (!face.empty() && lstrcmpiA(got, face.c_str()) != 0) {
    DeleteObject(f);
    return 0;
  }
  g_fonts.push_back(f);
  return static_cast<FontHandle>(g_fonts.size());
}

void DeleteFontOp(FontHandle f) {
  if (f > 0 && static_cast<size_t>(f) <= g_fonts.size() && g_fonts[f - 1]) {
    DeleteObject(g_fonts[f - 1]);
    g_fonts[f - 1] = nullptr;
  }
}

FontMetrics FontMetricsOp(FontHandle f) {
  FontMetrics m;
  HDC dc = GetDC(g_hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(f));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(g_hwnd, dc);
  m.avgCharWidth = tm.tmAveCharWidth;
  m.height = tm.tmHeight;
  m.externalLeading = tm.tmExternalLeading;
  m.overhang = tm.tmOverhang;
  m.ascent = tm.tmAscent;
  return m;
}

void DrawTextOp(FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (!g_memDC || text.empty()) return;
  HGDIOBJ old = SelectObject(g_memDC, FontOf(f));
  TEXTMETRICA tm{};
  GetTextMetricsA(g_memDC, &tm);
  SetTextColor(g_memDC, Colour(fg));
  SetBkColor(g_memDC, Colour(bg));
  SetBkMode(g_memDC, OPAQUE);
  // Every character in its own cell, whatever the face's own advance.
  std::vector<INT> dx(text.size(), tm.tmAveCharWidth);
  RECT cell{x, y, x + static_cast<int>(text.size()) * tm.tmAveCharWidth,
            y + tm.tmHeight + tm.tmExternalLeading};
  ExtTextOutA(g_memDC, x, y, ETO_OPAQUE, &cell, text.data(), static_cast<UINT>(text.size()), dx.data());
  SelectObject(g_memDC, old);
  screendump::Text(x, y, tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading, text);
}

void FillRectOp(const Rect& r, Rgb colour) {
  if (!g_memDC) return;
  HBRUSH b = CreateSolidBrush(Colour(colour));
  RECT rc{r.left, r.top, r.right, r.bottom};
  FillRect(g_memDC, &rc, b);
  DeleteObject(b);
  screendump::Fill(r);
}

void CopyPixelsOp(const Rect& src, int dstX, int dstY) {
  if (!g_memDC) return;
  BitBlt(g_memDC, dstX, dstY, src.right - src.left, src.bottom - src.top, g_memDC, src.left, src.top,
         SRCCOPY);
  screendump::Copy(src, dstX, dstY);
}

void ReleaseCapturedOp() {
  if (!g_captureDC) return;
  SelectObject(g_captureDC, g_oldCapture);
  DeleteObject(g_captureBitmap);
  DeleteDC(g_captureDC);
  g_captureDC = nullptr;
}

void CaptureClientOp(int width, int height) {
  ReleaseCapturedOp();
  if (!g_memDC) return;
  g_captureDC = CreateCompatibleDC(g_memDC);
  g_captureBitmap = CreateCompatibleBitmap(g_memDC, std::max(width, 1), std::max(height, 1));
  g_oldCapture = static_cast<HBITMAP>(SelectObject(g_captureDC, g_captureBitmap));
  BitBlt(g_captureDC, 0, 0, width, height, g_memDC, 0, 0, SRCCOPY);
}

void StretchCapturedOp(const Rect& src, const Rect& dst) {
  if (!g_captureDC || !g_memDC) return;
  StretchBlt(g_memDC, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, g_captureDC,
             src.left, src.top, src.right - src.left, src.bottom - src.top, SRCCOPY);
}

void CaretOp(bool visible, int x, int y, int width, int height) {
  if (!g_hwnd) return;
  if (!visible) {
    if (g_caret.shown) ::HideCaret(g_hwnd);
    g_caret.shown = false;
    return;
  }
  if (!g_caret.created || g_caret.w != width || g_caret.h != height) {
    if (g_caret.created) ::DestroyCaret();
    ::CreateCaret(g_hwnd, nullptr, std::max(width, 1), std::max(height, 1));
    g_caret.created = true;
    g_caret.shown = false;
    g_caret.w = width;
    g_caret.h = height;
  }
  ::SetCaretPos(x, y);
  if (!g_caret.shown) ::ShowCaret(g_hwnd);
  g_caret.shown = true;
}

// ------------------------------------------------------------ sound

void MessageBeepOp() { ::MessageBeep(MB_OK); }

bool PlaySoundLoopOp(const uint8_t* wave, size_t size) {
  if (!wave || size < 44) return false;
  return PlaySoundA(reinterpret_cast<LPCSTR>(wave), nullptr,
                    SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT) != FALSE;
}

void StopSoundOp() { PlaySoundA(nullptr, nullptr, 0); }

// ------------------------------------------------------------ services

std::wstring Wide(const std::string& cp1252) {
  int n = MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(1252, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(1252, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();
  return s;
}

bool ClipboardSetOp(const std::string& text) {
  if (!OpenClipboard(g_hwnd)) return false;
  EmptyClipboard();
  std::wstring w = Wide(text);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (mem) {
    auto* p = static_cast<wchar_t*>(GlobalLock(mem));
    std::copy(w.begin(), w.end(), p);
    p[w.size()] = L'\0';
    GlobalUnlock(mem);
    ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

bool ClipboardGetOp(std::string& text, bool& hasText) {
  text.clear();
  hasText = false;
  if (!OpenClipboard(g_hwnd)) return false;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = Narrow(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  hasText = !text.empty();
  return true;
}

bool ShellOpenOp(const std::string& target) {
  if (target.empty()) return false;
  HINSTANCE r = ShellExecuteA(g_hwnd, "open", MapPath(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

bool ShellExecuteOp(const std::string& program, const std::string& parameter,
                    const std::string& directory) {
  const std::string dir = directory.empty() ? std::string() : MapPath(directory);
  const char* d = dir.empty() ? nullptr : dir.c_str();
  HINSTANCE r;
  if (program.empty()) {
    if (parameter.empty()) return false;
    r = ShellExecuteA(g_hwnd, "open", MapPath(parameter).c_str(), nullptr, d, SW_SHOWNORMAL);
  } else {
    const std::string args = parameter.empty() ? std::string() : win32::QuotedArgument(parameter);
    r = ShellExecuteA(g_hwnd, "open", MapPath(program).c_str(), args.empty() ? nullptr : args.c_str(), d,
                      SW_SHOWNORMAL);
  }
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void MessageBoxOp(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", cp1252::ToUtf8(caption).c_str(), cp1252::ToUtf8(text).c_str());
  MessageBoxA(g_hwnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void Finish(int) {
  StopSoundOp();
  if (g_waveOut) {
    waveOutReset(g_waveOut);
    DrainWaveDone();
    waveOutClose(g_waveOut);
    g_waveOut = nullptr;
  }
  ReleaseCapturedOp();
  if (g_hwnd) DestroyWindowOp();
}

BackendOps MakeOps() {
  BackendOps o;
  o.name = "win32";
  o.gather = Gather;
  o.wait = Wait;
  o.sleep = SleepMs;
  o.tickCount = Ticks;
  o.localTime = Local;
  o.createWindow = CreateWindowOp;
  o.destroyWindow = DestroyWindowOp;
  o.showWindow = ShowWindowOp;
  o.setTitle = SetTitleOp;
  o.clientSize = ClientSizeOp;
  o.isActive = IsActiveOp;
  o.windowRect = WindowRectOp;
  o.metrics = MetricsOp;
  o.present = PresentOp;
  o.createFont = CreateFontOp;
  o.deleteFont = DeleteFontOp;
  o.fontMetrics = FontMetricsOp;
  o.drawText = DrawTextOp;
  o.fillRect = FillRectOp;
  o.copyPixels = CopyPixelsOp;
  o.captureClient = CaptureClientOp;
  o.stretchCaptured = StretchCapturedOp;
  o.releaseCaptured = ReleaseCapturedOp;
  o.caret = CaretOp;
  o.messageBeep = MessageBeepOp;
  o.playSoundLoop = PlaySoundLoopOp;
  o.stopSound = StopSoundOp;
  o.waveOpen = WaveOpenOp;
  o.waveWrite = WaveWriteOp;
  o.waveReset = WaveResetOp;
  o.waveClose = WaveCloseOp;
  o.clipboardSet = ClipboardSetOp;
  o.clipboardGet = ClipboardGetOp;
  o.shellOpen = ShellOpenOp;
  o.shellExecute = ShellExecuteOp;
  o.messageBox = MessageBoxOp;
  o.finish = Finish;
  return o;
}

BackendOps g_ops;
bool g_started = false;

}  // namespace

const BackendOps* Win32Backend(const StartOptions&) {
  if (g_started) return &g_ops;
  g_instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) {
    std::fprintf(stderr, "teclora: não consigo registrar a classe da janela (%lu)\n", GetLastError());
    return nullptr;
  }
  g_startTicks = GetTickCount64();
  screendump::Start();
  ReadKeyStates(0, false);
  g_ops = MakeOps();
  g_started = true;
  return &g_ops;
}

namespace {
[[maybe_unused]] const bool Registered = (RegisterDesktopBackend(Win32Backend), true);
}  // namespace

}  // namespace plat

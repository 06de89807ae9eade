// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend: the window class "KvWinCrt" and its message loop,
// GDI text into a back buffer, the wave-out device with MM_WOM_DONE, the
// simple sound player, the clipboard, ShellExecuteA and message boxes.
#include "platform/win32_api.h"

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

// Carries out the core's backend operations with Win32 calls, all sharing the record S.
// Win32Backend registers the window class and returns the table of functions the core calls.
// Gather dispatches system messages to WndProc, which turns them into messages on the core's
// queue. Drawing changes a memory bitmap, which PresentOp and WM_PAINT copy to the window. A wave
// block leaves in WaveWriteOp and comes back through BlockFinished, from WndProc or from
// DrainWaveDone.
constexpr const char* kClassName = "KvWinCrt";

// HideCaret calls add up in the system, so shown keeps them paired with ShowCaret. The size is the
// one asked for, before it is raised to at least 1.
struct TCaretShape {
  bool created = false, shown = false;
  int w = 0, h = 0;
};

// The old bitmaps are those the memory DCs came with. Each is selected back before the DC's own
// bitmap is deleted, since GDI does not delete a bitmap that is still selected.
struct TState {
  bool started = false;  // the window class is registered
  BackendOps ops;
  HINSTANCE instance = nullptr;
  HWND hwnd = nullptr;
  HDC memDC = nullptr;  // the back buffer all drawing goes to
  HBITMAP memBitmap = nullptr, oldBitmap = nullptr;
  int bufW = 0, bufH = 0;
  HDC captureDC = nullptr;
  HBITMAP captureBitmap = nullptr, oldCapture = nullptr;
  ULONGLONG startTicks = 0;
  bool paintQueued = false;
  TCaretShape caret;
  std::vector<HFONT> fonts;  // handle n is fonts[n - 1]
  HWAVEOUT waveOut = nullptr;
  // The key is the system header allocated in WaveWriteOp, the value the core's header it stands
  // for. BlocksMutex guards the insertions, lookups and removals.
  std::map<WAVEHDR*, WaveHeader*> blocks;  // blocks the device holds
  bool toldNoDevice = false;
};
TState S;
// Apart from the record, which is put back by assignment.
std::mutex BlocksMutex;

// A zero, out-of-range or deleted handle gives the stock fixed font, so drawing and measuring go
// on. Stock objects need no deleting.
HFONT FontOf(FontHandle f) {
  if (f > 0 && static_cast<size_t>(f) <= S.fonts.size() && S.fonts[f - 1]) return S.fonts[f - 1];
  return static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
}

COLORREF Colour(Rgb c) { return RGB(c.r, c.g, c.b); }

// ------------------------------------------------------------ back buffer

void EnsureBuffer(int w, int h) {
  // The buffer only grows, each side on its own: from 800x600, a request for 640x900 gives
  // 800x900. It can therefore be larger than the client area.
  if (w <= S.bufW && h <= S.bufH && S.memDC) return;
  w = std::max(w, S.bufW);
  h = std::max(h, S.bufH);
  HDC screen = GetDC(S.hwnd);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the window's DC, because a bitmap compatible with a fresh memory DC would be
  // monochrome. A side of 0 would also give a monochrome bitmap, hence the minimum of 1.
  HBITMAP bmp = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
  HBITMAP old = static_cast<HBITMAP>(SelectObject(dc, bmp));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // What was drawn moves to the top left corner of the new bitmap, and the area gained stays
  // black. The copy has to come before the old DC and bitmap are deleted.
  if (S.memDC) {
    BitBlt(dc, 0, 0, S.bufW, S.bufH, S.memDC, 0, 0, SRCCOPY);
    SelectObject(S.memDC, S.oldBitmap);
    DeleteObject(S.memBitmap);
    DeleteDC(S.memDC);
  }
  ReleaseDC(S.hwnd, screen);
  S.memDC = dc;
  S.memBitmap = bmp;
  S.oldBitmap = old;
  S.bufW = w;
  S.bufH = h;
}

// A client rectangle starts at 0,0, so its right and bottom are the width and height to copy.
void Blit(HDC target) {
  RECT rc;
  GetClientRect(S.hwnd, &rc);
  if (S.memDC) BitBlt(target, 0, 0, rc.right, rc.bottom, S.memDC, 0, 0, SRCCOPY);
}

// ------------------------------------------------------------ wave-out

void BlockFinished(WAVEHDR* wh) {
  WaveHeader* ours = nullptr;
  {
    std::lock_guard<std::mutex> lock(BlocksMutex);
    auto it = S.blocks.find(wh);
    // A header not in the map has already come back or was refused. The pointer is only compared
    // up to here, so a stale one is never followed.
    if (it == S.blocks.end()) return;
    ours = it->second;
    S.blocks.erase(it);
  }
  // The system header is unprepared before it is freed. The core is told last, outside the lock,
  // when nothing here refers to its block any more.
  if (S.waveOut) waveOutUnprepareHeader(S.waveOut, wh, sizeof *wh);
  delete wh;
  WaveBlockDone(ours);
}

unsigned WaveOpenOp(const WaveFormat& f) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = f.channels;
  wfx.nSamplesPerSec = f.samplesPerSec;
  wfx.wBitsPerSample = f.bitsPerSample;
  // Computed from the channels and bits instead of taken from the caller: one channel of 8 bits
  // gives 1 byte a frame, two of 16 give 4.
  wfx.nBlockAlign = static_cast<WORD>(f.channels * f.bitsPerSample / 8);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  // Finished blocks come back to the window as MM_WOM_DONE.
  MMRESULT r = waveOutOpen(&S.waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(S.hwnd), 0,
                           S.hwnd ? CALLBACK_WINDOW : CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    // The other wave operations take a null handle as the sign that no device is open.
    S.waveOut = nullptr;
    if (!S.toldNoDevice) {
      std::fprintf(stderr, "teclora: nenhum dispositivo de som (waveOutOpen dá %u); o programa segue sem som\n",
                   static_cast<unsigned>(r));
      S.toldNoDevice = true;
    }
  }
  return r;
}

// The device gets a header of its own, but the samples are not copied: the caller's data must stay
// in place until WaveBlockDone reports the block.
unsigned WaveWriteOp(WaveHeader* h) {
  if (!S.waveOut) return WaveInvalidHandle;
  WAVEHDR* wh = new WAVEHDR{};
  wh->lpData = reinterpret_cast<LPSTR>(h->data);
  wh->dwBufferLength = h->bufferLength;
  MMRESULT r = waveOutPrepareHeader(S.waveOut, wh, sizeof *wh);
  if (r == MMSYSERR_NOERROR) {
    {
      // Recorded before the write, so that the block is already known when its completion is
      // handled.
      std::lock_guard<std::mutex> lock(BlocksMutex);
      S.blocks[wh] = h;
    }
    r = waveOutWrite(S.waveOut, wh, sizeof *wh);
    // The block was prepared but not taken, so both steps are undone before the header is freed
    // below.
    if (r != MMSYSERR_NOERROR) {
      std::lock_guard<std::mutex> lock(BlocksMutex);
      S.blocks.erase(wh);
      waveOutUnprepareHeader(S.waveOut, wh, sizeof *wh);
    }
  }
  // After a successful write the header belongs to the queue, and BlockFinished frees it.
  if (r != MMSYSERR_NOERROR) delete wh;
  return r;
}

// Every block the device held is marked done by the reset; its MM_WOM_DONE
// messages are taken now so that all come back before this returns.
void DrainWaveDone() {
  MSG m;
  // The filter takes MM_WOM_DONE alone and leaves keys and other messages waiting in their order.
  // The blocks go to BlockFinished directly, without passing through WndProc.
  while (::PeekMessageA(&m, S.hwnd, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE))
    BlockFinished(reinterpret_cast<WAVEHDR*>(m.lParam));
}

unsigned WaveResetOp() {
  if (!S.waveOut) return WaveInvalidHandle;
  MMRESULT r = waveOutReset(S.waveOut);
  DrainWaveDone();
  return r;
}

unsigned WaveCloseOp() {
  if (!S.waveOut) return WaveInvalidHandle;
  MMRESULT r = waveOutClose(S.waveOut);
  // waveOutClose refuses while blocks are still queued. The handle is then kept, so that the
  // caller can reset and close again.
  if (r == MMSYSERR_NOERROR) S.waveOut = nullptr;
  return r;
}

// ------------------------------------------------------------ keys

// The key states of the message being handled, from the system's own table.
void ReadKeyStates(int vk, bool down) {
  static const int tracked[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU,
                                VK_LWIN, VK_RWIN};
  // The high bit of GetKeyState means down, the low bit toggled. It answers as of the last message
  // taken from the queue, not for the keyboard at this instant.
  for (int k : tracked) SetKeyDown(k, (::GetKeyState(k) & 0x8000) != 0);
  // Set after the table, so that the key of the message itself has the last word. Callers with no
  // key to report pass 0.
  SetKeyDown(vk, down);
  SetKeyToggle(VkCapital, (::GetKeyState(VK_CAPITAL) & 1) != 0);
  SetKeyToggle(VkNumLock, (::GetKeyState(VK_NUMLOCK) & 1) != 0);
  SetKeyToggle(VkScroll, (::GetKeyState(VK_SCROLL) & 1) != 0);
}

// The generic Shift, Ctrl and Alt keys as the side that was struck.
int SideKey(WPARAM vk, LPARAM lParam) {
  // Bit 24 of lParam is the extended-key flag and bits 16 to 23 are the scan code.
  const bool extended = (lParam >> 24) & 1;
  const UINT scan = (lParam >> 16) & 0xFF;
  switch (vk) {
    // The extended flag does not tell the two Shift keys apart, but the scan code does: 0x2A is
    // the left one, 0x36 the right.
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
  // The message keeps the generic key code the system sent; the side struck goes only into the key
  // states, which are updated before it is queued.
  PushMessage(Message{TheWindow(), id, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)});
}

// Going through 32 unsigned bits drops the sign extension of a 64-bit LPARAM and leaves x in the
// low 16 bits and y in the next 16.
intptr_t MouseParam(LPARAM l) { return static_cast<intptr_t>(static_cast<uint32_t>(l)); }

void QueuePaint() {
  InvalidateAll();
  // At most one paint from here waits at a time: the flag stays set until PresentOp clears it, so
  // a burst of size changes adds a single message.
  if (S.paintQueued || TheWindow() == NoWindow) return;
  S.paintQueued = true;
  PushMessage(Message{TheWindow(), MsgPaint, 0, 0});
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages meant for the core are dropped while it has no window, but painting, sizing and
  // finished wave blocks are handled all the same.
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
      // Uncovered parts are restored from the back buffer without asking the core to draw.
      // BeginPaint also marks the area valid; without that, WM_PAINT would keep coming.
      Blit(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Tells the system the background is done, so the black class brush is not painted before
      // each copy, which would flicker.
      return 1;
    case WM_SIZE: {
      // The buffer has to cover the new client area before a paint is asked for. Minimising
      // reports 0x0, which leaves the buffer as it is.
      EnsureBuffer(LOWORD(lParam), HIWORD(lParam));
      QueuePaint();
      return 0;
    }
    case WM_SETFOCUS:
      if (w != NoWindow) {
        // Keys may have been pressed or released while another window had the focus, so the states
        // are read afresh before the core hears of it.
        ReadKeyStates(0, false);
        PushMessage(Message{w, MsgSetFocus, 0, 0});
      }
      return 0;
    case WM_KILLFOCUS:
      if (w != NoWindow) PushMessage(Message{w, MsgKillFocus, 0, 0});
      return 0;
    case WM_CLOSE:
      // Not passed to DefWindowProcA, which would destroy the window: closing is left to whoever
      // handles MsgClose.
      if (w != NoWindow) PushMessage(Message{w, MsgClose, 0, 0});
      return 0;
    case WM_MOUSEMOVE:
      // Only the right button is reported, as 2, the value MK_RBUTTON itself has.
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
      // WM_QUIT belongs to no window and has nothing to dispatch, so it is passed on here with its
      // exit code.
      PushMessage(Message{NoWindow, MsgQuit, m.wParam, 0});
      break;
    }
    // Posts the WM_CHAR of a key press as a message of its own, which is taken in a later round,
    // after the key itself.
    TranslateMessage(&m);
    DispatchMessageA(&m);
    // Messages that queue nothing, such as a plain repaint, do not end the loop.
    if (QueueHasMessages()) break;
  }
}

void Wait() {
  // Service threads queue messages of their own, so the wait looks at the
  // queue every few milliseconds as well.
  for (;;) {
    Gather();
    if (QueueHasMessages()) return;
    // No handles are waited on: the call ends on new input or after 5 ms. Gather has just emptied
    // the system queue, so no older message is left behind unseen.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void SleepMs(unsigned ms) { ::Sleep(ms); }

// Milliseconds since Win32Backend set startTicks; the 64-bit count does not wrap after 49 days as
// the 32-bit one does.
uint64_t Ticks() { return GetTickCount64() - S.startTicks; }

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
  // The width and height are those of the whole window, frame and title bar included, so the
  // client area is read back below.
  S.hwnd = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, width, height, nullptr, nullptr, S.instance, nullptr);
  if (!S.hwnd) {
    std::fprintf(stderr, "teclora: não consigo criar a janela (%lu)\n", GetLastError());
    return false;
  }
  RECT rc;
  GetClientRect(S.hwnd, &rc);
  // The buffer must exist before the window is shown, since UpdateWindow paints at once and Blit
  // copies nothing without it.
  EnsureBuffer(rc.right, rc.bottom);
  ShowWindow(S.hwnd, SW_SHOWNORMAL);
  ::UpdateWindow(S.hwnd);
  SetForegroundWindow(S.hwnd);
  return true;
}

void DestroyWindowOp() {
  // The caret goes before the window that owns it, and its record is cleared so that a later
  // window makes its own. The back buffer and the fonts stay.
  if (S.caret.created) ::DestroyCaret();
  S.caret = TCaretShape{};
  if (S.hwnd) ::DestroyWindow(S.hwnd);
  S.hwnd = nullptr;
}

void ShowWindowOp(ShowMode mode) {
  int cmd = mode == ShowMinimized ? SW_MINIMIZE : mode == ShowMaximized ? SW_MAXIMIZE
          : mode == ShowRestore ? SW_RESTORE : SW_SHOWNORMAL;
  ::ShowWindow(S.hwnd, cmd);
}

void SetTitleOp(const std::string& title) { SetWindowTextA(S.hwnd, title.c_str()); }

void ClientSizeOp(int& width, int& height) {
  RECT rc{};
  GetClientRect(S.hwnd, &rc);
  width = rc.right;
  height = rc.bottom;
}

// GetActiveWindow gives null when no window of this thread is active; the second test keeps that
// from matching a missing window.
bool IsActiveOp() { return GetActiveWindow() == S.hwnd && S.hwnd; }

void WindowRectOp(int& left, int& top, int& right, int& bottom) {
  RECT rc{};
  ::GetWindowRect(S.hwnd, &rc);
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
  // Cleared even when there is no window, so that a later size change can queue a paint again.
  S.paintQueued = false;
  if (!S.hwnd) return;
  // The system draws the caret by inverting screen pixels. Copying over a visible one would leave
  // its next blink inverting the wrong picture, so it is hidden during the copy.
  if (S.caret.shown) ::HideCaret(S.hwnd);
  HDC dc = GetDC(S.hwnd);
  Blit(dc);
  ReleaseDC(S.hwnd, dc);
  if (S.caret.shown) ::ShowCaret(S.hwnd);
  screendump::Write();
}

FontHandle CreateFontOp(const std::string& face, int height, int avgWidth, int weight) {
  HFONT f = CreateFontA(height, avgWidth, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, face.c_str());
  if (!f) return 0;
  // The system offers a substitute for any face: a face it lacks is no font.
  char got[LF_FACESIZE] = {};
  HDC dc = GetDC(S.hwnd);
  HGDIOBJ old = SelectObject(dc, f);
  GetTextFaceA(dc, sizeof got, got);
  SelectObject(dc, old);
  ReleaseDC(S.hwnd, dc);
  // The names are compared without regard to case. An empty face asks for none in particular and
  // takes whatever the system chose.
  if (!face.empty() && lstrcmpiA(got, face.c_str()) != 0) {
    DeleteObject(f);
    return 0;
  }
  // Handles count from 1, so 0 can mean failure: the first font stored gets handle 1.
  S.fonts.push_back(f);
  return static_cast<FontHandle>(S.fonts.size());
}

void DeleteFontOp(FontHandle f) {
  if (f > 0 && static_cast<size_t>(f) <= S.fonts.size() && S.fonts[f - 1]) {
    DeleteObject(S.fonts[f - 1]);
    // The slot stays, empty, so the other handles keep their places; a deleted handle is not given
    // out again.
    S.fonts[f - 1] = nullptr;
  }
}

FontMetrics FontMetricsOp(FontHandle f) {
  FontMetrics m;
  // Measured on the window's DC, so it works before a back buffer exists; without a window, GetDC
  // gives the screen's.
  HDC dc = GetDC(S.hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(f));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(S.hwnd, dc);
  m.avgCharWidth = tm.tmAveCharWidth;
  m.height = tm.tmHeight;
  m.externalLeading = tm.tmExternalLeading;
  m.overhang = tm.tmOverhang;
  m.ascent = tm.tmAscent;
  return m;
}

void DrawTextOp(FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (!S.memDC || text.empty()) return;
  HGDIOBJ old = SelectObject(S.memDC, FontOf(f));
  TEXTMETRICA tm{};
  GetTextMetricsA(S.memDC, &tm);
  SetTextColor(S.memDC, Colour(fg));
  SetBkColor(S.memDC, Colour(bg));
  SetBkMode(S.memDC, OPAQUE);
  // Every character in its own cell, whatever the face's own advance.
  std::vector<INT> dx(text.size(), tm.tmAveCharWidth);
  // The background covers the external leading too, so rows set that far apart leave no gap. Ten
  // characters of width 8 fill 80 pixels.
  RECT cell{x, y, x + static_cast<int>(text.size()) * tm.tmAveCharWidth,
            y + tm.tmHeight + tm.tmExternalLeading};
  ExtTextOutA(S.memDC, x, y, ETO_OPAQUE, &cell, text.data(), static_cast<UINT>(text.size()), dx.data());
  SelectObject(S.memDC, old);
  screendump::Text(x, y, tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading, text);
}

void FillRectOp(const Rect& r, Rgb colour) {
  if (!S.memDC) return;
  HBRUSH b = CreateSolidBrush(Colour(colour));
  RECT rc{r.left, r.top, r.right, r.bottom};
  FillRect(S.memDC, &rc, b);
  DeleteObject(b);
  screendump::Fill(r);
}

void CopyPixelsOp(const Rect& src, int dstX, int dstY) {
  if (!S.memDC) return;
  // Source and target are in the same bitmap and may overlap, as in scrolling; BitBlt copies such
  // areas correctly.
  BitBlt(S.memDC, dstX, dstY, src.right - src.left, src.bottom - src.top, S.memDC, src.left, src.top,
         SRCCOPY);
  screendump::Copy(src, dstX, dstY);
}

void ReleaseCapturedOp() {
  // captureDC alone tells whether a capture is held, which makes releasing twice harmless.
  if (!S.captureDC) return;
  SelectObject(S.captureDC, S.oldCapture);
  DeleteObject(S.captureBitmap);
  DeleteDC(S.captureDC);
  S.captureDC = nullptr;
}

void CaptureClientOp(int width, int height) {
  // Only one capture is held at a time. The old one goes first, even when there is no buffer to
  // take a new one from.
  ReleaseCapturedOp();
  if (!S.memDC) return;
  S.captureDC = CreateCompatibleDC(S.memDC);
  S.captureBitmap = CreateCompatibleBitmap(S.memDC, std::max(width, 1), std::max(height, 1));
  S.oldCapture = static_cast<HBITMAP>(SelectObject(S.captureDC, S.captureBitmap));
  BitBlt(S.captureDC, 0, 0, width, height, S.memDC, 0, 0, SRCCOPY);
}

void StretchCapturedOp(const Rect& src, const Rect& dst) {
  if (!S.captureDC || !S.memDC) return;
  // The capture is only read, so it can be stretched again and again without the losses of one
  // scaling going into the next.
  StretchBlt(S.memDC, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, S.captureDC,
             src.left, src.top, src.right - src.left, src.bottom - src.top, SRCCOPY);
}

void CaretOp(bool visible, int x, int y, int width, int height) {
  if (!S.hwnd) return;
  if (!visible) {
    if (S.caret.shown) ::HideCaret(S.hwnd);
    S.caret.shown = false;
    return;
  }
  // The system fixes a caret's size when it is created, so another size needs a new caret. A mere
  // move keeps the old one.
  if (!S.caret.created || S.caret.w != width || S.caret.h != height) {
    if (S.caret.created) ::DestroyCaret();
    ::CreateCaret(S.hwnd, nullptr, std::max(width, 1), std::max(height, 1));
    S.caret.created = true;
    // A new caret starts hidden whatever the last one was, so ShowCaret has to run below.
    S.caret.shown = false;
    S.caret.w = width;
    S.caret.h = height;
  }
  ::SetCaretPos(x, y);
  if (!S.caret.shown) ::ShowCaret(S.hwnd);
  S.caret.shown = true;
}

// ------------------------------------------------------------ sound

void MessageBeepOp() { ::MessageBeep(MB_OK); }

bool PlaySoundLoopOp(const uint8_t* wave, size_t size) {
  if (!wave || size < 44) return false;
  // With SND_ASYNC the call returns while the system still reads the buffer, so the wave must stay
  // in memory until the sound is stopped. SND_NODEFAULT keeps the system from playing its default
  // sound instead.
  return PlaySoundA(reinterpret_cast<LPCSTR>(wave), nullptr,
                    SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT) != FALSE;
}

void StopSoundOp() { PlaySoundA(nullptr, nullptr, 0); }

// ------------------------------------------------------------ services

std::wstring Wide(const std::string& cp1252) {
  // The first call measures and the second fills. The length is passed explicitly, so no
  // terminator is counted and zero bytes inside the text are kept.
  int n = MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(1252, 0, w, -1, nullptr, 0, nullptr, nullptr);
  // With a length of -1 the count includes the terminator: 1 means an empty text and 0 a failure.
  // The terminator is taken off again below.
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(1252, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();
  return s;
}

bool ClipboardSetOp(const std::string& text) {
  if (!OpenClipboard(S.hwnd)) return false;
  EmptyClipboard();
  std::wstring w = Wide(text);
  // The clipboard wants movable memory, and CF_UNICODETEXT a terminator, hence the one character
  // more.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (mem) {
    auto* p = static_cast<wchar_t*>(GlobalLock(mem));
    std::copy(w.begin(), w.end(), p);
    p[w.size()] = L'\0';
    GlobalUnlock(mem);
    ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    // Once SetClipboardData succeeds the system owns the memory; it is freed here only when
    // refused.
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

bool ClipboardGetOp(std::string& text, bool& hasText) {
  text.clear();
  hasText = false;
  if (!OpenClipboard(S.hwnd)) return false;
  // The handle still belongs to the clipboard, so the text is copied out before closing and the
  // handle is not freed.
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = Narrow(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  hasText = !text.empty();
  // True says the clipboard could be opened; hasText tells whether there was any text in it.
  return true;
}

bool ShellOpenOp(const std::string& target) {
  if (target.empty()) return false;
  HINSTANCE r = ShellExecuteA(S.hwnd, "open", MapPath(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA returns a number in the guise of a handle: above 32 it succeeded, otherwise it
  // is an error code.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

bool ShellExecuteOp(const std::string& program, const std::string& parameter,
                    const std::string& directory) {
  const std::string dir = directory.empty() ? std::string() : MapPath(directory);
  const char* d = dir.empty() ? nullptr : dir.c_str();
  HINSTANCE r;
  // Without a program the parameter is what gets opened, by its file association. With one, the
  // parameter is quoted so that it arrives as a single argument, spaces and all.
  if (program.empty()) {
    if (parameter.empty()) return false;
    r = ShellExecuteA(S.hwnd, "open", MapPath(parameter).c_str(), nullptr, d, SW_SHOWNORMAL);
  } else {
    const std::string args = parameter.empty() ? std::string() : win32::QuotedArgument(parameter);
    r = ShellExecuteA(S.hwnd, "open", MapPath(program).c_str(), args.empty() ? nullptr : args.c_str(), d,
                      SW_SHOWNORMAL);
  }
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void MessageBoxOp(const std::string& text, const std::string& caption) {
  // The error stream gets UTF-8, while the box takes the Windows-1252 bytes as they are and holds
  // the caller until it is dismissed.
  std::fprintf(stderr, "%s: %s\n", cp1252::ToUtf8(caption).c_str(), cp1252::ToUtf8(text).c_str());
  MessageBoxA(S.hwnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void Finish(int) {
  StopSoundOp();
  if (S.waveOut) {
    // Reset, drain, close, in this order: a device with queued blocks refuses to close. The window
    // must still be there, because the completions are waiting in its queue.
    waveOutReset(S.waveOut);
    DrainWaveDone();
    waveOutClose(S.waveOut);
    S.waveOut = nullptr;
  }
  ReleaseCapturedOp();
  if (S.hwnd) DestroyWindowOp();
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

// Every field as the program starts.
void ResetState() { S = TState{}; }

}  // namespace

const BackendOps* Win32Backend(const StartOptions&) {
  // A second call gives the same table; registering the class name twice would fail, and a reset
  // would lose the window and fonts in use.
  if (S.started) return &S.ops;
  ResetState();
  S.instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = S.instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) {
    std::fprintf(stderr, "teclora: não consigo registrar a classe da janela (%lu)\n", GetLastError());
    return nullptr;
  }
  S.startTicks = GetTickCount64();
  screendump::Start();
  ReadKeyStates(0, false);
  S.ops = MakeOps();
  // Set last, so a failed registration leaves the backend unstarted and a later call tries again.
  S.started = true;
  return &S.ops;
}

namespace {
// The constant exists for its initialiser, which registers the backend during static
// initialisation; the comma operator then yields true.
[[maybe_unused]] const bool Registered = (RegisterDesktopBackend(Win32Backend), true);
}  // namespace

}  // namespace plat

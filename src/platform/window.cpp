// SPDX-License-Identifier: GPL-3.0-or-later
// The one window: its procedure, invalid state and painting, fonts and
// drawing, and the caret.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"

#include <string>

namespace plat {

namespace {

// Position and size outlive hiding and destroying; only exists and shown together make the caret
// visible to the backend.
struct TCaret {
  bool exists = false;
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
};

// Everything known about the single window. invalid asks for a paint, while painting marks the
// stretch between BeginPaint and EndPaint.
struct TState {
  bool windowExists = false;
  WindowProc proc = nullptr;
  bool invalid = false;
  bool painting = false;
  std::string title;
  TCaret caret;
};
TState S;

// Sends the whole caret state on each change. The caret operation is optional, and with no running
// backend the state is just recorded.
void ShowCaretNow() {
  const BackendOps* ops = RunningOps();
  if (ops && ops->caret)
    ops->caret(S.caret.exists && S.caret.shown, S.caret.x, S.caret.y, S.caret.w, S.caret.h);
}

}  // namespace

// Only forgets the state: no MsgDestroy is sent and the backend is not called.
void ResetWindow() { S = TState{}; }

// An invalidation made during a paint is held back until EndPaint, then counts as pending.
bool PaintPending() { return S.windowExists && S.invalid && !S.painting; }

// Handed out once: a procedure that does not paint cannot make it loop.
void TakePaint() { S.invalid = false; }

// Calls the procedure directly, so the result is ready on return. A wrong handle, no window or a
// null procedure falls to DefaultWindowProc.
intptr_t SendMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (w == OnlyWindow && S.windowExists && S.proc) return S.proc(w, id, wParam, lParam);
  return DefaultWindowProc(w, id, wParam, lParam);
}

SystemMetrics GetSystemMetrics() { return Ops().metrics(); }

// A second call while the window exists ignores its arguments and returns the same handle.
WindowHandle CreateWindow(const std::string& title, int width, int height, WindowProc proc) {
  if (S.windowExists) return OnlyWindow;
  // Both are set before the first message, since SendMessage would otherwise pass it to
  // DefaultWindowProc. A backend failure below undoes both.
  S.proc = proc;
  S.windowExists = true;
  MinMaxInfo info;
  SendMessage(OnlyWindow, MsgMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
  if (!Ops().createWindow(title, width, height)) {
    S.windowExists = false;
    S.proc = nullptr;
    return NoWindow;
  }
  S.title = title;
  // Sent once the backend window exists, so the procedure can already measure it or draw in it.
  SendMessage(OnlyWindow, MsgCreate, 0, 0);
  S.invalid = true;
  return OnlyWindow;
}

// The caret goes first and MsgDestroy next, while the procedure and backend window are still there
// to answer.
void DestroyWindow(WindowHandle w) {
  if (w != OnlyWindow || !S.windowExists) return;
  if (S.caret.exists) DestroyCaret();
  SendMessage(OnlyWindow, MsgDestroy, 0, 0);
  Ops().destroyWindow();
  S.windowExists = false;
  S.proc = nullptr;
}

void SetWindowProc(WindowHandle w, WindowProc proc) {
  if (w == OnlyWindow) S.proc = proc;
}

bool IsWindow(WindowHandle w) { return w == OnlyWindow && S.windowExists; }

WindowHandle TheWindow() { return S.windowExists ? OnlyWindow : NoWindow; }

void ShowWindow(WindowHandle w, ShowMode mode) {
  if (IsWindow(w)) Ops().showWindow(mode);
}

void SetWindowTitle(WindowHandle w, const std::string& title) {
  if (!IsWindow(w)) return;
  S.title = title;
  Ops().setTitle(title);
}

std::string GetWindowTitle(WindowHandle w) { return IsWindow(w) ? S.title : std::string(); }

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

// No region is kept: the whole window becomes invalid.
void InvalidateWindow(WindowHandle w, bool) {
  if (IsWindow(w)) S.invalid = true;
}

void InvalidateAll() { S.invalid = true; }

// Paints at once instead of waiting for PaintPending to be noticed. The flag is left to BeginPaint
// to clear.
void UpdateWindow(WindowHandle w) {
  if (IsWindow(w) && S.invalid) SendMessage(w, MsgPaint, 0, 0);
}

// Returns surface 1, or 0 without a window, which the drawing calls ignore. The rectangle is
// always the full client area.
Surface BeginPaint(WindowHandle w, Rect& invalid) {
  invalid = Rect{};
  if (!IsWindow(w)) return 0;
  int cw = 0, ch = 0;
  Ops().clientSize(cw, ch);
  invalid = Rect{0, 0, cw, ch};
  // Cleared before drawing starts, so an invalidation made while painting survives for another
  // paint.
  S.invalid = false;
  S.painting = true;
  return 1;
}

void EndPaint(WindowHandle w, Surface) {
  if (!IsWindow(w)) return;
  S.painting = false;
  Ops().present();
}

// Surface 2 marks drawing outside a paint; ReleaseSurface presents for that value alone.
Surface GetSurface(WindowHandle w) { return IsWindow(w) ? 2 : 0; }

void ReleaseSurface(WindowHandle w, Surface s) {
  if (IsWindow(w) && s == 2) Ops().present();
}

// ---------------------------------------------------------------- drawing

FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight) {
  return Ops().createFont(face, height, avgWidth, weight);
}

void PrepareFont(const std::string& face, int height, int avgWidth, int weight) {
  if (Ops().prepareFont) Ops().prepareFont(face, height, avgWidth, weight);
}

void DeleteFont(FontHandle f) {
  // The fixed font and the null handle never reach the backend's delete.
  if (f != FixedFont && f != 0) Ops().deleteFont(f);
}

FontMetrics GetFontMetrics(FontHandle f) { return Ops().fontMetrics(f); }

void DrawText(Surface s, FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (s != 0 && S.windowExists) Ops().drawText(f, x, y, text, fg, bg);
}

void FillRect(Surface s, const Rect& r, Rgb colour) {
  if (s != 0 && S.windowExists) Ops().fillRect(r, colour);
}

void CopyPixels(Surface s, const Rect& src, int dstX, int dstY) {
  if (s != 0 && S.windowExists) Ops().copyPixels(src, dstX, dstY);
}

void CaptureClient(WindowHandle w, int width, int height) {
  if (IsWindow(w)) Ops().captureClient(width, height);
}

void StretchCaptured(WindowHandle w, const Rect& src, const Rect& dst) {
  if (IsWindow(w)) {
    Ops().stretchCaptured(src, dst);
    // No surface is taken here, so no EndPaint or ReleaseSurface would present the result.
    Ops().present();
  }
}

void ReleaseCaptured(WindowHandle w) {
  if (IsWindow(w)) Ops().releaseCaptured();
}

// ---------------------------------------------------------------- caret

void CreateCaret(WindowHandle w, int width, int height) {
  if (!IsWindow(w)) return;
  S.caret.exists = true;
  // A new caret starts hidden, at the last position set; the backend is told at the next ShowCaret
  // or SetCaretPos.
  S.caret.shown = false;
  S.caret.w = width;
  S.caret.h = height;
}

void SetCaretPos(int x, int y) {
  S.caret.x = x;
  S.caret.y = y;
  ShowCaretNow();
}

void ShowCaret(WindowHandle w) {
  if (!IsWindow(w) || !S.caret.exists) return;
  // A flag, not a count: one ShowCaret undoes several HideCaret calls.
  S.caret.shown = true;
  ShowCaretNow();
}

void HideCaret(WindowHandle w) {
  if (!IsWindow(w) || !S.caret.exists) return;
  S.caret.shown = false;
  ShowCaretNow();
}

void DestroyCaret() {
  S.caret.shown = false;
  ShowCaretNow();
  S.caret.exists = false;
}

}  // namespace plat

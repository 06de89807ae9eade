// SPDX-License-Identifier: GPL-3.0-or-later
// The console window: created on first use, paints the screen model in runs
// of equal attributes, and routes its messages to the console's handlers.
#include "console/window.h"

#include "console/braille.h"
#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"

#include <algorithm>
#include <string>

namespace window {
// Creates the console window on first need, measures its character cells and paints screen memory
// into it, one text call for each run of equal attributes. EnsureConsoleWindow reads the settings
// and makes the window; ConsoleWindowProc then passes messages to the screen, keyboard, Braille
// and magnifier code. DrawRun serves both direct output and paint messages, with Painting telling
// it which surface to use.
TState State;
void Reset() { State = TState(); }
}  // namespace window

namespace {

const plat::Rgb Palette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {128, 128, 128}, {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
};

window::TState& S = window::State;

// Measuring and drawing both go through here, so cell sizes match the font in use even when no
// console font could be made.
plat::FontHandle DrawingFont() {
  const plat::FontHandle font = settings::State.ConsoleFont;
  return font != 0 ? font : plat::FixedFont;
}

// Sets the cell metrics that painting and scrolling rely on, then the size limits: at most the
// full 80 x 25 text or the screen, at least 16 columns by 4 rows. A null info asks for the metrics
// alone.
void MinMaxMessage(plat::MinMaxInfo* info) {
  plat::FontMetrics fm = plat::GetFontMetrics(DrawingFont());
  S.CellWidth = fm.avgCharWidth;
  S.CellHeight = fm.height + fm.externalLeading;
  S.CaretOffsetY = fm.ascent;
  if (!info) return;
  plat::SystemMetrics sm = plat::GetSystemMetrics();
  int w = std::min(ScreenColumns * S.CellWidth, sm.screenW) + 2 * sm.frameW;
  int h = std::min(sm.captionH + ScreenRows * S.CellHeight, sm.screenH) + 2 * sm.frameH;
  info->maxSizeW = info->maxTrackW = w;
  info->maxSizeH = info->maxTrackH = h;
  info->minTrackW = 2 * sm.frameW + 16 * S.CellWidth;
  info->minTrackH = 2 * sm.frameH + 4 * S.CellHeight + sm.captionH;
}

void PaintMessage(plat::WindowHandle w) {
  S.Painting = true;
  plat::Rect r;
  S.PaintSurface = plat::BeginPaint(w, r);
  // The cell sizes are 0 until MinMaxMessage has run, and they divide below.
  if (S.CellWidth > 0 && S.CellHeight > 0) {
    // The left edge rounds down and the right one up, so partly touched cells are redrawn: with
    // 9-pixel cells, pixels 10 to 20 give columns 1 and 2.
    int x1 = std::max(0, r.left / S.CellWidth);
    int x2 = std::min(ScreenColumns, (r.right + S.CellWidth - 1) / S.CellWidth);
    int y1 = std::max(0, r.top / S.CellHeight);
    int y2 = std::min(ScreenRows, (r.bottom + S.CellHeight - 1) / S.CellHeight);
    for (int row = y1; row < y2; ++row) DrawRun(x1, x2, row);
  }
  plat::EndPaint(w, S.PaintSurface);
  S.PaintSurface = 0;
  S.Painting = false;
}

intptr_t ConsoleWindowProc(plat::WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  // EnsureConsoleWindow stores the handle only after CreateWindow returns; handlers that run
  // during creation get it from here.
  S.ConsoleWindow = w;
  switch (id) {
    case plat::MsgCreate:
      // From here on EnsureConsoleWindow returns at once, so output made while the window is still
      // being set up does not start a second one.
      S.Created = true;
      AllocateScreen();
      return 0;
    case plat::MsgDestroy:
      DestroyMessage();
      return 0;
    case plat::MsgSetFocus:
      SetFocusMessage();
      BrailleDisplayFocus(true);
      return 0;
    case plat::MsgKillFocus:
      KillFocusMessage();
      BrailleDisplayFocus(false);
      return 0;
    case plat::MsgPaint:
      PaintMessage(w);
      return 0;
    case plat::MsgClose:
      CloseConsole();
    case plat::MsgMinMaxInfo:
      MinMaxMessage(reinterpret_cast<plat::MinMaxInfo*>(lParam));
      return 0;
    case plat::MsgKeyDown:
      KeyDownMessage(static_cast<uint8_t>(wParam & 0xFF));
      return 0;
    case plat::MsgSysKeyDown: {
      uint8_t vk = static_cast<uint8_t>(wParam & 0xFF);
      // The left and right arrows reach KeyDownMessage even while other system keys go to the
      // default handling.
      if (keyboard::State.SystemKeysToWindows && vk != plat::VkLeft && vk != plat::VkRight)
        return plat::DefaultWindowProc(w, id, wParam, lParam);
      KeyDownMessage(vk);
      return 0;
    }
    case plat::MsgKeyUp:
      if (KeyUpMessage(static_cast<uint8_t>(wParam & 0xFF))) return 0;
      return plat::DefaultWindowProc(w, id, wParam, lParam);
    case plat::MsgChar:
      CharMessage(static_cast<uint8_t>(wParam & 0xFF));
      return 0;
    case plat::MsgTimer:
      return 0;
    case plat::MsgMouseMove:
      MagnifierMouseMove(lParam);
      return 0;
    case plat::MsgRButtonDown:
      MagnifierButtonDown(lParam);
      return 0;
    case plat::MsgRButtonUp:
      MagnifierButtonUp();
      return 0;
    case plat::MsgWaveDone:
      if (S.WaveDoneHandler) {
        S.WaveDoneHandler(w, wParam, lParam);
        return 0;
      }
      return plat::DefaultWindowProc(w, id, wParam, lParam);
    default:
      return plat::DefaultWindowProc(w, id, wParam, lParam);
  }
}

}  // namespace

void InstallWaveDoneHandler(WaveDoneProc handler) { S.WaveDoneHandler = handler; }

// A table byte of 16 or more, which the settings can hold, shows as black.
plat::Rgb ScreenColour(int index) {
  uint8_t colour = settings::State.ColorTable[index & 15];
  return colour < 16 ? Palette[colour] : plat::Rgb{0, 0, 0};
}

void EnsureConsoleWindow() {
  if (S.Created) return;
  // Settings come first: they create the font that is measured next.
  ReadConsoleSettings();
  plat::FontMetrics fm = plat::GetFontMetrics(DrawingFont());
  plat::SystemMetrics sm = plat::GetSystemMetrics();
  S.ConsoleWindowWidth = 2 * sm.frameW + ScreenColumns * fm.avgCharWidth;
  S.ConsoleWindowHeight = 2 * sm.frameH + ScreenRows * (fm.height + fm.externalLeading) + sm.captionH;
  S.TextOffsetX = fm.overhang;
  plat::WindowHandle w =
      plat::CreateWindow(S.ConsoleTitle, S.ConsoleWindowWidth, S.ConsoleWindowHeight, ConsoleWindowProc);
  // If Created is still false, the next call tries again from the settings on.
  if (w == plat::NoWindow) return;
  S.ConsoleWindow = w;
  plat::ShowWindow(w, settings::State.StartMaximized ? plat::ShowMaximized : plat::ShowNormal);
  plat::UpdateWindow(w);
  SetBrailleMode(braille::State.BrailleMode);
  BrailleDisplayStart();
}

void DrawRun(int firstColumn, int endColumn, int row) {
  if (endColumn <= firstColumn || !S.Created) return;
  const uint8_t* chars = ScreenCharsData();
  const uint8_t* attrs = ScreenAttributesData();
  if (!chars || row < 0 || row >= ScreenRows) return;
  firstColumn = std::max(firstColumn, 0);
  endColumn = std::min(endColumn, ScreenColumns);
  // A paint message supplies its own surface, which PaintMessage ends; one fetched here is
  // released below.
  plat::Surface s = S.Painting ? S.PaintSurface : plat::GetSurface(S.ConsoleWindow);
  const plat::FontHandle font = DrawingFont();
  const int base = row * ScreenColumns;
  int start = firstColumn;
  while (start < endColumn) {
    // Attributes 7, 7, 7, 23, 23 give two texts, of three and two characters; 23 splits into
    // foreground 7 and background 1.
    int end = start + 1;
    while (end < endColumn && attrs[base + end] == attrs[base + start]) ++end;
    uint8_t attr = attrs[base + start];
    std::string text(reinterpret_cast<const char*>(chars + base + start), end - start);
    plat::DrawText(s, font, start * S.CellWidth + S.TextOffsetX, row * S.CellHeight, text,
                   ScreenColour(attr & 15), ScreenColour(attr >> 4));
    start = end;
  }
  if (!S.Painting) plat::ReleaseSurface(S.ConsoleWindow, s);
}

void RepaintWindow() {
  if (!S.Created) return;
  plat::InvalidateWindow(S.ConsoleWindow, false);
  plat::UpdateWindow(S.ConsoleWindow);
}

// Expects screen memory to be shifted already, since the fallback repaints from it.
void DisplayScroll() {
  if (!S.Created) return;
  bool copied = false;
  if (settings::State.ScrollByCopy && plat::IsActiveWindow(S.ConsoleWindow)) {
    int left, top, right, bottom;
    plat::GetWindowRect(S.ConsoleWindow, left, top, right, bottom);
    // With a screen 768 high the copy is used only if the window ends above 736; otherwise the
    // whole window is repainted from memory.
    if (bottom < plat::GetSystemMetrics().screenH - 32) {
      plat::Surface s = plat::GetSurface(S.ConsoleWindow);
      plat::CopyPixels(s, plat::Rect{0, S.CellHeight, ScreenColumns * S.CellWidth, ScreenRows * S.CellHeight},
                       0, 0);
      // The uncovered row gets the same background as the blanks NewLine put in the last row.
      plat::FillRect(s,
                     plat::Rect{0, (ScreenRows - 1) * S.CellHeight, ScreenColumns * S.CellWidth,
                                ScreenRows * S.CellHeight},
                     ScreenColour(screen::State.CurrentAttribute >> 4));
      plat::ReleaseSurface(S.ConsoleWindow, s);
      copied = true;
    }
  }
  if (!copied) plat::InvalidateWindow(S.ConsoleWindow, false);
  plat::UpdateWindow(S.ConsoleWindow);
}

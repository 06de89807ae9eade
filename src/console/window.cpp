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

plat::WindowHandle ConsoleWindow = plat::NoWindow;
bool Created = false;
bool Focused = false;
bool Reading = false;
bool Painting = false;
uint8_t ColorTable[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
int CellWidth = 0, CellHeight = 0, TextOffsetX = 0, CaretOffsetY = 0;
int ConsoleWindowWidth = 0, ConsoleWindowHeight = 0;
std::string ConsoleTitle;

namespace {

const plat::Rgb Palette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {128, 128, 128}, {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
};

WaveDoneProc WaveDoneHandler = nullptr;
plat::Surface PaintSurface = 0;

plat::FontHandle DrawingFont() { return ConsoleFont != 0 ? ConsoleFont : plat::FixedFont; }

void MinMaxMessage(plat::MinMaxInfo* info) {
  plat::FontMetrics fm = plat::GetFontMetrics(DrawingFont());
  CellWidth = fm.avgCharWidth;
  CellHeight = fm.height + fm.externalLeading;
  CaretOffsetY = fm.ascent;
  if (!info) return;
  plat::SystemMetrics sm = plat::GetSystemMetrics();
  int w = std::min(ScreenColumns * CellWidth, sm.screenW) + 2 * sm.frameW;
  int h = std::min(sm.captionH + ScreenRows * CellHeight, sm.screenH) + 2 * sm.frameH;
  info->maxSizeW = info->maxTrackW = w;
  info->maxSizeH = info->maxTrackH = h;
  info->minTrackW = 2 * sm.frameW + 16 * CellWidth;
  info->minTrackH = 2 * sm.frameH + 4 * CellHeight + sm.captionH;
}

void PaintMessage(plat::WindowHandle w) {
  Painting = true;
  plat::Rect r;
  PaintSurface = plat::BeginPaint(w, r);
  if (CellWidth > 0 && CellHeight > 0) {
    int x1 = std::max(0, r.left / CellWidth);
    int x2 = std::min(ScreenColumns, (r.right + CellWidth - 1) / CellWidth);
    int y1 = std::max(0, r.top / CellHeight);
    int y2 = std::min(ScreenRows, (r.bottom + CellHeight - 1) / CellHeight);
    for (int row = y1; row < y2; ++row) DrawRun(x1, x2, row);
  }
  plat::EndPaint(w, PaintSurface);
  PaintSurface = 0;
  Painting = false;
}

intptr_t ConsoleWindowProc(plat::WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  ConsoleWindow = w;
  switch (id) {
    case plat::MsgCreate:
      Created = true;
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
      if (SystemKeysToWindows && vk != plat::VkLeft && vk != plat::VkRight)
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
      if (WaveDoneHandler) {
        WaveDoneHandler(w, wParam, lParam);
        return 0;
      }
      return plat::DefaultWindowProc(w, id, wParam, lParam);
    default:
      return plat::DefaultWindowProc(w, id, wParam, lParam);
  }
}

}  // namespace

void InstallWaveDoneHandler(WaveDoneProc handler) { WaveDoneHandler = handler; }

plat::Rgb ScreenColour(int index) {
  uint8_t colour = ColorTable[index & 15];
  return colour < 16 ? Palette[colour] : plat::Rgb{0, 0, 0};
}

void EnsureConsoleWindow() {
  if (Created) return;
  ReadConsoleSettings();
  plat::FontMetrics fm = plat::GetFontMetrics(DrawingFont());
  plat::SystemMetrics sm = plat::GetSystemMetrics();
  ConsoleWindowWidth = 2 * sm.frameW + ScreenColumns * fm.avgCharWidth;
  ConsoleWindowHeight = 2 * sm.frameH + ScreenRows * (fm.height + fm.externalLeading) + sm.captionH;
  TextOffsetX = fm.overhang;
  plat::WindowHandle w =
      plat::CreateWindow(ConsoleTitle, ConsoleWindowWidth, ConsoleWindowHeight, ConsoleWindowProc);
  if (w == plat::NoWindow) return;
  ConsoleWindow = w;
  plat::ShowWindow(w, StartMaximized ? plat::ShowMaximized : plat::ShowNormal);
  plat::UpdateWindow(w);
  SetBrailleMode(BrailleMode);
  BrailleDisplayStart();
}

void DrawRun(int firstColumn, int endColumn, int row) {
  if (endColumn <= firstColumn || !Created) return;
  const uint8_t* chars = ScreenCharsData();
  const uint8_t* attrs = ScreenAttributesData();
  if (!chars || row < 0 || row >= ScreenRows) return;
  firstColumn = std::max(firstColumn, 0);
  endColumn = std::min(endColumn, ScreenColumns);
  plat::Surface s = Painting ? PaintSurface : plat::GetSurface(ConsoleWindow);
  const plat::FontHandle font = DrawingFont();
  const int base = row * ScreenColumns;
  int start = firstColumn;
  while (start < endColumn) {
    int end = start + 1;
    while (end < endColumn && attrs[base + end] == attrs[base + start]) ++end;
    uint8_t attr = attrs[base + start];
    std::string text(reinterpret_cast<const char*>(chars + base + start), end - start);
    plat::DrawText(s, font, start * CellWidth + TextOffsetX, row * CellHeight, text,
                   ScreenColour(attr & 15), ScreenColour(attr >> 4));
    start = end;
  }
  if (!Painting) plat::ReleaseSurface(ConsoleWindow, s);
}

void RepaintWindow() {
  if (!Created) return;
  plat::InvalidateWindow(ConsoleWindow, false);
  plat::UpdateWindow(ConsoleWindow);
}

void DisplayScroll() {
  if (!Created) return;
  bool copied = false;
  if (ScrollByCopy && plat::IsActiveWindow(ConsoleWindow)) {
    int left, top, right, bottom;
    plat::GetWindowRect(ConsoleWindow, left, top, right, bottom);
    if (bottom < plat::GetSystemMetrics().screenH - 32) {
      plat::Surface s = plat::GetSurface(ConsoleWindow);
      plat::CopyPixels(s, plat::Rect{0, CellHeight, ScreenColumns * CellWidth, ScreenRows * CellHeight},
                       0, 0);
      plat::FillRect(s,
                     plat::Rect{0, (ScreenRows - 1) * CellHeight, ScreenColumns * CellWidth,
                                ScreenRows * CellHeight},
                     ScreenColour(CurrentAttribute >> 4));
      plat::ReleaseSurface(ConsoleWindow, s);
      copied = true;
    }
  }
  if (!copied) plat::InvalidateWindow(ConsoleWindow, false);
  plat::UpdateWindow(ConsoleWindow);
}

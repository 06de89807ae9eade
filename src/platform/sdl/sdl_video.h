// SPDX-License-Identifier: GPL-3.0-or-later
// The window, its off-screen canvas and the fonts of the desktop backend.
// Drawing goes to the canvas; Present() shows it with the caret on top.
#pragma once

#include "platform/platform.h"

#include <SDL2/SDL.h>

#include <string>

namespace sdlvideo {

// Loads the font libraries and finds the prepared font on a thread of its
// own, from the last start's answers when they still hold (see
// font_cache.h), and reads the font configuration; a font looked up waits
// for the part it needs. Init starts it when nobody did.
void StartFonts();
// The display opening in the background and the fonts (StartFonts); false
// (with a message) when there is no display to open. Font libraries that
// cannot be loaded are told, and end the program, when a font is first
// needed.
bool Init();
void Quit();
// True once the display has answered (opened or failed).
bool DisplayAnswered();
// Waits for the display and shows a window asked for meanwhile. A display
// that failed to open ends the program (exit code 1).
bool EnsureDisplay();

// Client sizes the window keeps to (0: no limit), from the console's size
// query: it never grows past its cells or the screen.
struct SizeLimits {
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
};
// The window opens within the limits and wholly on the screen's usable area
// where it fits (its top left corner always on it).
bool CreateWindow(const std::string& title, int width, int height, const SizeLimits& limits = {});
void DestroyWindow();
SDL_Window* Window();  // nullptr when there is none
void Show(plat::ShowMode mode);
void SetTitle(const std::string& title);
void ClientSize(int& width, int& height);
bool IsActive();
void WindowRect(int& left, int& top, int& right, int& bottom);
plat::SystemMetrics Metrics();
// The window's size changed: the canvas follows (what was drawn is kept). A
// window made larger than its limits from outside (not maximised) is given
// its largest size again.
void Resized();
void Present();

plat::FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight);
// Starts finding the font CreateFont will soon be asked for with these arguments.
void PrepareFont(const std::string& face, int height, int avgWidth, int weight);
void DeleteFont(plat::FontHandle f);
plat::FontMetrics FontMetrics(plat::FontHandle f);
// The file the font was loaded from (empty for an invalid handle).
std::string FontFile(plat::FontHandle f);
void DrawText(plat::FontHandle f, int x, int y, const std::string& text, plat::Rgb fg, plat::Rgb bg);
void FillRect(const plat::Rect& r, plat::Rgb colour);
void CopyPixels(const plat::Rect& src, int dstX, int dstY);
void CaptureClient(int width, int height);
void StretchCaptured(const plat::Rect& src, const plat::Rect& dst);
void ReleaseCaptured();
void Caret(bool visible, int x, int y, int width, int height);

// The canvas as drawn (without the caret), for tests: 0x00RRGGBB, or 0
// outside it.
uint32_t CanvasPixel(int x, int y);

}  // namespace sdlvideo

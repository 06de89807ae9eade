// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing on the desktop backend with SDL's off-screen video driver.
#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_video.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace plat;

// Draws through the plat calls into a 400 by 200 window and checks the result by reading the
// canvas back one pixel at a time as 0xRRGGBB. The window is made once and shared, so the fixture
// paints it black before each test and the counts start from a known ground. Its font and surface
// are made afresh for each test and given back afterwards.
constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kBlack = 0;

// The static initializer runs once, so the SDL variables are set before Start. A failure is kept
// too: later calls return NoWindow again.
WindowHandle Window() {
  static WindowHandle w = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    if (!Start(StartOptions{})) return NoWindow;
    return CreateWindow("t", 400, 200, nullptr);
  }();
  return w;
}

class SdlDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Window(), NoWindow);
    font = CreateFont("Lucida Console", 22, 9, 700);
    ASSERT_NE(font, 0);
    m = GetFontMetrics(font);
    s = GetSurface(Window());
    FillRect(s, Rect{0, 0, 400, 200}, Rgb{0, 0, 0});
  }
  void TearDown() override {
    ReleaseSurface(Window(), s);
    DeleteFont(font);
  }
  // The right and bottom edges are excluded, so neighbouring cells can share a boundary without
  // counting a pixel twice.
  int CountIn(int x0, int y0, int x1, int y1, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += sdlvideo::CanvasPixel(x, y) == colour;
    return n;
  }
  int CountNot(int x0, int y0, int x1, int y1, uint32_t colour) {
    return (x1 - x0) * (y1 - y0) - CountIn(x0, y0, x1, y1, colour);
  }
  // TearDown runs even when an ASSERT stops SetUp early, so the handles need a defined value from
  // the start.
  FontHandle font = 0;
  FontMetrics m;
  Surface s = 0;
};

TEST_F(SdlDrawing, FontCellHasTheAskedHeight) {
  EXPECT_EQ(m.height, 22);
  EXPECT_EQ(m.externalLeading, 0);
  EXPECT_EQ(m.overhang, 0);
  EXPECT_GT(m.avgCharWidth, 5);
  EXPECT_LT(m.avgCharWidth, 22);
  EXPECT_GT(m.ascent, 10);
  EXPECT_LT(m.ascent, 22);
  // An unknown face still gives a fixed-pitch font of that height.
  FontHandle other = CreateFont("No Such Face At All", 30, 0, 400);
  ASSERT_NE(other, 0);
  EXPECT_EQ(GetFontMetrics(other).height, 30);
  DeleteFont(other);
  EXPECT_GT(GetFontMetrics(FixedFont).height, 0);
}

TEST_F(SdlDrawing, TextRunFillsItsCellsAndStaysInThem) {
  const int cw = m.avgCharWidth;
  // The run starts one cell in and one row down, so its four characters take cells 1 to 4 and the
  // blank is cell 3.
  DrawText(s, font, cw, m.height, W("Aç ã"), Rgb{255, 255, 255}, Rgb{0, 0, 255});
  // Background: the blank third cell is all blue; around the run nothing changed.
  EXPECT_EQ(CountIn(3 * cw, m.height, 4 * cw, 2 * m.height, kBlue), cw * m.height);
  EXPECT_EQ(CountIn(0, 0, 400, m.height, kBlack), 400 * m.height);
  EXPECT_EQ(CountIn(0, m.height, cw, 2 * m.height, kBlack), cw * m.height);
  EXPECT_EQ(CountIn(5 * cw, m.height, 400, 2 * m.height, kBlack), (400 - 5 * cw) * m.height);
  // Glyphs: white pixels in every non-blank cell, including the accented ones.
  for (int c : {1, 2, 4}) EXPECT_GT(CountIn(c * cw, m.height, (c + 1) * cw, 2 * m.height, kWhite), 5) << c;
  // The cedilla reaches below the baseline of its cell.
  EXPECT_GT(CountNot(2 * cw, m.height + m.ascent, 3 * cw, 2 * m.height, kBlue), 0);
  // The blank cell is the control: it shows that the pixels found below the baseline come from the
  // cedilla, not the background.
  EXPECT_EQ(CountNot(3 * cw, m.height + m.ascent, 4 * cw, 2 * m.height, kBlue), 0);
}

TEST_F(SdlDrawing, CopyPixelsScrollsUpWithoutSmearing) {
  FillRect(s, Rect{0, 0, 50, 10}, Rgb{255, 0, 0});
  FillRect(s, Rect{0, 10, 50, 20}, Rgb{0, 255, 0});
  FillRect(s, Rect{0, 20, 50, 30}, Rgb{0, 0, 255});
  // Rows 10-29 move to 0-19. Copied bottom row first, the green band would be overwritten with
  // blue before it was read, and row 5 would come out blue.
  CopyPixels(s, Rect{0, 10, 50, 30}, 0, 0);  // overlapping, upwards
  EXPECT_EQ(sdlvideo::CanvasPixel(5, 5), 0x00FF00u);
  EXPECT_EQ(sdlvideo::CanvasPixel(5, 15), 0x0000FFu);
  EXPECT_EQ(sdlvideo::CanvasPixel(5, 25), 0x0000FFu);
  // Here the danger is reversed: copied top row first, row 25 would turn green.
  CopyPixels(s, Rect{0, 0, 50, 20}, 0, 10);  // overlapping, downwards
  EXPECT_EQ(sdlvideo::CanvasPixel(5, 15), 0x00FF00u);
  EXPECT_EQ(sdlvideo::CanvasPixel(5, 25), 0x0000FFu);
  // Rectangles beyond the canvas are clipped, not written out of bounds.
  CopyPixels(s, Rect{-100, -100, 1000, 1000}, 390, 190);
  CopyPixels(s, Rect{0, 0, 10, 10}, 10000, 10000);
}

TEST_F(SdlDrawing, MagnifierStretchesTheCapture) {
  FillRect(s, Rect{0, 0, 10, 10}, Rgb{255, 255, 255});
  CaptureClient(Window(), 400, 200);
  FillRect(s, Rect{0, 0, 400, 200}, Rgb{0, 0, 0});
  // The scale is 80 / 20 = 4, so the 10 by 10 white block becomes 40 by 40. The canvas was
  // blackened after the capture, so white can come only from the captured picture.
  StretchCaptured(Window(), Rect{0, 0, 20, 20}, Rect{0, 0, 80, 80});
  EXPECT_EQ(CountIn(0, 0, 80, 80, kWhite), 40 * 40);
  ReleaseCaptured(Window());
  StretchCaptured(Window(), Rect{0, 0, 20, 20}, Rect{0, 0, 80, 80});  // nothing captured: no effect
}

TEST_F(SdlDrawing, CaretIsNotPartOfTheCanvas) {
  CreateCaret(Window(), 10, 2);
  SetCaretPos(0, 0);
  ShowCaret(Window());
  // The area counted is exactly the caret's 10 by 2 pixels, read while it is shown.
  EXPECT_EQ(CountIn(0, 0, 10, 2, kBlack), 20);
  HideCaret(Window());
  DestroyCaret();
}

}  // namespace

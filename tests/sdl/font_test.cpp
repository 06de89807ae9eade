// SPDX-License-Identifier: GPL-3.0-or-later
// The console font on the desktop backend: face, cell width, height and
// weight as the settings ask for them, with SDL's off-screen video driver.
#include "platform/platform.h"
#include "platform/sdl/sdl_video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace plat;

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

struct Ink {
  int pixels = 0;        // lit pixels
  int left = 1 << 30;    // leftmost and rightmost lit column
  int right = -1;
};

// Draws text white on black at the top left and measures what was lit.
Ink Draw(FontHandle f, const std::string& text) {
  Surface s = GetSurface(Window());
  FillRect(s, Rect{0, 0, 400, 200}, Rgb{0, 0, 0});
  DrawText(s, f, 0, 0, text, Rgb{255, 255, 255}, Rgb{0, 0, 0});
  ReleaseSurface(Window(), s);
  Ink ink;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      if (sdlvideo::CanvasPixel(x, y) & 0x808080) {
        ++ink.pixels;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
      }
  return ink;
}

class SdlFont : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Window(), NoWindow); }
};

TEST_F(SdlFont, CellsHaveTheAskedSize) {
  struct Case {
    const char* face;
    int height, width, weight;
    int wantHeight, wantWidth;  // 0: the face's own width
  };
  const Case cases[] = {
      {"Lucida Console", 22, 9, 700, 22, 9},
      {"Lucida Console", 22, 0, 700, 22, 0},
      {"DejaVu Sans Mono", 30, 20, 400, 30, 20},
      {"DejaVu Sans Mono", 16, 6, 400, 16, 6},
      // A face that no one has: a fixed-pitch face of the asked size.
      {"No Such Face At All", 28, 12, 400, 28, 12},
      {"", 22, 9, 700, 22, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + "x" + std::to_string(c.width));
    FontHandle f = CreateFont(c.face, c.height, c.width, c.weight);
    ASSERT_NE(f, 0);
    FontMetrics m = GetFontMetrics(f);
    EXPECT_EQ(m.height, c.wantHeight);
    if (c.wantWidth > 0) {
      EXPECT_EQ(m.avgCharWidth, c.wantWidth);
    } else {
      EXPECT_GT(m.avgCharWidth, c.height / 3);
      EXPECT_LT(m.avgCharWidth, c.height);
    }
    // The glyphs fill their cells and stay inside them.
    Ink ink = Draw(f, "MMMMMMMMMM");
    EXPECT_GE(ink.left, 0);
    EXPECT_LT(ink.right, 10 * m.avgCharWidth);
    EXPECT_GT(ink.right, 9 * m.avgCharWidth);
    EXPECT_LT(ink.left, m.avgCharWidth / 2 + 1);
    DeleteFont(f);
  }
}

TEST_F(SdlFont, AWidthNoFaceHasStretchesTheGlyphs) {
  FontHandle natural = CreateFont("DejaVu Sans Mono", 22, 0, 400);
  const int own = GetFontMetrics(natural).avgCharWidth;
  FontHandle narrow = CreateFont("DejaVu Sans Mono", 22, own * 2 / 3, 400);
  FontHandle wide = CreateFont("DejaVu Sans Mono", 22, own * 3 / 2, 400);
  const Ink n = Draw(narrow, "M"), o = Draw(natural, "M"), w = Draw(wide, "M");
  const int spanN = n.right - n.left, spanO = o.right - o.left, spanW = w.right - w.left;
  EXPECT_LT(spanN, spanO);
  EXPECT_GT(spanW, spanO);
  // About in proportion to the cell width.
  EXPECT_NEAR(spanW / static_cast<double>(spanO), 1.5, 0.25);
  EXPECT_NEAR(spanN / static_cast<double>(spanO), 0.67, 0.2);
  DeleteFont(natural);
  DeleteFont(narrow);
  DeleteFont(wide);
}

TEST_F(SdlFont, ANarrowerFaceOfTheFamilyIsTakenWhenThereIsOne) {
  FontHandle normal = CreateFont("DejaVu Sans", 22, 0, 400);
  const int own = GetFontMetrics(normal).avgCharWidth;
  FontHandle narrow = CreateFont("DejaVu Sans", 22, own * 85 / 100, 400);
  const std::string normalFile = sdlvideo::FontFile(normal), file = sdlvideo::FontFile(narrow);
  DeleteFont(normal);
  DeleteFont(narrow);
  if (normalFile.find("DejaVuSans.ttf") == std::string::npos ||
      std::system("fc-list | grep -q DejaVuSansCondensed.ttf") != 0)
    GTEST_SKIP() << "DejaVu Sans and its condensed face are not both installed";
  EXPECT_NE(file.find("DejaVuSansCondensed"), std::string::npos) << file;
}

TEST_F(SdlFont, WeightChoosesTheStrokes) {
  FontHandle regular = CreateFont("DejaVu Sans Mono", 22, 9, 400);
  FontHandle bold = CreateFont("DejaVu Sans Mono", 22, 9, 700);
  FontHandle unset = CreateFont("DejaVu Sans Mono", 22, 9, 0);
  const int r = Draw(regular, "MWHa").pixels, b = Draw(bold, "MWHa").pixels, u = Draw(unset, "MWHa").pixels;
  EXPECT_GT(b, r * 6 / 5);
  EXPECT_EQ(u, r);  // no weight is the normal weight
  DeleteFont(regular);
  DeleteFont(bold);
  DeleteFont(unset);
}

TEST_F(SdlFont, ANegativeHeightIsTheCharacterSize) {
  FontHandle em = CreateFont("DejaVu Sans Mono", -20, 0, 400);
  ASSERT_NE(em, 0);
  // The cell is the glyph box of a 20-pixel face, a little higher than 20.
  EXPECT_GT(GetFontMetrics(em).height, 20);
  EXPECT_LT(GetFontMetrics(em).height, 28);
  DeleteFont(em);
}

TEST_F(SdlFont, WildSizesAreKeptInBounds) {
  FontHandle huge = CreateFont("DejaVu Sans Mono", 100000, 100000, 400);
  ASSERT_NE(huge, 0);
  EXPECT_LE(GetFontMetrics(huge).height, 512);
  EXPECT_LE(GetFontMetrics(huge).avgCharWidth, 512);
  DeleteFont(huge);
}

// A font found ahead stands for the one then asked for with the same
// arguments, and only for it: whatever was prepared, the font made is the
// one CreateFont alone makes.
TEST_F(SdlFont, AFontFoundAheadIsTheOneAskedFor) {
  struct Ask {
    const char* face;
    int height, width, weight;
  };
  const Ask asks[] = {{"Lucida Console", 22, 9, 700}, {"DejaVu Serif", -18, 0, 400}, {"DejaVu Sans Mono", 30, 20, 400}};
  for (const Ask& prepared : asks) {
    for (const Ask& asked : asks) {
      SCOPED_TRACE(std::string(prepared.face) + " prepared, " + asked.face + " asked for");
      FontHandle alone = CreateFont(asked.face, asked.height, asked.width, asked.weight);
      ASSERT_NE(alone, 0);
      const Ink want = Draw(alone, "Mg");
      PrepareFont(prepared.face, prepared.height, prepared.width, prepared.weight);
      FontHandle f = CreateFont(asked.face, asked.height, asked.width, asked.weight);
      ASSERT_NE(f, 0);
      EXPECT_EQ(sdlvideo::FontFile(f), sdlvideo::FontFile(alone));
      EXPECT_EQ(GetFontMetrics(f).height, GetFontMetrics(alone).height);
      EXPECT_EQ(GetFontMetrics(f).avgCharWidth, GetFontMetrics(alone).avgCharWidth);
      const Ink got = Draw(f, "Mg");
      EXPECT_EQ(got.pixels, want.pixels);
      EXPECT_EQ(got.right, want.right);
      DeleteFont(f);
      DeleteFont(alone);
    }
  }
}

}  // namespace

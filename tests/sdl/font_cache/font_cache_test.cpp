// SPDX-License-Identifier: GPL-3.0-or-later
// The font matches kept from one start for the next, and the font libraries
// opened on the font thread: each start here is a whole start and end of the
// window's fonts (on SDL's off-screen video driver), so this program has its
// own process.
#include "platform/sdl/sdl_video.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Drawn {
  std::string file;
  plat::FontMetrics metrics;
  int ink = 0;  // pixels lit by a few letters
};

// The console's font as a start asks for it: prepared, then made, a blank
// line drawn with it (which needs only its cell) and then letters.
Drawn StartAndDraw(const char* face = "Lucida Console", int height = 22, int width = 9, int weight = 700) {
  sdlvideo::StartFonts();
  EXPECT_TRUE(sdlvideo::Init());
  sdlvideo::PrepareFont(face, height, width, weight);
  const plat::FontHandle f = sdlvideo::CreateFont(face, height, width, weight);
  Drawn d{sdlvideo::FontFile(f), sdlvideo::FontMetrics(f)};
  EXPECT_TRUE(sdlvideo::CreateWindow("t", 300, 80));
  sdlvideo::DrawText(f, 0, 0, "          ", plat::Rgb{255, 255, 255}, plat::Rgb{0, 0, 0});
  sdlvideo::DrawText(f, 0, 0, "Mg#", plat::Rgb{255, 255, 255}, plat::Rgb{0, 0, 0});
  // Letters then blanks over them: drawn in that order, whenever the face comes.
  sdlvideo::DrawText(f, 0, 40, "WWW", plat::Rgb{255, 255, 255}, plat::Rgb{0, 0, 0});
  sdlvideo::DrawText(f, 0, 40, "   ", plat::Rgb{255, 255, 255}, plat::Rgb{0, 0, 0});
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) d.ink += (sdlvideo::CanvasPixel(x, y) & 0x808080) != 0;
  int blanked = 0;  // lit where the blanks went over the letters
  for (int y = 40; y < 80; ++y)
    for (int x = 0; x < 300; ++x) blanked += (sdlvideo::CanvasPixel(x, y) & 0x808080) != 0;
  EXPECT_EQ(blanked, 0);
  sdlvideo::Quit();  // the font thread is done: the cache is written
  return d;
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class FontCache : public ::testing::Test {
 protected:
  fs::path dir_;
  fs::path cache_;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("TECLORA_FONTCONFIG_LIB");
    unsetenv("TECLORA_SDL2_TTF_LIB");
    std::string pattern = (fs::temp_directory_path() / "teclora_fontcache_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    cache_ = dir_ / "cache" / "teclora" / "fonts";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
};

TEST_F(FontCache, AWarmStartDrawsWhatAColdOneDid) {
  const Drawn cold = StartAndDraw();
  ASSERT_FALSE(cold.file.empty());
  ASSERT_TRUE(fs::exists(cache_));
  EXPECT_FALSE(fs::exists(dir_ / "home"));  // XDG_CACHE_HOME is the cache folder
  const std::string written = ReadFile(cache_);
  EXPECT_NE(written.find(cold.file), std::string::npos) << written;
  const Drawn warm = StartAndDraw();
  EXPECT_EQ(warm.file, cold.file);
  EXPECT_EQ(warm.metrics.height, cold.metrics.height);
  EXPECT_EQ(warm.metrics.avgCharWidth, cold.metrics.avgCharWidth);
  EXPECT_EQ(warm.metrics.ascent, cold.metrics.ascent);
  EXPECT_GT(cold.ink, 50);
  EXPECT_EQ(warm.ink, cold.ink);
  EXPECT_EQ(ReadFile(cache_), written);  // nothing changed: not rewritten
}

TEST_F(FontCache, WithoutXdgCacheHomeItIsInTheHomesCacheFolder) {
  unsetenv("XDG_CACHE_HOME");
  StartAndDraw();
  EXPECT_TRUE(fs::exists(dir_ / "home" / ".cache" / "teclora" / "fonts"));
  EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

// The cache answers the first font and gives its cell; fontconfig and
// FreeType, read after, correct it for the next start. An answer that still
// names a font is used meanwhile.
TEST_F(FontCache, AChangedAnswerIsUsedOnceThenCorrected) {
  const char* mono = "DejaVu Sans Mono";  // of its own width: one question
  const std::string serif = StartAndDraw("DejaVu Serif", 22, 0, 400).file;
  const Drawn cold = StartAndDraw(mono, 22, 0, 400);
  ASSERT_NE(serif, cold.file);
  const std::string answers = ReadFile(cache_);
  const std::string cell = "\t" + std::to_string(cold.metrics.height) + "\t" +
                           std::to_string(cold.metrics.avgCharWidth) + "\t";
  ASSERT_NE(answers.find(cold.file + cell), std::string::npos) << answers;
  const int wider = cold.metrics.avgCharWidth + 2;
  const struct {
    const char* what;
    std::string edited;
    std::string file;
    int width;
  } cases[] = {
      {"fontconfig answers otherwise", Replaced(answers, cold.file, serif), serif, cold.metrics.avgCharWidth},
      {"the face makes another cell",
       Replaced(answers, cold.file + cell,
                cold.file + "\t" + std::to_string(cold.metrics.height) + "\t" + std::to_string(wider) + "\t"),
       cold.file, wider},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(cache_, c.edited);
    const Drawn warm = StartAndDraw(mono, 22, 0, 400);
    EXPECT_EQ(warm.file, c.file);
    EXPECT_EQ(warm.metrics.avgCharWidth, c.width);
    EXPECT_GT(warm.ink, 0);  // its letters are drawn all the same
    const std::string corrected = ReadFile(cache_);
    EXPECT_EQ(corrected.find(serif), std::string::npos) << corrected;
    EXPECT_EQ(corrected.find(cold.file + "\t22\t" + std::to_string(wider)), std::string::npos) << corrected;
    const Drawn next = StartAndDraw(mono, 22, 0, 400);
    EXPECT_EQ(next.file, cold.file);
    EXPECT_EQ(next.metrics.avgCharWidth, cold.metrics.avgCharWidth);
    EXPECT_EQ(next.ink, cold.ink);
    StartAndDraw(mono, 22, 0, 400);
    EXPECT_EQ(ReadFile(cache_), answers);
  }
}

TEST_F(FontCache, ABrokenCacheIsAColdStartAndIsRewritten) {
  const Drawn cold = StartAndDraw();
  const std::string good = ReadFile(cache_);
  const size_t firstLine = good.find('\n') + 1;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a file that is gone", Replaced(good, cold.file, (dir_ / "gone.ttf").string())},
      {"not a cache at all", "\x89PNG\r\n\x1a\n garbage"},
      {"empty", ""},
      {"another header", "teclora font matches 9\n" + good.substr(firstLine)},
      {"cut short", good.substr(0, good.size() - 5)},
      {"a field too few", Replaced(good, "\t0\t0\n", "\t0\n")},
      {"a number that is not", Replaced(good, "\t700\t", "\tseven\t")},
      {"a line of no known kind", good + "face\tDejaVu Sans Mono\n"},
      {"a cell of no width",
       Replaced(good, cold.file + "\t" + std::to_string(cold.metrics.height) + "\t" +
                          std::to_string(cold.metrics.avgCharWidth) + "\t",
                cold.file + "\t" + std::to_string(cold.metrics.height) + "\t0\t")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(cache_, c.text);
    const Drawn d = StartAndDraw();
    EXPECT_EQ(d.file, cold.file);
    EXPECT_EQ(d.metrics.avgCharWidth, cold.metrics.avgCharWidth);
    EXPECT_EQ(ReadFile(cache_), good);
  }
  // A cache that cannot be written is only a slower start.
  fs::remove_all(dir_ / "cache");
  WriteFile(dir_ / "cache" / "teclora", "a file where the folder would be");
  EXPECT_EQ(StartAndDraw().file, cold.file);
}

// Without its font libraries the window cannot draw letters: the program
// says which library failed and why, and ends, as when the display fails.
TEST_F(FontCache, AFontLibraryThatCannotBeLoadedIsNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* variable;
    const char* file;
    const char* told;
  } cases[] = {
      {"TECLORA_FONTCONFIG_LIB", "/nowhere/libfontconfig.so.1", "/nowhere/libfontconfig.so.1"},
      {"TECLORA_SDL2_TTF_LIB", "/nowhere/libSDL2_ttf.so", "/nowhere/libSDL2_ttf.so"},
      // A library that is not the one asked for lacks its functions.
      {"TECLORA_FONTCONFIG_LIB", "libSDL2_ttf-2.0.so.0", "libSDL2_ttf-2.0.so.0: falta a função Fc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EXIT(
        {
          setenv(c.variable, c.file, 1);
          StartAndDraw();
        },
        ::testing::ExitedWithCode(1), std::string("não consigo iniciar o desenho das letras: .*") + c.told);
  }
}

}  // namespace

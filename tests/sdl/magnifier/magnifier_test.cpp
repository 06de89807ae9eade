// SPDX-License-Identifier: GPL-3.0-or-later
// The magnifier on the desktop backend, driven only by mouse messages and
// the console's message pump: the right button magnifies, letting it go
// brings the normal screen back, and the next press magnifies the normal
// screen again, not the magnified one.
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

std::vector<uint32_t> Canvas() {
  int w = 0, h = 0;
  plat::GetClientSize(window::State.ConsoleWindow, w, h);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(sdlvideo::CanvasPixel(x, y));
  return pixels;
}

void Mouse(uint32_t id, int x, int y) {
  plat::PostMessage(window::State.ConsoleWindow, id, 0, static_cast<intptr_t>((y << 16) | x));
  PumpMessages();
}

TEST(Magnifier, ReleasingTheButtonRestoresTheScreen) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("teclora_magnifier_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "KORAVI.INI") << "[VIDEO]\nAMPLIF=3\n";
  setenv("TECLORA_CONFIG_DIR", dir.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ASSERT_TRUE(plat::Start(plat::StartOptions{}));
  ConsoleStartup();
  EnsureConsoleWindow();
  for (int row = 0; row < 6; ++row) ConsoleWriteLn("TECLORA abcdefghij 0123456789 <enter> ,.;");
  PumpMessages();
  const std::vector<uint32_t> normal = Canvas();
  ASSERT_FALSE(normal.empty());

  Mouse(plat::MsgRButtonDown, 60, 40);
  const std::vector<uint32_t> magnified = Canvas();
  EXPECT_NE(magnified, normal) << "the press magnifies";

  Mouse(plat::MsgRButtonUp, 60, 40);
  EXPECT_EQ(Canvas(), normal) << "the release brings the normal screen back";

  Mouse(plat::MsgRButtonDown, 60, 40);
  EXPECT_EQ(Canvas(), magnified) << "a second press magnifies the normal screen";
  Mouse(plat::MsgMouseMove, 200, 120);
  Mouse(plat::MsgRButtonUp, 200, 120);
  EXPECT_EQ(Canvas(), normal);
  std::filesystem::remove_all(dir);
}

}  // namespace

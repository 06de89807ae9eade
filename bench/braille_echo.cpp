// SPDX-License-Identifier: GPL-3.0-or-later
// Key-to-echo latency through the answer field with the Braille display off
// and on: a second thread types letters into ReadLine as SDL key events, 60
// to 67 ms apart (each often cuts the echo before it), and takes the time
// from the key to the first sample of its echo consumed by the audio
// callback. With the display on, every key also rewrites the display
// through brltty's server, the line passing its 40 cells on the way.
//   bench_braille_echo off|on [KEYS]
// Prints the median, the 90th percentile and the max. "on" needs a brltty
// at BRLAPI_HOST (bench/run_braille_echo.sh starts a private one); run with
// SDL_VIDEODRIVER=dummy and SDL_AUDIODRIVER=disk (the defaults here).
#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/settings.h"
#include "console/window.h"
#include "editor/field_editor.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_video.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "bench_support.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A key pressed and let go.
void TapKey(SDL_Scancode scancode, SDL_Keycode sym, char text) {
  PushKey(true, scancode, sym, text);
  PushKey(false, scancode, sym);
}

// The shipped settings with the display's key set.
std::string Settings(bool on) {
  std::ifstream in(plat::DataDirectory() + "/drive_c/windows/KORAVI.INI", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const size_t at = text.find("\nLINHA=N");
  if (at != std::string::npos) text.replace(at, 8, on ? "\nLINHA=S" : "\nLINHA=N");
  const std::string path = "/tmp/bench_braille_echo_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "off";
  const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
  if (mode != "off" && mode != "on") {
    std::fprintf(stderr, "usage: bench_braille_echo off|on [KEYS]\n");
    return 2;
  }
  // A voice that fails to open waits for Enter: the bench ends instead.
  alarm(120);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  if (!plat::Start(plat::StartOptions{})) return 1;
  const std::string settings = Settings(mode == "on");
  plat::SetSettingsFile(settings);
  ConsoleStartup();
  EnsureConsoleWindow();
  BrailleDisplayFocus(true);
  if (mode == "on" && !braille_display::State.taken) {
    std::fprintf(stderr, "no Braille display (is brltty at BRLAPI_HOST?)\n");
    return 1;
  }
  SpeechStart(0, plat::DataDirectory());
  std::remove(settings.c_str());
  if (!sdlaudio::Available()) {
    std::fprintf(stderr, "no audio device\n");
    return 1;
  }

  std::vector<double> echo;
  std::atomic<bool> failed{false};
  std::thread typist([&] {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(0, 7);
    SDL_Delay(300);
    for (int i = 0; i < keys && !failed; ++i) {
      const uint64_t t0 = SDL_GetPerformanceCounter();
      TapKey(SDL_SCANCODE_A, SDLK_a, 'a');
      const uint64_t giveUp = t0 + SDL_GetPerformanceFrequency();
      while (sdlaudio::LastBlockStartCounter() <= t0 && SDL_GetPerformanceCounter() < giveUp) SDL_Delay(0);
      const uint64_t first = sdlaudio::LastBlockStartCounter();
      if (first <= t0) {
        std::fprintf(stderr, "no echo of key %d\n", i + 1);
        failed = true;
        break;
      }
      echo.push_back(Ms(t0, first));
      SDL_Delay(static_cast<Uint32>(60 + jitter(random)));
    }
    TapKey(SDL_SCANCODE_RETURN, SDLK_RETURN, 0);
  });
  const std::string typed = ReadLine();
  typist.join();
  if (failed || echo.empty()) return 1;
  std::sort(echo.begin(), echo.end());
  std::printf("display %-3s key -> first echo sample consumed: median %6.3f ms, p90 %6.3f ms, max %6.3f ms "
              "(%zu keys, %zu typed)\n",
              mode.c_str(), echo[echo.size() / 2], echo[echo.size() * 9 / 10], echo.back(), echo.size(),
              typed.size());
  SpeechEnd();
  plat::Exit(0);
}

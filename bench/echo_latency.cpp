// SPDX-License-Identifier: GPL-3.0-or-later
// Key-to-echo latency of the desktop backend: a typed letter enters SDL's
// event queue as the keyboard gives it (key-down, then its text), the
// program reads it and answers as the line editor does (ReadKeyCode,
// StopSpeech, SpeakChar of the letter), and the time is taken when the audio
// callback consumes the first sample of the echo's block.
//   idle:       nothing sounding when the key comes
//   speaking:   the diphone voice is saying a line; the key cuts it
// For each: median and max of 50 runs.
// Run with SDL_VIDEODRIVER=dummy and SDL_AUDIODRIVER=disk (the defaults
// here), or under Xvfb.
#include "console/keyboard.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_video.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "diphone/translator.h"
#include "wave/wave.h"
#include "bench_support.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kRuns = 50;

void WaitQuiet() {
  while (SpeechBusy()) plat::WaitMessage();
  PumpMessages();
}

struct Series {
  std::vector<double> echo;
  void Print(const char* name) {
    std::sort(echo.begin(), echo.end());
    std::printf("%-9s key -> first echo sample consumed: median %6.3f ms, max %6.3f ms (%zu runs)\n",
                name, echo[echo.size() / 2], echo.back(), echo.size());
  }
};

// One typed letter; the echo's first sample must be taken after the key.
bool Echo(Series& s) {
  const uint64_t t0 = SDL_GetPerformanceCounter();
  PushKey(true, SDL_SCANCODE_A, SDLK_a, 'a');
  const uint8_t code = ReadKeyAndSpeak();
  const uint64_t give_up = t0 + SDL_GetPerformanceFrequency();
  while (sdlaudio::LastBlockStartCounter() <= t0 && SDL_GetPerformanceCounter() < give_up) SDL_Delay(0);
  const uint64_t first = sdlaudio::LastBlockStartCounter();
  PushKey(false, SDL_SCANCODE_A, SDLK_a);
  if (code != 'a' || first <= t0) {
    std::fprintf(stderr, "no echo of the key (read %d)\n", code);
    return false;
  }
  s.echo.push_back(Ms(t0, first));
  return true;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  if (!plat::Start(plat::StartOptions{})) return 1;
  ConsoleStartup();
  EnsureConsoleWindow();
  // The voice as the program starts it, without the wait for Enter a
  // missing database would bring.
  ReadSynthesizerSettings(SpeechLevel(0));
  if (DiphoneOpen() != 0) {
    std::fprintf(stderr, "the diphone voice does not open (database %s)\n", diphone::State.DiphoneBaseName.c_str());
    return 1;
  }
  if (!sdlaudio::Available()) {
    std::fprintf(stderr, "no audio device\n");
    return 1;
  }
  // The line is rendered once and queued without waiting, so the key comes
  // while it sounds.
  std::vector<uint8_t> line;
  diphone::State.DiphoneSampleSink = [&line](const uint8_t* p, size_t n) { line.insert(line.end(), p, p + n); };
  DiphoneSpeak(TranslateText("Para reconhecer e treinar o teclado "));
  diphone::State.DiphoneSampleSink = nullptr;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(0, 7);  // spread over the device's 5.8 ms period

  Series idle, speaking;
  for (int run = 0; run < kRuns; ++run) {
    WaitQuiet();
    SDL_Delay(static_cast<Uint32>(20 + jitter(random)));
    if (!Echo(idle)) return 1;

    WaitQuiet();
    const uint64_t before = sdlaudio::LastBlockStartCounter();
    PlaySamples(line.data(), static_cast<uint32_t>(line.size()), 11025, 8, 1);
    while (sdlaudio::LastBlockStartCounter() == before) SDL_Delay(1);
    SDL_Delay(static_cast<Uint32>(100 + jitter(random)));
    if (!Echo(speaking)) return 1;
  }
  WaitQuiet();
  idle.Print("idle");
  speaking.Print("speaking");
  DiphoneClose();
  plat::Exit(0);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Key-to-sound latencies of the desktop backend, median of 50 runs:
//   key -> reset done:  a key event enters SDL's queue while a long block
//                       plays; time until WaveOutReset has returned every
//                       block, and until the device has mixed a silent buffer
//   key -> new sound:   a key event arrives, a block is written at once;
//                       time until the device takes its first sample
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_video.h"
#include "bench_support.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 50;

// Pumps until the key-down arrives as a message.
void AwaitKey() {
  for (;;) {
    plat::Message m;
    while (plat::PeekMessage(m))
      if (m.id == plat::MsgKeyDown) return;
    plat::WaitMessage();
  }
}

void Drain() {
  plat::Message m;
  while (plat::PeekMessage(m)) {
  }
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  if (!plat::Start(plat::StartOptions{})) return 1;
  plat::WindowHandle w = plat::CreateWindow("bench", 320, 200, nullptr);
  if (w == plat::NoWindow) return 1;
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  if (plat::WaveOutOpen(dev, f8, w) != plat::WaveOk) {
    std::fprintf(stderr, "no audio device\n");
    return 1;
  }
  std::vector<uint8_t> longBlock(11025 * 10, 160), shortBlock(1102, 160);
  std::vector<double> reset, silent, start;
  for (int run = 0; run < kRuns; ++run) {
    plat::WaveHeader h{longBlock.data(), static_cast<uint32_t>(longBlock.size())};
    plat::WaveOutPrepareHeader(dev, &h);
    uint64_t before = sdlaudio::LastBlockStartCounter();
    plat::WaveOutWrite(dev, &h);
    while (sdlaudio::LastBlockStartCounter() == before) SDL_Delay(1);
    SDL_Delay(20);
    uint64_t t0 = SDL_GetPerformanceCounter();
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    AwaitKey();
    plat::WaveOutReset(dev);
    uint64_t t1 = SDL_GetPerformanceCounter();
    uint64_t mixed = sdlaudio::CallbackCount();
    while (sdlaudio::CallbackCount() < mixed + 1) SDL_Delay(0);
    uint64_t t2 = SDL_GetPerformanceCounter();
    reset.push_back(Ms(t0, t1));
    silent.push_back(Ms(t0, t2));
    PushKey(false, SDL_SCANCODE_A, SDLK_a);
    Drain();
    plat::WaveOutUnprepareHeader(dev, &h);

    plat::WaveHeader s{shortBlock.data(), static_cast<uint32_t>(shortBlock.size())};
    plat::WaveOutPrepareHeader(dev, &s);
    SDL_Delay(10);
    t0 = SDL_GetPerformanceCounter();
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    AwaitKey();
    plat::WaveOutWrite(dev, &s);
    while (sdlaudio::LastBlockStartCounter() < t0) SDL_Delay(0);
    start.push_back(Ms(t0, sdlaudio::LastBlockStartCounter()));
    PushKey(false, SDL_SCANCODE_A, SDLK_a);
    plat::WaveOutReset(dev);
    Drain();
    plat::WaveOutUnprepareHeader(dev, &s);
  }
  std::printf("key to reset returned:      %.3f ms (median of %d)\n", Median(reset), kRuns);
  std::printf("key to silent device buffer: %.3f ms (median of %d)\n", Median(silent), kRuns);
  std::printf("key to first sample played:  %.3f ms (median of %d)\n", Median(start), kRuns);
  plat::WaveOutClose(dev);
  plat::Exit(0);
}

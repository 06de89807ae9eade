// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of silencing speech on a key, in the speech core on the headless
// backend (the desktop device's own latency is measured by sdl_latency):
//   key -> reset, CPU:     a character message is posted while four long
//                          blocks are queued; CPU time until SpeechBusy has
//                          seen the key, reset and closed the device
//   key -> reset, virtual: a scripted key arrives while a wave file plays;
//                          virtual time from the key-down to the reset
//   line cut, CPU:         SpeakWriteLn of a spelled number cut by a key,
//                          whole call
// Medians of 200 runs.
#include "console/settings.h"
#include "console/window.h"
#include "console/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "speech/speech.h"
#include "wave/wave.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRuns = 200;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TWaveBuffer Tone(uint32_t n) {
  TWaveBuffer b(44 + n, 160);
  FillWaveHeader(b.data(), n, 11025, 8, 1);
  return b;
}

void Fresh() {
  plat::headless::Reset();
  ConsoleStartup();
  StopWave();
  EnsureConsoleWindow();
}

void LoadKeys(const std::string& text) {
  std::string err;
  if (!plat::headless::LoadScript(text, err)) std::fprintf(stderr, "bad script: %s\n", err.c_str());
}

double EventTime(const std::string& prefix) {
  for (const auto& e : plat::headless::Events())
    if (e.what.compare(0, prefix.size(), prefix) == 0) return static_cast<double>(e.ms);
  return -1;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("teclora_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir / "windows");
  setenv("TECLORA_CONFIG_DIR", (dir / "windows").c_str(), 1);
  const TWaveBuffer longWave = Tone(300000);
  {
    std::ofstream(dir / "long.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(longWave.data()), static_cast<std::streamsize>(longWave.size()));
    const TWaveBuffer digit = Tone(5512);
    for (char c = '1'; c <= '7'; ++c)
      std::ofstream(dir / ("_" + std::to_string(static_cast<int>(c)) + ".wav"), std::ios::binary)
          .write(reinterpret_cast<const char*>(digit.data()), static_cast<std::streamsize>(digit.size()));
  }
  if (!plat::Start(plat::StartOptions{plat::Backend::Headless, "", "", "", ""})) {
    std::fprintf(stderr, "the headless backend could not start\n");
    return 1;
  }
  diphone::State.SynthLettersDir = (dir / "").string();

  std::vector<double> cpu, virt, line;
  for (int run = 0; run < kRuns; ++run) {
    Fresh();
    PlayWaveBuffer(longWave);
    plat::PostMessage(window::State.ConsoleWindow, plat::MsgChar, 'a', 0);
    const double t0 = Now();
    const bool busy = SpeechBusy();
    cpu.push_back(Now() - t0);
    if (busy || WaveDeviceOpen()) std::fprintf(stderr, "run %d: still sounding after the key\n", run);

    Fresh();
    LoadKeys("wait 1000\nA\n");
    PlayWaveFile((dir / "long.wav").string());
    virt.push_back(EventTime("wave reset") - EventTime("key down"));

    Fresh();
    LoadKeys("wait 700\nA\n");
    const double t1 = Now();
    SpeakWriteLn("1234567");
    line.push_back(Now() - t1);
  }
  std::printf("key -> reset, CPU:      %8.1f us\n", Median(cpu));
  std::printf("key -> reset, virtual:  %8.1f ms\n", Median(virt));
  std::printf("line cut, CPU:          %8.1f us\n", Median(line));
  fs::remove_all(dir);
  return 0;
}

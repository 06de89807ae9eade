// SPDX-License-Identifier: GPL-3.0-or-later
// How long the progress history holds the course up: the write at a phase's
// end (between its summary and the menu), the read before the drill, and
// the whole read of --progress, with histories of growing length. Each run
// has 25 key tallies, as a lesson of the shipped kind gives. Median and max
// of 30 runs of each. The history lives in a temporary folder.
#include "platform/platform.h"
#include "tutor/progress_history.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TPhaseRun SampleRun(int n) {
  TPhaseRun r;
  r.started = "2026-01-01 10:00:00";
  r.phase = 1 + n % 5;
  r.lesson = "DIGITA" + std::to_string(r.phase) + ".DAT";
  r.items = 40;
  r.firstTry = 30;
  r.wrong = 12;
  r.keys = 400;
  r.ms = 600000;
  r.typingMs = 300000;
  for (int k = 0; k < 25; ++k) r.tallies[static_cast<uint8_t>('a' + k)] = {20 + k, (n + k) % 4};
  return r;
}

template <typename F>
void Time(const char* what, size_t history, F f) {
  std::vector<double> ms;
  for (int i = 0; i < 30; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s %6zu runs: median %7.2f ms, max %7.2f ms\n", what, history, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main() {
  if (!HistoryAvailable()) {
    std::puts("this build keeps no history");
    return 0;
  }
  plat::StartOptions o;
  o.backend = plat::Backend::Headless;
  plat::Start(o);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("teclora_bench_history_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  size_t runs = 0;
  for (size_t size : {0u, 100u, 1000u, 5000u}) {
    for (; runs < size; ++runs) HistoryAppend(SampleRun(static_cast<int>(runs)));
    Time("write one phase (phase's end)", runs, [&] { HistoryAppend(SampleRun(static_cast<int>(runs++))); });
    Time("recent tallies (drill)", runs, [] {
      TKeyTallies t;
      HistoryRecentTallies(10, t);
    });
    Time("whole history (--progress)", runs, [] {
      std::vector<TPhaseRun> all;
      HistoryRead(all);
    });
  }
  std::filesystem::remove_all(dir);
  return 0;
}

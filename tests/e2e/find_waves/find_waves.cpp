// SPDX-License-Identifier: GPL-3.0-or-later
// Finds recorded waves, in order, in what SDL's disk audio driver wrote.
//   find_waves RAW RATE MAXGAP_MS WAVE...
// RAW holds signed 16-bit mono samples at RATE (a multiple of 11025). Each
// WAVE must be heard after the one before, starting at most MAXGAP_MS after
// its end. Prints where each one was found; exits 1 when one is missing.
#include "e2e/sound_match.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: find_waves RAW RATE MAXGAP_MS WAVE...\n");
    return 2;
  }
  const e2e::Sound raw = e2e::ReadRaw16(argv[1], std::atoi(argv[2]));
  const double maxGap = std::atof(argv[3]);
  const int k = raw.rate / e2e::kRate;
  if (k < 1 || raw.rate % e2e::kRate != 0) {
    std::fprintf(stderr, "the rate must be a multiple of %d\n", e2e::kRate);
    return 2;
  }
  std::printf("%s: %.2f s recorded\n", argv[1], raw.samples.size() / static_cast<double>(raw.rate));
  // A block can start on any device sample: try each grouping and keep the
  // one where the first wave matches best.
  std::vector<std::vector<float>> phases;
  for (int p = 0; p < k; ++p) phases.push_back(e2e::To11025(raw, p));
  std::vector<std::vector<float>> refs;
  for (int i = 4; i < argc; ++i) {
    e2e::Sound w;
    if (!e2e::ReadWave(argv[i], w) || w.rate != e2e::kRate) {
      std::printf("FAILED: %s is not an 11025 Hz wave\n", argv[i]);
      return 1;
    }
    refs.push_back(w.samples);
  }
  int failures = 0;
  long from = 0;
  for (size_t i = 0; i < refs.size(); ++i) {
    e2e::Match best;
    for (const auto& x : phases) {
      e2e::Match m = e2e::FirstMatch(x, refs[i], from, 0.95);
      if (m.at >= 0 && (best.at < 0 || m.at < best.at - 2 || (m.at <= best.at + 2 && m.score > best.score))) best = m;
    }
    const char* name = argv[4 + i];
    if (best.at < 0) {
      std::printf("FAILED: %s is not heard after %.0f ms\n", name, 1000.0 * from / e2e::kRate);
      ++failures;
      continue;
    }
    const double at = 1000.0 * best.at / e2e::kRate;
    const double gap = 1000.0 * (best.at - from) / e2e::kRate;
    const double gain = e2e::Rms(phases[0], static_cast<size_t>(best.at), refs[i].size()) /
                        e2e::Rms(refs[i], 0, refs[i].size());
    std::printf("%s at %.1f ms", name, at);
    if (i > 0) std::printf(" (%.1f ms after the one before)", gap);
    std::printf(", correlation %.3f, level %.2f of the wave's\n", best.score, gain);
    if (i > 0 && gap > maxGap) {
      std::printf("FAILED: %s starts %.0f ms after the wave before it\n", name, gap);
      ++failures;
    }
    if (gain < 0.8 || gain > 1.25) {
      std::printf("FAILED: %s is not at the level of its wave\n", name);
      ++failures;
    }
    from = best.at + static_cast<long>(refs[i].size());
  }
  return failures ? 1 : 0;
}

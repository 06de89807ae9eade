// SPDX-License-Identifier: GPL-3.0-or-later
// A small voice made of signals whose pitch and timing are known exactly:
// "a", "i" and "m" are pulse trains through one resonance each, "s" is
// noise and "_" silence. Every pair is a diphone unless left out.
#pragma once

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mbrola/voice_db.h"

namespace synthetic {

constexpr int Rate = 16000;
constexpr int Period = 128;  // 125 Hz
constexpr int Half = 960;    // 60 ms each side of a diphone's boundary
constexpr int Margin = 320;  // 20 ms beyond each centre

inline const std::vector<std::string>& Names() {
  static const std::vector<std::string> n = {"_", "a", "i", "m", "s"};
  return n;
}

// Sample k of phoneme p; voiced ones have a pulse at every multiple of Period.
inline double Sample(int p, long k) {
  const std::string& n = Names()[static_cast<size_t>(p)];
  if (n == "_") return 0;
  if (n == "s") {
    uint32_t x = static_cast<uint32_t>(k) * 2654435761u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    return (static_cast<double>(x >> 16) / 32768.0 - 1.0) * 3000.0;
  }
  double f = n == "a" ? 700 : n == "i" ? 300 : 250, amp = n == "m" ? 4000 : 9000;
  double v = 0;
  long phase = ((k % Period) + Period) % Period;
  for (long back = phase; back < 4 * Period; back += Period)
    v += amp * std::exp(-back / 40.0) * std::sin(2 * M_PI * f * back / Rate);
  return v;
}

inline bool Voiced(int p) { return Names()[static_cast<size_t>(p)] != "_" && Names()[static_cast<size_t>(p)] != "s"; }

// shift: the pulses of that pair's diphone fall this many samples later, as
// they would in a diphone cut from another recording.
inline mbr::TVoice Build(const std::set<std::pair<std::string, std::string>>& leaveOut = {},
                         std::pair<std::string, std::string> shifted = {}, long shift = 0) {
  mbr::TVoice v;
  v.sampleRate = Rate;
  v.pitchHz100 = 100 * Rate / Period;
  v.phonemes = Names();
  v.info = "synthetic test voice";
  int n = static_cast<int>(Names().size());
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      if (leaveOut.count({Names()[a], Names()[b]})) continue;
      long off = shifted == std::make_pair(Names()[a], Names()[b]) ? shift : 0;
      mbr::TDiphoneRecord d;
      d.left = static_cast<uint8_t>(a);
      d.right = static_cast<uint8_t>(b);
      d.firstSample = static_cast<uint32_t>(v.samples.size());
      d.length = 2 * (Half + Margin);
      d.centreLeft = Margin;
      d.boundary = Margin + Half;
      d.centreRight = Margin + 2 * Half;
      d.firstMark = static_cast<uint32_t>(v.marks.size());
      // Sample positions k of the diphone are the time k - boundary around a
      // boundary that falls on a pulse of both phonemes.
      for (uint32_t k = 0; k < d.length; ++k) {
        long t = static_cast<long>(k) - static_cast<long>(d.boundary);
        int p = t < 0 ? a : b;
        v.samples.push_back(static_cast<int16_t>(std::lround(Sample(p, t - off))));
      }
      for (long t = -static_cast<long>(d.boundary); t < static_cast<long>(d.length - d.boundary); ++t) {
        long u = t - off;
        if (((u % (Period / 2)) + Period / 2) % (Period / 2) != 0) continue;
        int p = t < 0 ? a : b;
        bool onPulse = ((u % Period) + Period) % Period == 0;
        if (Voiced(p) && !onPulse) continue;
        if (t + static_cast<long>(d.boundary) < 0) continue;
        uint32_t pos = static_cast<uint32_t>(t + static_cast<long>(d.boundary));
        v.marks.push_back(pos | (Voiced(p) ? mbr::VoicedMark : 0u));
      }
      d.markCount = static_cast<uint32_t>(v.marks.size()) - d.firstMark;
      v.diphones.push_back(d);
    }
  std::string error;
  mbr::IndexVoice(v, error);
  return v;
}

}  // namespace synthetic

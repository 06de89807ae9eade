// SPDX-License-Identifier: GPL-3.0-or-later
// Finding known sounds in a recording: a reference (a recorded wave or a
// rendered word) is located by normalised cross-correlation, first on short
// RMS frames to find candidates cheaply, then sample by sample. Everything
// is compared at 11025 Hz, the rate of the sounds the program builds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

constexpr int kRate = 11025;

struct Sound {
  int rate = 0;
  std::vector<float> samples;  // mono, -1 .. 1
};

inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A PCM RIFF/WAVE file of 8 or 16 bits, mono or stereo (averaged). False when
// it is not one.
inline bool ReadWave(const std::string& path, Sound& out) {
  const std::vector<uint8_t> f = ReadFile(path);
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0) return false;
  int channels = 0, bits = 0;
  size_t pos = 12;
  while (pos + 8 <= f.size()) {
    const uint32_t len = Le32(&f[pos + 4]);
    const size_t body = pos + 8;
    if (std::memcmp(&f[pos], "fmt ", 4) == 0 && body + 16 <= f.size()) {
      channels = Le16(&f[body + 2]);
      out.rate = static_cast<int>(Le32(&f[body + 4]));
      bits = Le16(&f[body + 14]);
    } else if (std::memcmp(&f[pos], "data", 4) == 0) {
      if ((bits != 8 && bits != 16) || channels < 1 || channels > 2) return false;
      const size_t end = std::min<size_t>(f.size(), body + len);
      const size_t frame = static_cast<size_t>(bits / 8 * channels);
      out.samples.clear();
      for (size_t i = body; i + frame <= end; i += frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          const uint8_t* p = &f[i + static_cast<size_t>(c * bits / 8)];
          sum += bits == 8 ? (p[0] - 128) / 128.0f : static_cast<int16_t>(Le16(p)) / 32768.0f;
        }
        out.samples.push_back(sum / static_cast<float>(channels));
      }
      return true;
    }
    pos = body + len + (len & 1);
  }
  return false;
}

// Raw signed 16-bit little-endian mono, as SDL's disk driver writes it.
inline Sound ReadRaw16(const std::string& path, int rate) {
  const std::vector<uint8_t> f = ReadFile(path);
  Sound s;
  s.rate = rate;
  for (size_t i = 0; i + 1 < f.size(); i += 2) s.samples.push_back(static_cast<int16_t>(Le16(&f[i])) / 32768.0f);
  return s;
}

// Down to 11025 Hz by averaging groups of rate / 11025 samples, starting at
// sample `phase`. The rate must be a whole multiple of 11025.
inline std::vector<float> To11025(const Sound& s, int phase = 0) {
  const int k = s.rate / kRate;
  std::vector<float> out;
  if (k < 1 || s.rate % kRate != 0) return out;
  for (size_t i = static_cast<size_t>(phase); i + static_cast<size_t>(k) <= s.samples.size(); i += k) {
    float sum = 0;
    for (int j = 0; j < k; ++j) sum += s.samples[i + static_cast<size_t>(j)];
    out.push_back(sum / static_cast<float>(k));
  }
  return out;
}

inline double Rms(const std::vector<float>& x, size_t from, size_t count) {
  double e = 0;
  const size_t end = std::min(x.size(), from + count);
  for (size_t i = from; i < end; ++i) e += static_cast<double>(x[i]) * x[i];
  return end > from ? std::sqrt(e / static_cast<double>(end - from)) : 0.0;
}

inline double Db(double rms) { return 20.0 * std::log10(rms + 1e-9); }

// RMS of windows of `window` samples every `hop` samples. A window of a few
// pitch periods keeps the envelope from changing with where the frames fall.
inline std::vector<float> Envelope(const std::vector<float>& x, size_t hop, size_t window) {
  std::vector<float> e;
  for (size_t i = 0; i + window <= x.size(); i += hop) e.push_back(static_cast<float>(Rms(x, i, window)));
  return e;
}

// Normalised correlation of r with x at offset `at` (r wholly inside x).
inline double Correlation(const std::vector<float>& x, const std::vector<float>& r, size_t at) {
  double xy = 0, xx = 0, yy = 0, sx = 0, sy = 0;
  const double n = static_cast<double>(r.size());
  for (size_t i = 0; i < r.size(); ++i) {
    const double a = x[at + i], b = r[i];
    xy += a * b; xx += a * a; yy += b * b; sx += a; sy += b;
  }
  const double cov = xy - sx * sy / n, vx = xx - sx * sx / n, vy = yy - sy * sy / n;
  return vx > 1e-12 && vy > 1e-12 ? cov / std::sqrt(vx * vy) : 0.0;
}

struct Match {
  long at = -1;  // sample offset at 11025 Hz; -1: not found
  double score = 0;
};

// The best sample-level match of r whose start lies in [from, to].
inline Match BestMatch(const std::vector<float>& x, const std::vector<float>& r, long from, long to) {
  Match best;
  if (r.empty() || x.size() < r.size()) return best;
  from = std::max(from, 0L);
  to = std::min(to, static_cast<long>(x.size() - r.size()));
  for (long at = from; at <= to; ++at) {
    const double c = Correlation(x, r, static_cast<size_t>(at));
    if (c > best.score) best = Match{at, c};
  }
  return best;
}

constexpr size_t kFrame = 55;    // 5 ms
constexpr size_t kWindow = 330;  // 30 ms

// The earliest place at or after `from` where r matches with at least
// `threshold`. Where the envelopes begin to agree, the next 40 ms are
// searched sample by sample (the envelope peak alone can sit a pitch period
// off), and a match found is followed up to its peak.
inline Match FirstMatch(const std::vector<float>& x, const std::vector<float>& r, long from,
                        double threshold) {
  if (r.size() < kWindow + 4 * kFrame || x.size() < r.size()) return Match{};
  const std::vector<float> ex = Envelope(x, kFrame, kWindow), er = Envelope(r, kFrame, kWindow);
  const long k = static_cast<long>(kFrame), span = 8;
  const long frames = static_cast<long>(ex.size()) - static_cast<long>(er.size());
  for (long f = std::max(0L, from / k - 1); f <= frames; ++f) {
    if (Correlation(ex, er, static_cast<size_t>(f)) < 0.7) continue;
    Match m = BestMatch(x, r, std::max(from, (f - 1) * k), (f + span) * k);
    if (m.score >= threshold) {
      for (int step = 0; step < 8; ++step) {
        const Match n = BestMatch(x, r, std::max(from, m.at - 2 * k), m.at + 2 * k);
        if (n.at == m.at) break;
        m = n;
      }
      return m;
    }
    f += span - 1;
  }
  return Match{};
}

}  // namespace e2e

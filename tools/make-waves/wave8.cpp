// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave8.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace waves {

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Set16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

uint8_t Quantize(double x) {
  long v = std::lround(x * 128.0) + 128;
  return uint8_t(std::clamp(v, 0L, 255L));
}

constexpr double Pi = 3.14159265358979323846;

}  // namespace

TParseResult ParseWave(const std::vector<uint8_t>& bytes) {
  TParseResult r;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    r.error = "not a RIFF/WAVE stream";
    return r;
  }
  size_t pos = 12;
  int channels = 0, bits = 0, format = 0;
  bool haveFormat = false;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    size_t size = Le32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) {
        r.error = "short fmt chunk";
        return r;
      }
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      r.pcm.rate = int(Le32(chunk + 12));
      bits = Le16(chunk + 22);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        r.error = "data chunk before fmt chunk";
        return r;
      }
      if (format != 1 || channels != 1 || (bits != 8 && bits != 16) || r.pcm.rate <= 0) {
        r.error = "unsupported format (want PCM mono, 8 or 16 bits)";
        return r;
      }
      size = std::min(size, avail);
      const uint8_t* d = bytes.data() + body;
      if (bits == 8) {
        r.pcm.samples.reserve(size);
        for (size_t i = 0; i < size; ++i) r.pcm.samples.push_back((d[i] - 128) / 128.0f);
      } else {
        r.pcm.samples.reserve(size / 2);
        for (size_t i = 0; i + 1 < size; i += 2) r.pcm.samples.push_back(int16_t(Le16(d + i)) / 32768.0f);
      }
      r.ok = true;
      return r;
    }
    if (size > avail) break;
    pos = body + size + (size & 1);
  }
  r.error = "no data chunk";
  return r;
}

TConvertResult ToWave8(const TPcm& pcm, float gain) {
  TConvertResult r;
  if (pcm.rate <= 0) {
    r.error = "bad sample rate";
    return r;
  }
  std::vector<float> out;
  if (pcm.rate == WaveRate) {
    out = pcm.samples;
  } else if (!pcm.samples.empty()) {
    out.resize(size_t(double(pcm.samples.size()) * WaveRate / pcm.rate) + 16);
    size_t done = 0;
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = soxr_oneshot(pcm.rate, WaveRate, 1, pcm.samples.data(), pcm.samples.size(), nullptr,
                                    out.data(), out.size(), &done, nullptr, &q, nullptr);
    if (err) {
      r.error = std::string("resampling failed: ") + err;
      return r;
    }
    out.resize(done);
  }
  r.samples.reserve(out.size());
  for (float x : out) r.samples.push_back(Quantize(double(x) * gain));
  r.ok = true;
  return r;
}

std::vector<uint8_t> TrimSilence(const std::vector<uint8_t>& samples, int threshold, int margin) {
  auto loud = [&](uint8_t s) { return std::abs(int(s) - Silence) > threshold; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return {};
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();  // one past
  size_t from = size_t(first - samples.begin());
  size_t to = size_t(last - samples.begin());
  from = from > size_t(margin) ? from - margin : 0;
  to = std::min(samples.size(), to + margin);
  return std::vector<uint8_t>(samples.begin() + from, samples.begin() + to);
}

void FadeEdges(std::vector<uint8_t>& samples, int n) {
  size_t len = samples.size();
  size_t k = std::min(size_t(std::max(n, 0)), len / 2);
  for (size_t i = 0; i < k; ++i) {
    double w = double(i) / double(k);
    auto fade = [&](uint8_t& s) { s = uint8_t(std::lround(Silence + (s - Silence) * w)); };
    fade(samples[i]);
    fade(samples[len - 1 - i]);
  }
}

std::vector<uint8_t> WaveFileBytes(const std::vector<uint8_t>& samples) {
  uint8_t h[WaveHeaderSize];
  uint32_t n = uint32_t(samples.size());
  std::memcpy(h, "RIFF", 4);
  Set32(h + 4, 36 + n);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Set32(h + 16, 16);
  Set16(h + 20, 1);  // PCM
  Set16(h + 22, 1);  // mono
  Set32(h + 24, WaveRate);
  Set32(h + 28, WaveRate);  // bytes per second
  Set16(h + 32, 1);         // block align
  Set16(h + 34, 8);         // bits
  std::memcpy(h + 36, "data", 4);
  Set32(h + 40, n);
  std::vector<uint8_t> out(WaveHeaderSize + samples.size());
  std::memcpy(out.data(), h, WaveHeaderSize);
  if (!samples.empty()) std::memcpy(out.data() + WaveHeaderSize, samples.data(), samples.size());
  return out;
}

bool WriteWaveFile(const std::string& path, const std::vector<uint8_t>& samples, std::string& error) {
  std::vector<uint8_t> bytes = WaveFileBytes(samples);
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    error = "cannot write " + tmp;
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool DtmfFrequencies(char key, int& low, int& high) {
  static const char keys[4][5] = {"123A", "456B", "789C", "*0#D"};
  static const int rows[4] = {697, 770, 852, 941};
  static const int cols[4] = {1209, 1336, 1477, 1633};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (keys[r][c] == key) {
        low = rows[r];
        high = cols[c];
        return true;
      }
  return false;
}

std::vector<uint8_t> DtmfTone(int low, int high, int milliseconds) {
  int n = WaveRate * milliseconds / 1000;
  int edge = WaveRate * 5 / 1000;
  std::vector<uint8_t> out(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    double t = double(i) / WaveRate;
    double x = 0.42 * std::sin(2 * Pi * low * t) + 0.42 * std::sin(2 * Pi * high * t);
    int fromEdge = std::min(i, n - 1 - i);
    if (fromEdge < edge) x *= 0.5 - 0.5 * std::cos(Pi * fromEdge / edge);
    out[size_t(i)] = Quantize(x);
  }
  return out;
}

std::vector<uint8_t> SoftClick() {
  const int n = WaveRate * 6 / 1000;  // 6 ms
  std::vector<uint8_t> out(n);
  for (int i = 0; i < n; ++i) {
    double window = 0.5 - 0.5 * std::cos(2 * Pi * i / (n - 1));
    out[size_t(i)] = Quantize(0.35 * window * std::sin(2 * Pi * 2000.0 * i / WaveRate));
  }
  return out;
}

}  // namespace waves

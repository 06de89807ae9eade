// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave8.h"

#include "platform/text_bytes.h"
#include "platform/wave_image.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace waves {

namespace {

// Turns synthesizer output into the bytes of a wave file, and builds the tones. A recording is
// parsed to floats, resampled and scaled, then trimmed, faded and written, in that order: a fade
// before the trim would shape samples that are then cut away. From quantizing on, samples are
// unsigned bytes with silence at 128. The functions keep no state between calls.
uint8_t Quantize(double x) {
  long v = std::lround(x * 128.0) + 128;
  // 1.0 comes to 256 and is clamped to 255; -1.0 gives 0.
  return uint8_t(std::clamp(v, 0L, 255L));
}

constexpr double Pi = 3.14159265358979323846;

}  // namespace

// The parser's rules, with two of our own: a WAVE form, and mono.
TParseResult ParseWave(const std::vector<uint8_t>& bytes) {
  TParseResult r;
  plat::WaveImage w;
  if (!plat::ParseWaveImage(bytes.data(), bytes.size(), w)) {
    r.error = plat::WaveFaultText(w.fault);
    return r;
  }
  if (!w.waveForm) {
    r.error = plat::WaveFaultText(plat::WaveFault::NotRiff);
    return r;
  }
  if (w.format.channels != 1) {
    r.error = "unsupported format (want PCM mono, 8 or 16 bits)";
    return r;
  }
  r.pcm.rate = int(w.format.samplesPerSec);
  const uint8_t* d = w.data;
  if (w.format.bitsPerSample == 8) {
    r.pcm.samples.reserve(w.size);
    for (size_t i = 0; i < w.size; ++i) r.pcm.samples.push_back((d[i] - 128) / 128.0f);
  } else {
    r.pcm.samples.reserve(w.size / 2);
    // An odd last byte is dropped. The cast restores the sign: bytes 00 80 become -32768, then
    // -1.0.
    for (size_t i = 0; i + 1 < w.size; i += 2) r.pcm.samples.push_back(int16_t(plat::Le16(d + i)) / 32768.0f);
  }
  r.ok = true;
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
    // Room for the expected count plus 16: one second at 22050 Hz gives 11025 + 16 = 11041 slots.
    // soxr reports in done how many it filled, and the rest are cut off.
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
  // Gain comes after resampling, so a peak the filter pushes past full scale is clamped here
  // instead of wrapping.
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
  // The comparison keeps the unsigned subtraction from wrapping. With margin 44 and loud samples
  // from 100 to 500, from is 56 and to is 501 + 44 = 545.
  from = from > size_t(margin) ? from - margin : 0;
  to = std::min(samples.size(), to + margin);
  return std::vector<uint8_t>(samples.begin() + from, samples.begin() + to);
}

void FadeEdges(std::vector<uint8_t>& samples, int n) {
  size_t len = samples.size();
  // Half the length at most, so the two ramps never overlap and no sample is scaled twice.
  size_t k = std::min(size_t(std::max(n, 0)), len / 2);
  for (size_t i = 0; i < k; ++i) {
    // The outermost sample gets weight 0 and lands on 128. With k = 22, i = 11 gives 0.5, so 228
    // becomes 178.
    double w = double(i) / double(k);
    auto fade = [&](uint8_t& s) { s = uint8_t(std::lround(Silence + (s - Silence) * w)); };
    fade(samples[i]);
    fade(samples[len - 1 - i]);
  }
}

std::vector<uint8_t> WaveFileBytes(const std::vector<uint8_t>& samples) {
  uint8_t h[WaveHeaderSize];
  plat::WriteWaveHeader(h, plat::PcmWaveFormat(WaveRate, 8, 1), uint32_t(samples.size()));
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
  // fclose runs even after a short write, and its own result counts because buffered bytes may
  // fail only when flushed.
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
  // '5' sits at row 1, column 1: 770 and 1336 Hz. An unknown key leaves low and high untouched.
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
    // The two peaks add to 0.84 at most, about 108 steps from 128, so the sum never clips.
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
    // Dividing by n - 1 (65 for 66 samples) brings the window to zero at both the first and the
    // last sample.
    double window = 0.5 - 0.5 * std::cos(2 * Pi * i / (n - 1));
    out[size_t(i)] = Quantize(0.35 * window * std::sin(2 * Pi * 2000.0 * i / WaveRate));
  }
  return out;
}

}  // namespace waves

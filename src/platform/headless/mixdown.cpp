// Mixes what the headless backend recorded into one track on the virtual
// timeline.
#include "platform/headless/mixdown.h"

#include "platform/headless/headless.h"

#ifndef TECLORA_NO_SOXR
#include <soxr.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plat::headless {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int FrameBytes(const WaveFormat& f) { return f.channels * (f.bitsPerSample / 8); }

// Sample frame i of raw PCM as a mono value in -1..1.
float FrameValue(const uint8_t* data, const WaveFormat& f, size_t i) {
  const int fb = FrameBytes(f);
  const uint8_t* p = data + i * static_cast<size_t>(fb);
  float sum = 0;
  for (int c = 0; c < f.channels; ++c) {
    if (f.bitsPerSample == 8)
      sum += (static_cast<float>(p[c]) - 128.0f) / 128.0f;
    else
      sum += static_cast<float>(static_cast<int16_t>(Le16(p + 2 * c))) / 32768.0f;
  }
  return sum / static_cast<float>(f.channels);
}

size_t SampleAt(double ms) {
  return static_cast<size_t>(std::llround(std::max(0.0, ms) * AudioRate / 1000.0));
}

void AddInto(std::vector<int16_t>& out, size_t i, float v) {
  if (i >= out.size()) return;
  long s = out[i] + std::lround(v * 32767.0f);
  out[i] = static_cast<int16_t>(std::clamp(s, -32768L, 32767L));
}

}  // namespace

int EstimateToneHz(const WaveImage& w) {
  if (!w.data || w.size == 0) return 0;
  const size_t frames = w.size / static_cast<size_t>(FrameBytes(w.format));
  int sign = 0;
  size_t rises = 0;
  for (size_t i = 0; i < frames; ++i) {
    float v = FrameValue(w.data, w.format, i);
    int s = v > 0 ? 1 : (v < 0 ? -1 : 0);
    if (s == 0) continue;  // the middle level keeps the previous side
    if (s > 0 && sign < 0) ++rises;
    // A wave starting high counts its first half cycle as a rise.
    if (s > 0 && sign == 0) ++rises;
    sign = s;
  }
  return static_cast<int>(std::lround(static_cast<double>(rises) * w.format.samplesPerSec /
                                      static_cast<double>(frames)));
}

std::vector<int16_t> RenderAudio() {
  double endMs = static_cast<double>(Now());
  for (const ToneRecord& t : Tones()) endMs = std::max(endMs, t.playing ? endMs : t.stop);
  for (const WaveRecord& w : Waves()) endMs = std::max(endMs, w.end);
  std::vector<int16_t> out(SampleAt(endMs), 0);

  for (const ToneRecord& t : Tones()) {
    WaveImage img;
    if (!ParseWaveImage(t.image.data(), t.image.size(), img) || img.size == 0) continue;
    const size_t frames = img.size / static_cast<size_t>(FrameBytes(img.format));
    const size_t s0 = SampleAt(t.start), s1 = std::min(out.size(), SampleAt(t.playing ? endMs : t.stop));
    for (size_t i = s0; i < s1; ++i) {
      size_t src = static_cast<size_t>((static_cast<uint64_t>(i - s0) * img.format.samplesPerSec) /
                                       AudioRate) % frames;
      AddInto(out, i, FrameValue(img.data, img.format, src));
    }
  }

  for (const WaveRecord& w : Waves()) {
    const int fb = FrameBytes(w.format);
    if (fb <= 0 || w.format.samplesPerSec == 0) continue;
    const size_t frames = w.bytes.size() / static_cast<size_t>(fb);
    if (frames == 0) continue;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) mono[i] = FrameValue(w.bytes.data(), w.format, i);
    std::vector<float> res;
    if (w.format.samplesPerSec == static_cast<uint32_t>(AudioRate)) {
      res = std::move(mono);
    } else {
      const double ratio = static_cast<double>(AudioRate) / w.format.samplesPerSec;
      res.resize(static_cast<size_t>(std::ceil(frames * ratio)) + 16);
      size_t done = 0;
#ifdef TECLORA_NO_SOXR
      // No libsoxr for this system: linear interpolation.
      for (; done < res.size(); ++done) {
        const double at = done / ratio;
        const size_t i = static_cast<size_t>(at);
        if (i + 1 >= frames) break;
        const double f = at - i;
        res[done] = static_cast<float>(mono[i] * (1 - f) + mono[i + 1] * f);
      }
      res.resize(done);
#else
      soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
      soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
      soxr_error_t err = soxr_oneshot(w.format.samplesPerSec, AudioRate, 1, mono.data(), frames,
                                      nullptr, res.data(), res.size(), &done, &io, &q, nullptr);
      if (err) continue;
      res.resize(done);
#endif
    }
    const size_t s0 = SampleAt(w.start), s1 = std::min(out.size(), SampleAt(w.end));
    for (size_t i = s0; i < s1 && i - s0 < res.size(); ++i) AddInto(out, i, res[i - s0]);
  }
  return out;
}

bool WriteAudio(const std::string& path) {
  std::string error;
  return WriteAudio(path, error);
}

bool WriteAudio(const std::string& path, std::string& error) {
  std::vector<int16_t> samples = RenderAudio();
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  uint8_t h[44];
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](int at, uint16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(h, "RIFF", 4);
  put32(4, dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, AudioRate);
  put32(28, AudioRate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(40, dataBytes);
  std::string bytes(reinterpret_cast<const char*>(h), sizeof h);
  bytes.resize(sizeof h + dataBytes);
  for (size_t i = 0; i < samples.size(); ++i) {
    bytes[sizeof h + 2 * i] = static_cast<char>(samples[i] & 0xFF);
    bytes[sizeof h + 2 * i + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
  }
  return WriteFileSafely(path, bytes, error);
}

}  // namespace plat::headless

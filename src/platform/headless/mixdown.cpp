// SPDX-License-Identifier: GPL-3.0-or-later
// Mixes what the headless backend recorded into one track on the virtual
// timeline.
#include "platform/headless/mixdown.h"

#include "platform/headless/headless.h"
#include "platform/system.h"
#include "platform/text_bytes.h"
#include "platform/wave_image.h"

#ifndef TECLORA_NO_SOXR
#include <soxr.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>


namespace plat::headless {

namespace {

// Turns the recorded tones and wave blocks into one mono 16-bit track at AudioRate and writes it
// as a WAV file. MixTone and MixWave both add into the 32-bit sums of a Track, addressed by
// absolute sample number, and TakeSamples clamps a finished stretch and moves the track's base
// past it. The samples then go through a TrackFile, which is opened, written and closed in that
// order and carries its first error along until the close reports it.
int FrameBytes(const WaveFormat& f) { return f.channels * (f.bitsPerSample / 8); }

// Sample frame i of raw PCM as a mono value in -1..1.
float FrameValue(const uint8_t* data, const WaveFormat& f, size_t i) {
  const int fb = FrameBytes(f);
  const uint8_t* p = data + i * static_cast<size_t>(fb);
  float sum = 0;
  for (int c = 0; c < f.channels; ++c) {
    // 8-bit PCM is unsigned around 128, so byte 0 gives -1.0 and 255 about 0.99; 16-bit PCM is
    // signed and little-endian.
    if (f.bitsPerSample == 8)
      sum += (static_cast<float>(p[c]) - 128.0f) / 128.0f;
    else
      sum += static_cast<float>(static_cast<int16_t>(Le16(p + 2 * c))) / 32768.0f;
  }
  return sum / static_cast<float>(f.channels);
}

void AddInto(Track& t, size_t i, float v) {
  // Samples before base have already been taken out. Dropping them also keeps the unsigned
  // subtraction below from wrapping.
  if (i < t.base) return;
  const size_t at = i - t.base;
  if (at >= t.sums.size()) t.sums.resize(at + 1, 0);
  // Sums may pass the 16-bit range: two sounds at 30000 make 60000 here and become 32767 only in
  // TakeSamples.
  t.sums[at] += static_cast<int32_t>(std::lround(v * 32767.0f));
}

}  // namespace

size_t SampleAt(double ms) {
  // Negative times count as 0. Sounds that meet at the same time get the same index, so they
  // neither overlap nor leave a gap.
  return static_cast<size_t>(std::llround(std::max(0.0, ms) * AudioRate / 1000.0));
}

void MixTone(Track& track, const std::vector<uint8_t>& image, double startMs, double stopMs) {
  WaveImage img;
  if (!ParseWaveImage(image.data(), image.size(), img) || img.size == 0) return;
  const size_t frames = img.size / static_cast<size_t>(FrameBytes(img.format));
  if (frames == 0) return;
  const size_t s0 = SampleAt(startMs), s1 = SampleAt(stopMs);
  for (size_t i = s0; i < s1; ++i) {
    // Takes the source frame at or before this moment, without interpolation; the modulo loops the
    // image. At half of AudioRate, each frame is used twice. The product is 64-bit so that a long
    // tone can't overflow it.
    size_t src = static_cast<size_t>((static_cast<uint64_t>(i - s0) * img.format.samplesPerSec) / AudioRate) %
                 frames;
    AddInto(track, i, FrameValue(img.data, img.format, src));
  }
}

void MixWave(Track& track, const WaveFormat& format, const std::vector<uint8_t>& bytes, double startMs,
             double endMs) {
  const int fb = FrameBytes(format);
  // Both values are divisors further down.
  if (fb <= 0 || format.samplesPerSec == 0) return;
  const size_t frames = bytes.size() / static_cast<size_t>(fb);
  if (frames == 0) return;
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) mono[i] = FrameValue(bytes.data(), format, i);
  std::vector<float> res;
  if (format.samplesPerSec == static_cast<uint32_t>(AudioRate)) {
    res = std::move(mono);
  } else {
    const double ratio = static_cast<double>(AudioRate) / format.samplesPerSec;
    // Room for the longest result plus some slack, cut to the real count afterwards: 100 frames at
    // half of AudioRate give ratio 2 and 216 places.
    res.resize(static_cast<size_t>(std::ceil(frames * ratio)) + 16);
    size_t done = 0;
#ifdef TECLORA_NO_SOXR
    // No libsoxr for this system: linear interpolation.
    for (; done < res.size(); ++done) {
      // Position of this output sample in source frames. With ratio 2, sample 3 lies at 1.5,
      // halfway between frames 1 and 2.
      const double at = done / ratio;
      const size_t i = static_cast<size_t>(at);
      // The last frame has no successor to blend with, so the output stops there.
      if (i + 1 >= frames) break;
      const double f = at - i;
      res[done] = static_cast<float>(mono[i] * (1 - f) + mono[i + 1] * f);
    }
    res.resize(done);
#else
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = soxr_oneshot(format.samplesPerSec, AudioRate, 1, mono.data(), frames, nullptr,
                                    res.data(), res.size(), &done, &io, &q, nullptr);
    // A block that can't be resampled is left out of the mix.
    if (err) return;
    res.resize(done);
#endif
  }
  const size_t s0 = SampleAt(startMs), s1 = SampleAt(endMs);
  // Ends at endMs or when the block runs out, whichever comes first.
  for (size_t i = s0; i < s1 && i - s0 < res.size(); ++i) AddInto(track, i, res[i - s0]);
}

std::vector<int16_t> TakeSamples(Track& track, size_t end) {
  std::vector<int16_t> out;
  if (end <= track.base) return out;
  const size_t n = end - track.base;
  out.resize(n, 0);
  // Past the last mixed sample the output keeps its zeros, so the caller gets the full stretch
  // with silence at the end.
  const size_t have = std::min(n, track.sums.size());
  for (size_t i = 0; i < have; ++i) out[i] = static_cast<int16_t>(std::clamp(track.sums[i], -32768, 32767));
  // The erase and the new base belong together, as sums[0] must stay sample number base. Taking up
  // to 400 from 1000 sums at base 0 leaves 600 at base 400.
  track.sums.erase(track.sums.begin(), track.sums.begin() + static_cast<std::ptrdiff_t>(have));
  track.base = end;
  return out;
}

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
  // 50 rises in 800 frames at 8000 per second give 500 Hz.
  return static_cast<int>(std::lround(static_cast<double>(rises) * w.format.samplesPerSec /
                                      static_cast<double>(frames)));
}

std::vector<int16_t> RenderAudio() {
  double endMs = static_cast<double>(Now());
  // The end must be known before mixing, because a tone still playing is mixed up to it.
  for (const ToneRecord& t : Tones()) endMs = std::max(endMs, t.playing ? endMs : t.stop);
  for (const WaveRecord& w : Waves()) endMs = std::max(endMs, w.end);
  Track track;
  for (const ToneRecord& t : Tones()) MixTone(track, t.image, t.start, t.playing ? endMs : t.stop);
  for (const WaveRecord& w : Waves()) MixWave(track, w.format, w.bytes, w.start, w.end);
  return TakeSamples(track, SampleAt(endMs));
}

bool WriteAudio(const std::string& path) {
  std::string error;
  return WriteAudio(path, error);
}

bool WriteAudio(const std::string& path, std::string& error) {
  TrackFile out;
  if (!OpenTrackFile(out, path)) {
    error = out.error;
    return false;
  }
  // A failed write is kept in out.error and comes back from CloseTrackFile.
  WriteSamples(out, RenderAudio());
  return CloseTrackFile(out, error);
}

namespace {

void Header(uint8_t (&h)[44], uint64_t samples) {
  // The RIFF size field is 32 bits and counts 36 header bytes besides the data, hence the cap.
  const uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, 0xFFFFFFFFu - 36));
  WriteWaveHeader(h, PcmWaveFormat(AudioRate, 16, 1), dataBytes);
}

void Failed(TrackFile& out) {
  // Later failures don't replace the first.
  if (out.error.empty()) out.error = std::strerror(errno);
}

}  // namespace

bool OpenTrackFile(TrackFile& out, const std::string& path) {
  out = TrackFile{};
  out.path = path;
  out.temp = path + ".tmp-" + std::to_string(ProcessNumber());
  out.file = std::fopen(out.temp.c_str(), "wb");
  if (!out.file) {
    Failed(out);
    return false;
  }
  uint8_t h[44];
  // Holds the header's 44 bytes until CloseTrackFile knows the sample count.
  Header(h, 0);
  if (std::fwrite(h, 1, sizeof h, out.file) != sizeof h) Failed(out);
  return true;
}

void WriteSamples(TrackFile& out, const std::vector<int16_t>& samples) {
  if (!out.file || samples.empty()) return;
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // WAV wants the low byte first, whatever the machine's order: -2 becomes FE FF.
    bytes[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) Failed(out);
  out.samples += samples.size();
}

bool CloseTrackFile(TrackFile& out, std::string& error) {
  if (out.file) {
    uint8_t h[44];
    Header(h, out.samples);
    if (std::fseek(out.file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, out.file) != sizeof h) Failed(out);
    // Closing flushes what is still buffered, so a full disk may show only here; it must come
    // before the rename.
    if (std::fclose(out.file) != 0) Failed(out);
    out.file = nullptr;
    // The file system's rename replaces an older file on every system.
    std::error_code ec;
    // After a failure the file already at path stays untouched.
    if (out.error.empty()) std::filesystem::rename(out.temp, out.path, ec);
    if (ec) out.error = ec.message();
  }
  if (!out.error.empty() && !out.temp.empty()) std::remove(out.temp.c_str());
  error = out.error;
  return error.empty();
}

}  // namespace plat::headless

// SPDX-License-Identifier: GPL-3.0-or-later
// Sound helpers of the headless backend: estimating a tone's pitch, and the
// mixdown (RenderAudio in headless.h) in pieces, so that a long run can mix
// each sound once it is final and write the track out as it goes.
#pragma once

#include "platform/platform.h"
#include "platform/wave_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::headless {

// Cycles of the wave over its length: the number of rises through the
// middle level, per second. 0 when it never rises.
int EstimateToneHz(const WaveImage& w);

// The track's sample (at AudioRate) at a virtual time.
size_t SampleAt(double ms);

// A stretch of the track from sample `base` on, as sums: sounds may be
// added in any order and are clamped to 16 bits only when taken out.
struct Track {
  size_t base = 0;
  std::vector<int32_t> sums;
};
// The tone's image looped from startMs to stopMs.
void MixTone(Track& track, const std::vector<uint8_t>& image, double startMs, double stopMs);
// A wave block resampled to AudioRate, from startMs, cut at endMs.
void MixWave(Track& track, const WaveFormat& format, const std::vector<uint8_t>& bytes, double startMs,
             double endMs);
// Samples base..end of the track, clamped; they leave the track.
std::vector<int16_t> TakeSamples(Track& track, size_t end);

// The mono 16-bit WAV file of a track, written as it goes into a temporary
// file beside it that replaces the file only when closed complete.
struct TrackFile {
  std::string path, temp;
  std::FILE* file = nullptr;
  uint64_t samples = 0;
  std::string error;  // the first failure
};
bool OpenTrackFile(TrackFile& out, const std::string& path);
void WriteSamples(TrackFile& out, const std::vector<int16_t>& samples);
// Sets the sizes in the header and puts the file in place; false with
// error when anything failed (the temporary file is then removed).
bool CloseTrackFile(TrackFile& out, std::string& error);

}  // namespace plat::headless

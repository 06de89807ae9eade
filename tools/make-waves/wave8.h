// SPDX-License-Identifier: GPL-3.0-or-later
// Sample work for the recorded waves: reading a synthesizer's PCM output,
// turning it into the 11025 Hz 8-bit mono form the program plays, trimming
// silence, and the few sounds we build from sines and noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace waves {

constexpr int WaveRate = 11025;
constexpr int WaveHeaderSize = 44;
constexpr uint8_t Silence = 128;

// Mono PCM as floats in [-1, 1].
struct TPcm {
  int rate = 0;
  std::vector<float> samples;
};

struct TParseResult {
  bool ok = false;
  std::string error;
  TPcm pcm;
};

// Reads a RIFF/WAVE image holding 8- or 16-bit PCM, mono. Chunk sizes that
// run past the end (a stream written before its length was known) are cut
// to what is there.
TParseResult ParseWave(const std::vector<uint8_t>& bytes);

struct TConvertResult {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> samples;  // 8-bit unsigned at WaveRate
};

// Resamples to WaveRate, applies gain and quantizes to unsigned 8 bits.
TConvertResult ToWave8(const TPcm& pcm, float gain);

// Cuts leading and trailing samples whose |s - 128| is at most threshold,
// keeping margin samples of what was cut on each side. All-quiet input
// gives an empty result.
std::vector<uint8_t> TrimSilence(const std::vector<uint8_t>& samples, int threshold, int margin);

// Ramps the first and last n samples from silence and back, so a wave
// never starts or stops on a step.
void FadeEdges(std::vector<uint8_t>& samples, int n);

// A complete file: the 44-byte header (RIFF, fmt 16, data) and the samples.
std::vector<uint8_t> WaveFileBytes(const std::vector<uint8_t>& samples);

// Writes through a temporary file and a rename, so an interrupted build
// never leaves half a wave behind. False with a reason on failure.
bool WriteWaveFile(const std::string& path, const std::vector<uint8_t>& samples, std::string& error);

// The row and column frequencies of a dial-tone key ('0'..'9', '*', '#',
// 'A'..'D'); false for any other key.
bool DtmfFrequencies(char key, int& low, int& high);

// The two sines of a key, summed, with short raised-cosine edges.
std::vector<uint8_t> DtmfTone(int low, int high, int milliseconds);

// A short, quiet tick: a few cycles of a 2 kHz tone under a Hann window.
std::vector<uint8_t> SoftClick();

}  // namespace waves

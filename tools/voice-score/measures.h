// SPDX-License-Identifier: GPL-3.0-or-later
// What a listener hears in one rendering of a sentence, measured the same
// way for our voice and for espeak-ng: pitch movement, rhythm, joins, level.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// 11025 Hz mono, full scale 1.0.
struct TMeasure {
  double seconds = 0;       // the sounding part, first to last sound
  int syllables = 0;        // of the text
  int stretches = 0;        // voiced stretches of 60 ms or more
  int falling = 0;          // of them, falling by 2 semitones or more
  bool endsFalling = false; // the last stretch ends 1 semitone or more below the utterance median
  int boundaries = 0;       // word boundaries of the text
  int silences = 0;         // silences of 30 ms or more inside the sounding part
  int hardCuts = 0;         // sound stopping dead into digital silence
  int cutUnits = 0;         // units the synthesizer shortened that run straight into silence
  std::vector<double> joinSpectral, joinLevel;  // at each join between two sounding sides, dB
  std::vector<size_t> joinAt;                   // where those joins are
  std::vector<size_t> cutAt;                    // where the dead cuts are
  double peak = 0;          // largest magnitude
  size_t samples = 0, loud = 0, clipped = 0;  // above 0.8 of full scale; at full scale
};

// The syllables of a Windows-1252 text: runs of vowel letters, a run of two
// strong vowels counting twice.
int CountSyllables(const std::string& text);
int CountWords(const std::string& text);

// Measures x; joins are sample positions between two pieces (units, or the
// reference voice's phonemes).
TMeasure Measure(const std::vector<float>& x, const std::string& text, const std::vector<size_t>& joins);

// |X[k]|² for k = 0..n/2 of a real frame of n samples.
std::vector<double> PowerSpectrum(const std::vector<double>& frame);

// Pitch of each 10 ms frame in Hz, 0 where unvoiced.
std::vector<double> PitchTrack(const std::vector<float>& x);

struct TMeasureSum {
  double seconds = 0;
  long syllables = 0, stretches = 0, falling = 0, statements = 0, endsFalling = 0, boundaries = 0,
       silences = 0, hardCuts = 0, cutUnits = 0;
  std::vector<double> joinSpectral, joinLevel;
  double peak = 0;
  size_t samples = 0, loud = 0, clipped = 0;
  bool reference = false;  // a voice without units
  void Add(const TMeasure& m);
  double Rate() const { return seconds > 0 ? syllables / seconds : 0; }
  double FallingShare() const { return stretches ? 100.0 * falling / stretches : 0; }
  double SilencesPerBoundary() const { return boundaries ? double(silences) / boundaries : 0; }
  double PeakDb() const;
  double LoudShare() const { return samples ? 100.0 * loud / samples : 0; }
  static double Median(std::vector<double> v);
  static double Max(const std::vector<double>& v);
};

// SPDX-License-Identifier: GPL-3.0-or-later
// voice-score: how close the built-in voice comes to the voice it was cut
// from. Each word and sentence is spoken by our diphone voice (in process,
// with the settings of one speed level) and by espeak-ng pt-br at its
// default rate; both are turned into cepstral frames and aligned by DTW.
// Beside the distance it counts what hurts comprehension in our rendering:
// silent holes inside a word, clicks (isolated sample jumps), level jumps
// between the units a word is made of, and the duration ratio.
//
// Over a file of sentences (--sentences, split once by a hash of each line
// into a tuning and a check part, --part) it measures both voices in one
// run as a listener hears them: syllables per second, voiced stretches
// that fall, silences per word boundary, spectral change and level step
// across joins (our units; espeak-ng's own phonemes), sound cut dead into
// silence, peak and clipping. --table prints these for every speed level.
//
// voice-score [--level N] [--corpus FILE]... [--wordlist FILE --sample N]
//             [--sentences FILE [--part tune|check|all]] [--table]
//             [--worst K] [--wav DIR] [--tsv FILE]
//
// Lower distance is better; 0 would be espeak-ng itself.
#include "corpus.h"
#include "measures.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"
#include "wave/wave.h"

#include "espeak_start.h"
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Speaks texts with two voices, brings both to mono floats at one sample rate, and scores the
// first against the second by cepstral distance and by counted defects. UseLevel must come first:
// it sets up the voice and loads the unit levels that later checks look up. SayOurs and SayEspeak
// return the sound but leave its details (units, joins, spans, phoneme starts) in globals that the
// next call of the same function replaces, so callers read them before speaking again. Score uses
// them for single words and corpus sentences, MeasureOurs and MeasureEspeak for the sentence file,
// and main sorts and prints the results.
constexpr int Rate = 11025;
// At 11025 Hz a frame lasts 23.2 ms and a hop just under 10 ms (9.98), which is the time step of
// Holes. Neighbouring frames share 146 samples.
constexpr int FrameLen = 256, Hop = 110, Bands = 24, Ceps = 12;

// The defaults hold for options not given; part is "check", so the tuning part is measured only on
// request.
struct TOptions {
  int level = 3, sample = 300, worst = 15;
  std::vector<std::string> corpus;
  std::string wordlist, wavDir, tsv, sentences, part = "check";
  bool table = false;
};

// ------------------------------------------------------------ texts

bool Letter(unsigned char c) { return std::isalpha(c) || c >= 192; }

// Texts are cp1252, one byte a letter, so the size compared with shortest is a count of letters.
// With the default of 2, "a casa e o mar" gives just "casa" and "mar"; callers that need the
// one-letter words too pass 1.
std::vector<std::string> Words(const std::string& text, size_t shortest = 2) {
  std::vector<std::string> out;
  std::string w;
  // The added blank ends the last word; without it a text that stops on a letter would lose that
  // word.
  for (unsigned char c : text + " ") {
    if (Letter(c)) w += static_cast<char>(c);
    else {
      if (w.size() >= shortest) out.push_back(w);
      w.clear();
    }
  }
  return out;
}

// A text that reads as a Portuguese sentence: several words, no code.
bool Sentence(const std::string& t) {
  // One-letter words do not count here: "a casa e o mar" has only two that do and is refused.
  if (Words(t).size() < 3) return false;
  // The test below 32 also refuses tabs and line breaks inside a text.
  for (unsigned char c : t)
    if (std::strchr("%{}<>=\\_#[]()|*", c) || (c < 32)) return false;
  return true;
}

// Only letters and blanks: what the speech core gives one word group.
std::string Plain(const std::string& t) {
  // One-letter words are kept, since they are spoken. Punctuation is lost, so texts that differ
  // only in it come out equal and merge in main's set.
  std::string s;
  for (const auto& w : Words(t, 1)) s += (s.empty() ? "" : " ") + w;
  return s;
}

// ------------------------------------------------------------ our voice

std::vector<float> Ours;
// In speaking order; a leading "!" marks a unit reported as Noise or Lost, which Score counts as
// missing.
std::vector<std::string> OurUnits;
std::vector<float> OurRaw;     // as the synthesizer wrote it, before period cutting and the fast rate
// OurJoinNames is filled in the same step, so one index serves both.
std::vector<size_t> OurJoins;  // in OurRaw: where one found unit ends and the next begins
std::vector<std::string> OurJoinNames;  // the two units of each join
// SayOurs does not clear this: MeasureOurs adds to it text by text and main sorts it at the end.
std::vector<std::pair<double, std::string>> WorstJoins;  // level step, units, over a run
// Ends are positions in OurRaw, in the order the units were reported. Only found units that wrote
// at least one sample are in it.
std::vector<std::pair<size_t, std::string>> OurSpans;    // end and name of every unit written
// Same keys as the ends in OurSpans; CutUnits compares these lengths with those in the database to
// see which units were shortened.
std::map<size_t, size_t> UnitLength;  // samples written of the unit ending at each point
std::map<std::string, int> DeadCutUnits;                  // units that stopped dead, over a run

// Unsigned 8-bit sound rests at 128: byte 128 becomes 0, byte 0 becomes -1, and byte 255 becomes
// 0.992, just short of 1.
std::vector<float> ToFloat(const std::vector<uint8_t>& b) {
  std::vector<float> f(b.size());
  for (size_t i = 0; i < b.size(); ++i) f[i] = (static_cast<int>(b[i]) - 128) / 128.0f;
  return f;
}

std::vector<float> Resample(const std::vector<float>& in, double from, double to) {
  if (in.empty() || from == to) return in;
  // 64 samples of room beyond the computed length, so that rounding cannot cut the tail; the size
  // is then set to what soxr really wrote. 1000 samples from 22050 to 11025 Hz get room for 564.
  std::vector<float> out(static_cast<size_t>(in.size() * to / from) + 64);
  size_t done = 0;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_oneshot(from, to, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &q, nullptr);
  out.resize(done);
  return out;
}

// As the listener hears it at this level: period cutting and the fast
// rate are applied on the way to the device, so they are applied here.
std::vector<float> SayOurs(const std::string& text) {
  // "raw" keeps the samples as the synthesizer hands them over, the space in which unit positions
  // are given; "all" gets what is left after period cutting.
  std::vector<uint8_t> all, raw;
  OurUnits.clear();
  OurJoins.clear();
  OurJoinNames.clear();
  OurSpans.clear();
  UnitLength.clear();
  size_t lastEnd = static_cast<size_t>(-1);
  std::string lastName;
  diphone::State.DiphoneSampleSink = [&](const uint8_t* p, size_t n) {
    raw.insert(raw.end(), p, p + n);
    // Integer arithmetic: the fast rate is 16537 here, while the resampling at the end uses
    // 16537.5.
    uint32_t rate = wave::State.FastRateOn ? Rate * 3 / 2 : Rate;
    // Period cutting works on one block at a time, and the last block of a call may be shorter.
    // CompressSpeech changes the block in place and returns how many samples remain, so only the
    // first m are kept.
    for (size_t at = 0; at < n; at += WaveBlockSize) {
      std::vector<uint8_t> block(p + at, p + std::min(n, at + WaveBlockSize));
      int m = wave::State.PeriodCutOn ? CompressSpeech(block.data(), static_cast<int>(block.size()), 8, rate)
                          : static_cast<int>(block.size());
      all.insert(all.end(), block.begin(), block.begin() + m);
    }
  };
  // Positions in a report index the raw sound. Found units that wrote nothing are left out of
  // joins and spans, but still count as spoken units below.
  diphone::State.DiphoneUnitReport = [&](const TUnitReport& r) {
    if (r.outcome == TUnitOutcome::Found && r.to > r.from) {
      // A join needs the new unit to start exactly where the last found one ended, so a gap
      // between two units makes none. lastEnd starts at the largest size_t, so the first unit has
      // no join. The comma keeps both pushes under the condition and the two lists in step.
      if (r.from == lastEnd) OurJoins.push_back(r.from), OurJoinNames.push_back(lastName + "|" + r.name);
      lastEnd = r.to;
      lastName = r.name;
      OurSpans.push_back({r.to, r.name});
      UnitLength[r.to] = r.to - r.from;
    }
    if (r.outcome == TUnitOutcome::Found) OurUnits.push_back(r.name);
    if (r.outcome == TUnitOutcome::Noise || r.outcome == TUnitOutcome::Lost) OurUnits.push_back("!" + r.name);
  };
  DiphoneSpeak(TranslateText(text));
  // Both callbacks hold references to locals of this call, so they must be gone before it returns.
  diphone::State.DiphoneSampleSink = nullptr;
  diphone::State.DiphoneUnitReport = nullptr;
  OurRaw = ToFloat(raw);

  std::vector<float> f = ToFloat(all);
  // At the fast rate a second of sound is 16537.5 samples. Resampling them to 11025 keeps the
  // real, shorter duration, so both voices can be compared at one rate.
  return wave::State.FastRateOn ? Resample(f, Rate * 1.5, Rate) : f;
}

// ------------------------------------------------------------ espeak-ng

std::vector<short>* Collect = nullptr;
// The -1 keeps a pause in its place in the list, so that MeasureEspeak does not take the phonemes
// on both sides of it for neighbours.
std::vector<int> RefPhonemes;  // start sample of each phoneme, at espeak-ng's rate; -1 for a pause
// Replaced by the rate StartEspeak gets from the engine; SayEspeak and MeasureEspeak convert from
// it.
int EspeakRate = 22050;

// Sound arrives in several pieces, which are appended in order. Without a Collect buffer, sound
// and events are ignored. Returning 0 tells espeak-ng to go on.
int Callback(short* wav, int n, espeak_EVENT* e) {
  if (Collect && wav && n > 0) Collect->insert(Collect->end(), wav, wav + n);
  for (; Collect && e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME) continue;
    bool pause = e->id.string[0] == '_' || e->id.string[0] == 0;
    RefPhonemes.push_back(pause ? -1 : e->sample);
  }
  return 0;
}

bool StartEspeak() {
  EspeakRate = StartPortugueseEspeak(Callback);
  return EspeakRate > 0;
}

// Collect points to a local vector, so it is set just for this call and cleared before the vector
// goes away.
std::vector<float> SayEspeak(const std::string& text) {
  std::vector<short> s;
  Collect = &s;
  RefPhonemes.clear();
  // The text is cp1252, but the synthesis call below announces UTF-8; the size passed there
  // includes the closing zero.
  std::string utf8 = cp1252::ToUtf8(text);
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  // Waits until the speech has been delivered; only then may Collect be cleared and the samples
  // read.
  espeak_Synchronize();
  Collect = nullptr;
  std::vector<float> f(s.size());
  for (size_t i = 0; i < s.size(); ++i) f[i] = s[i] / 32768.0f;
  return Resample(f, EspeakRate, Rate);
}

// ------------------------------------------------------------ analysis

// The sounding part: from the first to the last sample above a small level.
std::vector<float> Trim(const std::vector<float>& x) {
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  // 3 % of the peak, but at least two 8-bit steps (0.0156). A peak of 0.8 gives 0.024; a peak of
  // 0.3 would give 0.009 and is raised to 0.0156. Sound that stays below the floor is trimmed to
  // nothing, which Analyse and Dtw accept.
  float t = std::max(peak * 0.03f, 2.0f / 128);
  size_t a = 0, b = x.size();
  while (a < b && std::fabs(x[a]) < t) ++a;
  while (b > a && std::fabs(x[b - 1]) < t) --b;
  return std::vector<float>(x.begin() + static_cast<long>(a), x.begin() + static_cast<long>(b));
}


// Both vectors have one entry per frame: Dtw reads the cepstra, Holes the levels.
struct TFrames {
  std::vector<std::array<float, Ceps>> mfcc;
  std::vector<float> db;  // frame level
};

TFrames Analyse(const std::vector<float>& x) {
  // Built on the first call and kept, since it depends on constants alone.
  static std::vector<std::vector<float>> bank;
  if (bank.empty()) {
    auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
    auto hz = [](double m) { return 700 * (std::pow(10, m / 2595) - 1); };
    double lo = mel(100), hi = mel(5000);
    std::vector<double> edge(Bands + 2);
    // Edges are evenly spaced in mel, so bands widen with frequency. Band b rises from edge b to
    // its peak at edge b+1 and falls to zero at edge b+2, overlapping its neighbours; that is why
    // 24 bands need 26 edges.
    for (int i = 0; i < Bands + 2; ++i) edge[i] = hz(lo + (hi - lo) * i / (Bands + 1));
    bank.assign(Bands, std::vector<float>(FrameLen / 2 + 1, 0));
    for (int b = 0; b < Bands; ++b)
      for (int k = 0; k <= FrameLen / 2; ++k) {
        // Centre frequency of bin k: bins are 43.07 Hz apart, so bin 10 lies at about 431 Hz.
        double f = k * static_cast<double>(Rate) / FrameLen;
        double w = f < edge[b] || f > edge[b + 2] ? 0
                   : f <= edge[b + 1]            ? (f - edge[b]) / (edge[b + 1] - edge[b])
                                                 : (edge[b + 2] - f) / (edge[b + 2] - edge[b + 1]);
        bank[b][k] = static_cast<float>(w);
      }
  }
  TFrames out;
  // A tail shorter than a frame is dropped, except that a short, non-empty signal still gives one
  // frame padded with zeros. 1000 samples give 7 frames (starts 0 to 660), 100 samples give 1, and
  // none give none.
  for (size_t at = 0; at + FrameLen <= x.size() || (at == 0 && !x.empty()); at += Hop) {
    std::vector<double> a(FrameLen);
    double energy = 0;
    for (int i = 0; i < FrameLen; ++i) {
      float v = at + i < x.size() ? x[at + i] : 0.0f;
      // Hamming window, against leakage from the cut frame ends. The energy is summed before
      // windowing, so the frame level is that of the sound itself.
      float w = 0.54f - 0.46f * std::cos(2 * static_cast<float>(M_PI) * i / (FrameLen - 1));
      a[i] = v * w;
      energy += v * v;
    }
    const std::vector<double> power = PowerSpectrum(a);
    std::array<float, Bands> logmel{};
    for (int b = 0; b < Bands; ++b) {
      // The small start value keeps the logarithm finite for a band without energy.
      double e = 1e-7;
      for (int k = 0; k <= FrameLen / 2; ++k) e += bank[b][k] * power[k];
      logmel[b] = static_cast<float>(std::log(e));
    }
    std::array<float, Ceps> c{};
    // Starts at 1: the coefficient left out is the sum over the bands, which is plain loudness.
    for (int n = 1; n <= Ceps; ++n) {
      double s = 0;
      for (int b = 0; b < Bands; ++b) s += logmel[b] * std::cos(M_PI * n * (b + 0.5) / Bands);
      c[n - 1] = static_cast<float>(s);
    }
    out.mfcc.push_back(c);
    // Mean power in dB relative to full scale; the added constant puts digital silence at -100 dB
    // instead of minus infinity.
    out.db.push_back(static_cast<float>(10 * std::log10(energy / FrameLen + 1e-10)));
  }
  // Cepstral mean removed: 8-bit against 16-bit and gain are not the point.
  if (!out.mfcc.empty()) {
    std::array<float, Ceps> mean{};
    for (const auto& c : out.mfcc)
      for (int i = 0; i < Ceps; ++i) mean[i] += c[i] / out.mfcc.size();
    for (auto& c : out.mfcc)
      for (int i = 0; i < Ceps; ++i) c[i] -= mean[i];
  }
  return out;
}

// Mean frame distance along the best alignment.
double Dtw(const TFrames& a, const TFrames& b) {
  size_t n = a.mfcc.size(), m = b.mfcc.size();
  // An empty side cannot be aligned; the large value puts such a text at the top of the worst
  // list.
  if (n == 0 || m == 0) return 99;
  auto d = [&](size_t i, size_t j) {
    double s = 0;
    for (int k = 0; k < Ceps; ++k) s += (a.mfcc[i][k] - b.mfcc[j][k]) * (a.mfcc[i][k] - b.mfcc[j][k]);
    return std::sqrt(s);
  };
  const double inf = 1e30;
  std::vector<double> prev(m + 1, inf), cur(m + 1, inf);
  // Number of steps on the best path to each cell, carried along with its cost so that the total
  // can be made a mean.
  std::vector<int> plen(m + 1, 0), clen(m + 1, 0);
  // The single free starting cell. Later rows have infinity in column 0, so a path must begin with
  // the first frames of both sounds; reading prev[m] makes it end with both last frames.
  prev[0] = 0;
  for (size_t i = 1; i <= n; ++i) {
    cur.assign(m + 1, inf);
    for (size_t j = 1; j <= m; ++j) {
      double c = d(i - 1, j - 1);
      // Three ways to arrive: both sounds advance, only a, or only b. On equal cost the diagonal
      // stays, since the others must be strictly lower.
      double best = prev[j - 1];
      int len = plen[j - 1];
      if (prev[j] < best) best = prev[j], len = plen[j];
      if (cur[j - 1] < best) best = cur[j - 1], len = clen[j - 1];
      cur[j] = best + c;
      clen[j] = len + 1;
    }
    std::swap(prev, cur);
    std::swap(plen, clen);
  }
  // Divided by the path length, so that long texts do not score worse for their length alone.
  // After the last swap, the finished row is in prev.
  return prev[m] / plen[m];
}

// Runs of quiet frames longer than 60 ms between sounding frames.
int Holes(const TFrames& f, double& longestMs) {
  longestMs = 0;
  if (f.db.empty()) return 0;
  float peak = *std::max_element(f.db.begin(), f.db.end());
  int holes = 0, run = 0;
  bool sounded = false;
  for (float v : f.db) {
    // Quiet is relative to the loudest frame of the same sound, so overall gain does not matter.
    // Runs count only after the first sounding frame, and a run still open at the end is not
    // counted.
    bool quiet = v < peak - 40;
    if (quiet && sounded) ++run;
    if (!quiet) {
      // Six hops are 59.9 ms and pass; seven are 69.8 ms and count as a hole. The longest run is
      // tracked whatever its length.
      if (run * Hop * 1000.0 / Rate > 60) ++holes;
      longestMs = std::max(longestMs, run * Hop * 1000.0 / Rate);
      run = 0;
      sounded = true;
    }
  }
  return holes;
}

// Isolated sample jumps: a step much larger than the steps around it.
int Clicks(const std::vector<float>& x) {
  int clicks = 0;
  // The margin of 9 keeps the steps from 8 before to 8 after the jump inside the signal.
  for (size_t i = 9; i + 9 < x.size(); ++i) {
    float d = std::fabs(x[i] - x[i - 1]);
    if (d < 0.12f) continue;
    // The mean of the 17 steps around here less two: the jump itself (k = 0) and the one after it
    // (k = 1), which is just as large when a single sample sticks out. That leaves 15.
    float around = 0;
    for (int k = -8; k <= 8; ++k)
      if (k != 0 && k != 1) around += std::fabs(x[i + k] - x[i + k - 1]);
    around /= 15;
    // With surrounding steps of 0.04 a jump of 0.2 counts, as it exceeds 0.16; with 0.06 it does
    // not. The skip keeps one disturbance from being counted again at the next samples.
    if (d > 4 * around) ++clicks, i += 8;
  }
  return clicks;
}

// ------------------------------------------------------------ database

struct TUnitEdge {
  float startDb = -99, endDb = -99;
  int samples = 0;
};
// Filled anew by UseLevel for the database in use. Lookups turn the unit name to upper case first.
std::map<std::string, TUnitEdge> Edges;

float EdgeDb(const uint8_t* p, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) e += (p[i] - 128.0) * (p[i] - 128.0);
  // 16384 is 128 squared, so full scale is 0 dB. An empty range gives -100 dB, as silence does,
  // with no division by zero.
  return static_cast<float>(10 * std::log10(e / std::max<size_t>(n, 1) / 16384.0 + 1e-10));
}

// Levels of the first and last 15 ms of every unit, from the files the
// voice plays.
void LoadEdges(const std::string& dir, const std::string& base) {
  std::string ind = ReadWholeFile(plat::MapPath(dir + base + ".IND"));
  std::string dif = ReadWholeFile(plat::MapPath(dir + base + ".DIF"));
  const auto* d = reinterpret_cast<const uint8_t*>(dif.data());
  // Index records are 15 bytes: name length, up to 8 bytes of name, a 16-bit sample count at 9 and
  // a 32-bit offset into the .DIF file at 11. An incomplete last record is ignored.
  for (size_t i = 0; i + 15 <= ind.size(); i += 15) {
    const auto* e = reinterpret_cast<const uint8_t*>(ind.data() + i);
    std::string name(reinterpret_cast<const char*>(e + 1), std::min<int>(e[0], 8));
    size_t len = plat::Le16(e + 9);
    size_t off = plat::Le32(e + 11);
    // Entries that reach past the end of the sound file are left out, and later lookups skip units
    // they do not find.
    if (off + len > dif.size()) continue;
    // 165 samples are 15 ms; a shorter unit is measured whole for both its edges.
    size_t w = std::min<size_t>(len, 165);
    Edges[name] = {EdgeDb(d + off, w), EdgeDb(d + off + len - w, w), static_cast<int>(len)};
  }
}

// The largest level step between consecutive units of one word.
double LevelJump(const std::vector<std::string>& units, std::string& where) {
  // Compares stored levels from the database, not the rendered sound. "where" changes only when a
  // larger step is found, so it stays as it was when the result is 0.
  double worst = 0;
  for (size_t i = 1; i < units.size(); ++i) {
    auto a = Edges.find(plat::Upper(units[i - 1])), b = Edges.find(plat::Upper(units[i]));
    if (a == Edges.end() || b == Edges.end()) continue;
    // Only joins through voiced sound, where a step is heard as one.
    const std::string& x = units[i - 1];
    const std::string& y = units[i];
    bool voicedEnd = std::strchr("AEIOUaeiouwyCL", x.back()) != nullptr;
    // The first unit is judged by the last character of its name, the next one by the second
    // character of its own; a one-character name never counts as a voiced start.
    bool voicedStart = y.size() > 1 && std::strchr("AEIOUaeiouwylmnr", y[1]) != nullptr;
    if (!voicedEnd || !voicedStart) continue;
    double j = std::fabs(a->second.endDb - b->second.startDb);
    if (j > worst) worst = j, where = units[i - 1] + "|" + units[i];
  }
  return worst;
}

// ------------------------------------------------------------ scoring

struct TScore {
  // Plain names are our voice and those with "ref" espeak-ng; ratio is our duration divided by the
  // reference's, so below 1 we are faster. jump is in dB, at the unit pair in jumpAt.
  std::string text;
  double dist = 0, ratio = 0, jump = 0, oursSec = 0, refSec = 0;
  int holes = 0, refHoles = 0, clicks = 0, refClicks = 0, missing = 0;
  std::vector<std::string> units;
  std::string jumpAt;
};

// 8-bit mono behind a 44-byte header. Scaling by 127 around 128 maps -1..1 to 1..255, and anything
// beyond is clamped.
void WriteWav(const std::string& path, const std::vector<float>& x) {
  std::vector<uint8_t> w(44 + x.size());
  FillWaveHeader(w.data(), static_cast<uint32_t>(x.size()), Rate, 8, 1);
  for (size_t i = 0; i < x.size(); ++i)
    w[44 + i] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(std::lround(x[i] * 127)), 0, 255));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), w.size());
}

TScore Score(const std::string& text, const TOptions& o) {
  TScore s;
  s.text = text;
  // Trimming both sides keeps silence before and after the speech out of the distance, the
  // durations and the ratio.
  std::vector<float> ours = Trim(SayOurs(text)), ref = Trim(SayEspeak(text));
  // espeak quantised as our database is (gain and 8 bits), so that the
  // format's noise floor is not counted against the voice.
  for (float& v : ref) v = std::round(std::clamp(v * 1.8f, -1.0f, 1.0f) * 127) / 128;
  // Taken from the global that SayOurs has just filled; the next rendering overwrites it.
  s.units = OurUnits;
  for (const auto& u : s.units) s.missing += u[0] == '!';
  TFrames fo = Analyse(ours), fr = Analyse(ref);
  s.dist = Dtw(fo, fr);
  s.oursSec = ours.size() / static_cast<double>(Rate);
  s.refSec = ref.size() / static_cast<double>(Rate);
  s.ratio = s.refSec > 0 ? s.oursSec / s.refSec : 0;
  double longest = 0;
  s.holes = Holes(fo, longest);
  s.refHoles = Holes(fr, longest);
  s.clicks = Clicks(ours);
  s.refClicks = Clicks(ref);
  s.jump = LevelJump(s.units, s.jumpAt);
  // Bytes of the UTF-8 text that are not letters or digits become "_", so "pão" is written as
  // "p__o". Names are cut to 40 characters, so texts alike up to there share a file and the last
  // one stays.
  if (!o.wavDir.empty()) {
    std::string name;
    for (unsigned char c : cp1252::ToUtf8(text)) name += std::isalnum(c) ? static_cast<char>(c) : '_';
    name = name.substr(0, 40);
    WriteWav(o.wavDir + "/" + name + ".ours.wav", ours);
    WriteWav(o.wavDir + "/" + name + ".ref.wav", ref);
  }
  return s;
}

// Sums over one group of texts; Print turns distance, ratio and level step into means and leaves
// the counts as totals.
struct TSummary {
  double dist = 0, ratio = 0, jump = 0;
  int n = 0, holes = 0, clicks = 0, missing = 0, refHoles = 0, refClicks = 0;
  void Add(const TScore& s) {
    ++n;
    dist += s.dist, ratio += s.ratio, jump += s.jump;
    // Extra holes are floored at 0 for each text, so that one where espeak-ng has more does not
    // hide ours in another: 1 against 3 and then 2 against 0 add up to 2, not 0.
    holes += std::max(0, s.holes - s.refHoles), clicks += s.clicks, missing += s.missing;
    refHoles += s.refHoles, refClicks += s.refClicks;
  }
  void Print(const char* what) const {
    if (n == 0) return;
    std::printf("%-10s n=%-4d distance %.3f  duration ratio %.2f  extra holes %d  clicks %d (espeak %d)"
                "  unit level step %.1f dB  missing units %d\n",
                what, n, dist / n, ratio / n, holes, clicks, refClicks, jump / n, missing);
  }
};

bool Args(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A missing value reads as an empty string, so a closing "--level" becomes level 0 and is
    // refused below.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--level") o.level = std::atoi(next().c_str());
    else if (a == "--corpus") o.corpus.push_back(next());
    else if (a == "--wordlist") o.wordlist = next();
    else if (a == "--sample") o.sample = std::atoi(next().c_str());
    else if (a == "--worst") o.worst = std::atoi(next().c_str());
    else if (a == "--wav") o.wavDir = next();
    else if (a == "--tsv") o.tsv = next();
    else if (a == "--table") o.table = true;
    else if (a == "--sentences") o.sentences = next();
    else if (a == "--part") o.part = next();
    else return false;
  }
  bool part = o.part == "tune" || o.part == "check" || o.part == "all";
  // There must be something to speak: a corpus or a sentence file. A word list alone is not
  // enough, and the table needs the sentence file.
  return o.level >= 1 && o.level <= 5 && part && (!o.corpus.empty() || !o.sentences.empty()) &&
         (!o.table || !o.sentences.empty());
}

// The level number is part of the key, as in DIFONES3; a missing key gives an empty string.
std::string Setting(const std::string& key, int level) {
  return plat::GetProfileString("SINTETIZADOR", key + std::to_string(level), "", "KORAVI.INI");
}

// Units the synthesizer shortened (unstressed cuts, shortening factors)
// whose end runs straight into 30 ms of silence or the end of speech.
int CutUnits() {
  // Works on what the last SayOurs left behind, in raw positions, so it must run before the next
  // text is spoken.
  int n = 0;
  for (const auto& [end, name] : OurSpans) {
    auto e = Edges.find(plat::Upper(name));
    // Skips names that start with "_", units not in the index, and those written at their full
    // stored length or longer.
    if (name[0] == '_' || e == Edges.end() || UnitLength[end] >= static_cast<size_t>(e->second.samples)) continue;
    // One 8-bit step is 1/128, so below 1/256 only the exact rest value counts as silence. The run
    // must reach 331 samples (30 ms) or the end of the sound.
    size_t quiet = end;
    while (quiet < OurRaw.size() && std::fabs(OurRaw[quiet]) < 1.0f / 256) ++quiet;
    if (quiet - end >= 331 || quiet == OurRaw.size()) ++n;
  }
  return n;
}

// The speed level's settings, as the speech core applies them.
int UseLevel(int level) {
  // The old voice is closed before its settings change and opened again after they are all in
  // place. The result is 0 on success; otherwise Edges still holds the previous level's units and
  // the callers give up.
  DiphoneClose();
  diphone::State.DiphoneBaseName = Setting("DIFONES", level).substr(0, 8);
  diphone::State.DiphoneCut = std::atoi(Setting("CORTEFON", level).c_str());
  diphone::State.DiphoneMinimum = std::atoi(Setting("SOBRAFON", level).c_str());
  diphone::State.WordGap = std::atoi(Setting("INTERPAL", level).c_str());
  // A missing or empty setting means no; any other text means yes unless it starts with N or n.
  auto yes = [](const std::string& v) { return !v.empty() && v[0] != 'N' && v[0] != 'n'; };
  wave::State.PeriodCutOn = yes(Setting("CORTAFALA", level));
  wave::State.FastRateOn = yes(Setting("RAPIDINHO", level));
  int r = DiphoneOpen();
  if (r == 0) {
    Edges.clear();
    LoadEdges(diphone::State.DiphoneDir, diphone::State.DiphoneBaseName);
  }
  return r;
}

// One hash of each line splits the sentence file once: a third to check on,
// never tuned against, the rest to tune on.
std::vector<std::string> SentencesOf(const std::string& file, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& t : CorpusTexts(file)) {
    if (Words(t, 1).empty()) continue;
    // FNV-1a over the bytes of the line alone, so adding or moving other lines never shifts a
    // sentence to the other part, though editing it may.
    uint32_t h = 2166136261u;
    for (unsigned char c : t) h = (h ^ c) * 16777619u;
    bool check = h % 3 == 0;
    // With "check" the lines whose hash divides by 3 stay, with "tune" the others: a hash of 9
    // goes to check, 10 to tune. Any part other than these and "all" was refused by Args.
    if (part == "all" || (part == "check") == check) out.push_back(t);
  }
  return out;
}

TMeasureSum MeasureOurs(const std::vector<std::string>& texts) {
  TMeasureSum sum;
  for (const auto& t : texts) {
    std::vector<float> played = SayOurs(t);
    // Measured twice: the played sound gives what the listener hears, while the joins are
    // positions in the raw sound and must be measured there. The join figures are then copied into
    // the first result.
    TMeasure m = Measure(played, t, {});
    TMeasure joins = Measure(OurRaw, t, OurJoins);
    m.cutUnits = CutUnits();
    m.joinSpectral = joins.joinSpectral;
    m.joinLevel = joins.joinLevel;
    // The cuts counted are those the listener hears; the units are found
    // where the synthesizer wrote them (the fast rate plays them faster).
    double scale = played.empty() ? 1.0 : double(OurRaw.size()) / double(played.size());
    for (size_t heard : m.cutAt) {
      size_t at = static_cast<size_t>(std::llround(heard * scale)), near = static_cast<size_t>(40 * scale);
      std::string name = "?";
      for (size_t k = 0; k < OurSpans.size(); ++k) {
        size_t start = k ? OurSpans[k - 1].first : 0;
        // A unit that ends within the tolerance gives its name and replaces an earlier "inside"
        // match; of several such ends, the last wins. Otherwise the unit around the cut is named,
        // and "?" stays if there is none.
        if (OurSpans[k].first <= at + near && OurSpans[k].first + near >= at) name = OurSpans[k].second;
        else if (name == "?" && start < at && at < OurSpans[k].first) name = "inside " + OurSpans[k].second;
      }
      ++DeadCutUnits[name];
      // With VS_DEBUG set, prints the cut and the units that end within 3000 raw samples (272 ms)
      // of it.
      if (std::getenv("VS_DEBUG")) {
        std::fprintf(stderr, "cut at %zu in %s:", at, cp1252::ToUtf8(t).c_str());
        for (const auto& [end, n] : OurSpans)
          if (end + 3000 > at && end < at + 3000) std::fprintf(stderr, " %s..%zu", n.c_str(), end);
        std::fprintf(stderr, "\n");
      }
    }
    for (size_t k = 0; k < joins.joinAt.size(); ++k) {
      // joinAt holds positions, so the place in OurJoins is looked up to find the two names; a
      // position not found there gives an index past the end and is skipped.
      size_t i = std::find(OurJoins.begin(), OurJoins.end(), joins.joinAt[k]) - OurJoins.begin();
      if (i < OurJoinNames.size()) WorstJoins.push_back({joins.joinLevel[k], OurJoinNames[i]});
    }
    sum.Add(m);
  }
  return sum;
}

TMeasureSum MeasureEspeak(const std::vector<std::string>& texts) {
  TMeasureSum sum;
  // Makes PrintTable show "-" for the units cut short, which are counted for our voice only.
  sum.reference = true;
  for (const auto& t : texts) {
    std::vector<float> x = SayEspeak(t);
    std::vector<size_t> joins;
    // A join is the start of a phoneme whose predecessor is not a pause. Its position is converted
    // to our rate: 4410 at 22050 Hz becomes 2205.
    for (size_t k = 1; k < RefPhonemes.size(); ++k)
      if (RefPhonemes[k] > 0 && RefPhonemes[k - 1] >= 0)
        joins.push_back(static_cast<size_t>(std::llround(RefPhonemes[k] * double(Rate) / EspeakRate)));
    sum.Add(Measure(x, t, joins));
  }
  return sum;
}

std::string Cell(const char* fmt, double v) {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// Writes a Markdown table. heads and cols must run in the same order and have the same length,
// since they are matched only by position.
void PrintTable(const std::vector<std::string>& heads, const std::vector<TMeasureSum>& cols) {
  std::printf("| measure |");
  for (const auto& h : heads) std::printf(" %s |", h.c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < heads.size(); ++i) std::printf("---|");
  std::printf("\n");
  // Takes the function that formats a cell, so that a measure is one call and the columns cannot
  // get out of step.
  auto row = [&](const char* what, auto cell) {
    std::printf("| %s |", what);
    for (const auto& c : cols) std::printf(" %s |", cell(c).c_str());
    std::printf("\n");
  };
  row("rate, syllables/s", [](const TMeasureSum& m) { return Cell("%.2f", m.Rate()); });
  row("voiced stretches falling >= 2 semitones", [](const TMeasureSum& m) {
    return Cell("%.0f %%", m.FallingShare()) + " of " + std::to_string(m.stretches);
  });
  row("statements ending falling", [](const TMeasureSum& m) {
    return std::to_string(m.endsFalling) + " of " + std::to_string(m.statements);
  });
  row("silences >= 30 ms per word boundary", [](const TMeasureSum& m) { return Cell("%.2f", m.SilencesPerBoundary()); });
  row("spectral change across a join, median (+-8 ms)", [](const TMeasureSum& m) {
    return Cell("%.1f dB", TMeasureSum::Median(m.joinSpectral)) + " of " + std::to_string(m.joinSpectral.size());
  });
  row("level step across a join, median; largest", [](const TMeasureSum& m) {
    return Cell("%.1f dB", TMeasureSum::Median(m.joinLevel)) + Cell("; %.0f dB", TMeasureSum::Max(m.joinLevel));
  });
  row("units cut short straight into silence", [](const TMeasureSum& m) {
    return m.reference ? std::string("-") : std::to_string(m.cutUnits);
  });
  row("sound stopping dead into silence", [](const TMeasureSum& m) { return std::to_string(m.hardCuts); });
  row("peak level", [](const TMeasureSum& m) { return Cell("%.1f dBFS", m.PeakDb()); });
  row("samples above 0.8 of full scale; at full scale", [](const TMeasureSum& m) {
    return Cell("%.4f %%", m.LoudShare()) + "; " + std::to_string(m.clipped);
  });
}

}  // namespace

// Exit status is 2 for wrong arguments and 1 when a voice does not start or the chosen part has no
// sentences.
int main(int argc, char** argv) {
  TOptions o;
  if (!Args(argc, argv, o)) {
    std::cerr << "usage: voice-score [--level N] [--corpus FILE]... [--wordlist FILE --sample N] [--worst K]\n"
                 "                   [--sentences FILE [--part tune|check|all]] [--table] [--wav DIR] [--tsv FILE]\n";
    return 2;
  }
  if (!StartEspeak()) {
    std::cerr << "voice-score: espeak-ng pt-br does not start\n";
    return 1;
  }
  std::vector<std::string> sentenceFile;
  if (!o.sentences.empty()) {
    sentenceFile = SentencesOf(o.sentences, o.part);
    if (sentenceFile.empty()) {
      std::cerr << "voice-score: no sentences in " << o.sentences << "\n";
      return 1;
    }
  }
  // Table mode is a run of its own: it returns before the corpus, word list and TSV options are
  // used. espeak-ng is measured once, as the level does not change it.
  if (o.table) {
    std::vector<std::string> heads;
    std::vector<TMeasureSum> cols;
    for (int level = 1; level <= 5; ++level) {
      if (int r = UseLevel(level); r != 0) {
        std::cerr << "voice-score: the diphone voice of level " << level << " does not open (" << r << ")\n";
        return 1;
      }
      heads.push_back("level " + std::to_string(level));
      cols.push_back(MeasureOurs(sentenceFile));
    }
    heads.push_back("espeak-ng");
    cols.push_back(MeasureEspeak(sentenceFile));
    std::printf("%zu sentences (%s part of %s)\n\n", sentenceFile.size(), o.part.c_str(), o.sentences.c_str());
    PrintTable(heads, cols);
    DiphoneClose();
    return 0;
  }
  if (int r = UseLevel(o.level); r != 0) {
    std::cerr << "voice-score: the diphone voice does not open (" << r << ")\n";
    return 1;
  }

  // Sets, so a text that occurs several times is spoken and scored once, and the order does not
  // depend on that of the files.
  std::set<std::string> wordSet, sentenceSet;
  for (const auto& f : o.corpus)
    for (const auto& t : CorpusTexts(f)) {
      for (const auto& w : Words(t)) wordSet.insert(w);
      if (Sentence(t)) sentenceSet.insert(Plain(t));
    }
  std::vector<std::string> listWords;
  if (!o.wordlist.empty()) {
    std::vector<std::string> all;
    // Keeps lines that are exactly one word of two letters or more, with nothing around it.
    for (const auto& t : CorpusTexts(o.wordlist))
      if (Words(t).size() == 1 && Words(t)[0] == t) all.push_back(t);
    // The fixed seed draws the same sample from the same list on every run with the same standard
    // library, so that results can be compared.
    std::mt19937 pick(1252);
    std::shuffle(all.begin(), all.end(), pick);
    // Cut after the shuffle, so the sample comes from the whole list. A negative --sample turns
    // into a huge size and keeps everything.
    all.resize(std::min<size_t>(all.size(), static_cast<size_t>(o.sample)));
    listWords = all;
  }

  std::vector<TScore> words, list, sentences;
  TSummary sw, sl, ss;
  for (const auto& w : wordSet) sw.Add(words.emplace_back(Score(w, o)));
  for (const auto& w : listWords) sl.Add(list.emplace_back(Score(w, o)));
  double ourSec = 0, refSec = 0;
  int sentenceWords = 0;
  for (const auto& t : sentenceSet) {
    ss.Add(sentences.emplace_back(Score(t, o)));
    ourSec += sentences.back().oursSec, refSec += sentences.back().refSec;
    // Counts one-letter words as well, since they take time to speak; the rate below is these
    // words over the trimmed durations.
    sentenceWords += static_cast<int>(Words(t, 1).size());
  }

  const diphone::TState& voice = diphone::State;
  std::printf("level %d: %s cut %d minimum %d gap %d%s%s\n", o.level, voice.DiphoneBaseName.c_str(), voice.DiphoneCut,
              voice.DiphoneMinimum, voice.WordGap, wave::State.PeriodCutOn ? " period-cut" : "",
              wave::State.FastRateOn ? " fast" : "");
  sw.Print("words");
  sl.Print("word list");
  ss.Print("sentences");
  if (ourSec > 0 && refSec > 0)
    std::printf("rate: %.0f words/min (espeak-ng default %.0f) over %d words of %zu sentences\n",
                sentenceWords * 60 / ourSec, sentenceWords * 60 / refSec, sentenceWords, sentences.size());

  // Sentences stay out of the rankings below; a word found in both the corpus and the list appears
  // twice.
  std::vector<TScore> all = words;
  all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end(), [](const TScore& a, const TScore& b) { return a.dist > b.dist; });
  std::printf("worst words (distance, duration ratio, holes ours/espeak, clicks, units):\n");
  for (int i = 0; i < o.worst && i < static_cast<int>(all.size()); ++i) {
    const TScore& s = all[i];
    std::string u;
    for (const auto& x : s.units) u += " " + x;
    std::printf("  %-18s %.3f %.2f %d/%d %d %s\n", cp1252::ToUtf8(s.text).c_str(), s.dist, s.ratio, s.holes,
                s.refHoles, s.clicks, cp1252::ToUtf8(u).c_str());
  }
  // Units blamed by the words they are in.
  std::map<std::string, std::pair<double, int>> blame;
  // The set makes a unit count once per word, however often the word uses it.
  for (const auto& s : all)
    for (const auto& u : std::set<std::string>(s.units.begin(), s.units.end())) {
      blame[u].first += s.dist;
      ++blame[u].second;
    }
  // Units found in fewer than three words are left out, as one bad word would decide their mean.
  // Word distances of 2, 4 and 6 give a unit 4.00 over 3 words.
  std::vector<std::pair<double, std::string>> units;
  for (const auto& [u, v] : blame)
    if (v.second >= 3) units.push_back({v.first / v.second, u});
  // Sorting through reverse iterators puts the largest mean first.
  std::sort(units.rbegin(), units.rend());
  std::printf("worst units (mean distance of the words using them, words):\n ");
  for (int i = 0; i < o.worst && i < static_cast<int>(units.size()); ++i)
    std::printf(" %s %.2f/%d", cp1252::ToUtf8(units[i].second).c_str(), units[i].first, blame[units[i].second].second);
  std::printf("\n");
  // Sorted again by level step, so the printing loop can stop at the first word without one.
  std::sort(all.begin(), all.end(), [](const TScore& a, const TScore& b) { return a.jump > b.jump; });
  std::printf("largest level steps between units:\n ");
  for (int i = 0; i < o.worst && i < static_cast<int>(all.size()) && all[i].jump > 0; ++i)
    std::printf(" %s %.0fdB(%s)", cp1252::ToUtf8(all[i].text).c_str(), all[i].jump,
                cp1252::ToUtf8(all[i].jumpAt).c_str());
  std::printf("\n");
  if (!sentenceFile.empty()) {
    std::printf("\n%zu sentences (%s part of %s)\n\n", sentenceFile.size(), o.part.c_str(), o.sentences.c_str());
    // Must come before the lists below, because MeasureOurs is what fills WorstJoins and
    // DeadCutUnits.
    PrintTable({"level " + std::to_string(o.level), "espeak-ng"}, {MeasureOurs(sentenceFile), MeasureEspeak(sentenceFile)});
    std::sort(WorstJoins.rbegin(), WorstJoins.rend());
    std::printf("\nunits that stopped dead:");
    for (const auto& [n, c] : DeadCutUnits) std::printf(" %s %d", cp1252::ToUtf8(n).c_str(), c);
    std::printf("\nlargest level steps across joins:");
    for (size_t i = 0; i < WorstJoins.size() && i < static_cast<size_t>(o.worst) * 2; ++i)
      std::printf(" %s %.0fdB", cp1252::ToUtf8(WorstJoins[i].second).c_str(), WorstJoins[i].first);
    std::printf("\n");
  }
  if (!o.tsv.empty()) {
    std::ofstream t(o.tsv);
    t << "text\tdistance\tratio\tholes\tespeak_holes\tclicks\tlevel_step\tunits\n";
    // Holds every scored text, sentences included. Holes are the plain counts of both voices here,
    // not the excess that the summary adds up.
    for (const auto* set : {&words, &list, &sentences})
      for (const auto& s : *set) {
        std::string u;
        for (const auto& x : s.units) u += (u.empty() ? "" : " ") + x;
        t << cp1252::ToUtf8(s.text) << "\t" << s.dist << "\t" << s.ratio << "\t" << s.holes << "\t" << s.refHoles
          << "\t" << s.clicks << "\t" << s.jump << "\t" << cp1252::ToUtf8(u) << "\n";
      }
  }
  DiphoneClose();
  return 0;
}

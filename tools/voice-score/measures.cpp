// SPDX-License-Identifier: GPL-3.0-or-later
#include "measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include <fftw3.h>

namespace {

// One plan per frame length, on buffers of its own (planning costs far more
// than a transform), all given back at exit.
struct TPlan {
  // Holds n reals going in and n/2 + 1 bins coming out; the plan is tied to these two addresses,
  // so neither buffer may be replaced while the plan is kept.
  double* in;
  fftw_complex* out;
  fftw_plan plan;
};
// Sole owner of the plans and buffers. Each plan goes before the buffers it points at, and
// fftw_cleanup comes last because it invalidates any plan still alive.
struct TPlans {
  std::map<size_t, TPlan> bySize;
  ~TPlans() {
    for (auto& [n, p] : bySize) {
      fftw_destroy_plan(p.plan);
      fftw_free(p.in);
      fftw_free(p.out);
    }
    fftw_cleanup();
  }
};

}  // namespace

// Calls share the static plan table and its buffers, so two of them must not run at the same time.
// The result is not scaled by n.
std::vector<double> PowerSpectrum(const std::vector<double>& frame) {
  static TPlans plans;
  const size_t n = frame.size();
  if (n == 0) return {};
  auto it = plans.bySize.find(n);
  if (it == plans.bySize.end()) {
    TPlan p{fftw_alloc_real(n), fftw_alloc_complex(n / 2 + 1), nullptr};
    p.plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), p.in, p.out, FFTW_ESTIMATE);
    it = plans.bySize.emplace(n, p).first;
  }
  const TPlan& p = it->second;
  // The frame is copied in after planning because planning may write to the buffers, and because
  // the plan runs only on its own memory.
  std::copy(frame.begin(), frame.end(), p.in);
  fftw_execute(p.plan);
  std::vector<double> power(n / 2 + 1);
  for (size_t k = 0; k < power.size(); ++k) power[k] = p.out[k][0] * p.out[k][0] + p.out[k][1] * p.out[k][1];
  return power;
}

namespace {

constexpr int Rate = 11025;
constexpr int Frame = 110;  // 10 ms

// Windows-1252 codes: the gaps in the ranges leave out ç, ñ and the multiplication and division
// signs, among others.
bool VowelLetter(unsigned char c) {
  return std::strchr("aeiouAEIOU", c) || (c >= 0xC0 && c <= 0xC6) || (c >= 0xC8 && c <= 0xCF) ||
         (c >= 0xD2 && c <= 0xD6) || (c >= 0xD9 && c <= 0xDC) || (c >= 0xE0 && c <= 0xE6) ||
         (c >= 0xE8 && c <= 0xEF) || (c >= 0xF2 && c <= 0xF6) || (c >= 0xF9 && c <= 0xFC);
}
bool Strong(unsigned char c) {
  return std::strchr("aeoAEO", c) || (c >= 0xC0 && c <= 0xC6) || (c >= 0xE0 && c <= 0xE6) ||
         c == 0xE9 || c == 0xEA || c == 0xF3 || c == 0xF4 || c == 0xF5 || c == 0xC9 || c == 0xD3;
}
bool Letter(unsigned char c) { return std::isalpha(c) || c >= 192; }

// The small term keeps the logarithm finite: zero power gives -120 dB.
double Db(double power) { return 10 * std::log10(power + 1e-12); }

// Mean square, with no root taken, which is why Db multiplies by 10 and not 20. The range is cut
// at the end of x, and an empty one gives 0.
double Rms2(const std::vector<float>& x, size_t from, size_t n) {
  double e = 0;
  size_t to = std::min(x.size(), from + n);
  for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
  return to > from ? e / double(to - from) : 0;
}

constexpr int Side = 88;  // 8 ms each side of a join
constexpr int Bands = 16;

// Band levels in dB of the 8 ms from `from`, on a mel scale 100..5000 Hz.
std::array<double, Bands> BandDb(const std::vector<float>& x, size_t from) {
  // The 88 samples are padded with zeros to 256, which puts the bins about 43 Hz apart.
  std::vector<double> a(256, 0.0);
  for (int i = 0; i < Side; ++i) {
    // A Hann window fades both ends, so that cutting out the piece does not itself spread energy
    // over the bands.
    double w = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / Side);
    a[i] = from + i < x.size() ? x[from + i] * w : 0.0;
  }
  const std::vector<double> power = PowerSpectrum(a);
  auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
  auto hz = [](double m) { return 700 * (std::pow(10, m / 2595) - 1); };
  std::array<double, Bands> out{};
  double lo = mel(100), hi = mel(5000);
  for (int b = 0; b < Bands; ++b) {
    // Edges are evenly spaced in mel and turned back to Hz. The first band runs from 100 to about
    // 204 Hz and takes bins 3 and 4 (129 and 172 Hz).
    double f0 = hz(lo + (hi - lo) * b / Bands), f1 = hz(lo + (hi - lo) * (b + 1) / Bands);
    double e = 0;
    for (int k = 0; k <= 128; ++k) {
      double f = k * double(Rate) / 256;
      if (f >= f0 && f < f1) e += power[k];
    }
    // The floor keeps nearly empty bands from producing huge differences between the two sides of
    // a join.
    out[b] = std::max(Db(e), -60.0);
  }
  return out;
}

// Whether the 8 ms from `from` repeat at a voice's period: only joins
// through voiced sound are heard as a step in one sound.
bool Voiced(const std::vector<float>& x, size_t from) {
  // Lags 27 to 157, that is, pitches from about 408 down to 70 Hz.
  constexpr int MinLag = Rate / 400, MaxLag = Rate / 70;
  if (from + Side + MaxLag > x.size()) return false;
  double e0 = 0;
  for (int i = 0; i < Side; ++i) e0 += double(x[from + i]) * x[from + i];
  for (int lag = MinLag; lag <= MaxLag; ++lag) {
    double c = 0, e1 = 0;
    for (int i = 0; i < Side; ++i) {
      c += double(x[from + i]) * x[from + i + lag];
      e1 += double(x[from + i + lag]) * x[from + i + lag];
    }
    // Correlation normalised by the energy of both windows, so loudness does not matter; pure
    // silence gives 0 and counts as unvoiced.
    if (c / std::sqrt(e0 * e1 + 1e-12) > 0.6) return true;
  }
  return false;
}

}  // namespace

// Each run of vowels counts one, plus one for every neighbouring strong pair inside it: "noite"
// gives 2 (oi, e), "poeta" gives 3 (o-e, a).
int CountSyllables(const std::string& text) {
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!VowelLetter(c)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && VowelLetter(static_cast<unsigned char>(text[j]))) ++j;
    ++n;
    for (size_t k = i + 1; k < j; ++k)
      if (Strong(static_cast<unsigned char>(text[k - 1])) && Strong(static_cast<unsigned char>(text[k]))) ++n;
    i = j;
  }
  return n;
}

int CountWords(const std::string& text) {
  int n = 0;
  bool in = false;
  for (unsigned char c : text) {
    bool l = Letter(c);
    if (l && !in) ++n;
    in = l;
  }
  return n;
}

// Normalised autocorrelation over 331 samples (30 ms), moved on by 110. A frame needs 488 samples
// ahead of it, so the track stops short of the signal's end and is empty for a shorter signal.
std::vector<double> PitchTrack(const std::vector<float>& x) {
  constexpr int Win = 331, MinLag = Rate / 400, MaxLag = Rate / 70;
  std::vector<double> f0;
  double loud = 0;
  for (size_t at = 0; at + Frame <= x.size(); at += Frame) loud = std::max(loud, Rms2(x, at, Frame));
  for (size_t at = 0; at + Win + MaxLag <= x.size(); at += Frame) {
    if (Rms2(x, at, Win) < loud * 1e-3) {  // 30 dB below the loudest frame
      f0.push_back(0);
      continue;
    }
    std::vector<double> r(MaxLag + 1, 0);
    double e0 = 0;
    for (int i = 0; i < Win; ++i) e0 += double(x[at + i]) * x[at + i];
    double best = 0;
    for (int lag = MinLag; lag <= MaxLag; ++lag) {
      double c = 0, e1 = 0;
      for (int i = 0; i < Win; ++i) {
        c += double(x[at + i]) * x[at + i + lag];
        e1 += double(x[at + i + lag]) * x[at + i + lag];
      }
      r[lag] = c / std::sqrt(e0 * e1 + 1e-12);
      best = std::max(best, r[lag]);
    }
    if (best < 0.6) {
      f0.push_back(0);
      continue;
    }
    // The shortest lag close to the best: a period, not a multiple of it.
    int pick = MinLag;
    // With a period of 60 samples, lag 120 correlates about as well; taking the first peak within
    // 90 % of the best gives 184 Hz and not 92. The bounds keep pick - 1 and pick + 1 inside r.
    for (int lag = MinLag + 1; lag < MaxLag; ++lag)
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
        pick = lag;
        break;
      }
    // A parabola through the three points places the peak between whole lags: 0.8, 0.9, 0.85
    // around lag 100 give 100.17.
    double a = r[pick - 1], b = r[pick], c = r[pick + 1], d = a - 2 * b + c;
    double lag = pick + (d != 0 ? 0.5 * (a - c) / d : 0);
    f0.push_back(Rate / lag);
  }
  return f0;
}

// All levels are judged relative to the loud level of the same signal, so renderings of different
// volume compare. cutUnits is not set here. A signal shorter than one frame returns with only the
// text counts and sample statistics filled.
TMeasure Measure(const std::vector<float>& x, const std::string& text, const std::vector<size_t>& joins) {
  TMeasure m;
  m.syllables = CountSyllables(text);
  m.boundaries = std::max(0, CountWords(text) - 1);
  m.samples = x.size();
  for (float v : x) {
    double a = std::fabs(v);
    m.peak = std::max(m.peak, a);
    if (a > 0.8) ++m.loud;
    if (a >= 0.99) ++m.clipped;
  }
  // The sounding part and the level of loud speech.
  std::vector<double> frames;
  for (size_t at = 0; at + Frame <= x.size(); at += Frame) frames.push_back(Db(Rms2(x, at, Frame)));
  if (frames.empty()) return m;
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  // The 95th percentile, not the maximum, so a few loud clicks do not set the reference. It is
  // itself one of the frames, so the trimming below leaves at least one.
  double loud = sorted[sorted.size() * 95 / 100];
  size_t first = 0, last = frames.size();
  while (first < last && frames[first] < loud - 35) ++first;
  while (last > first && frames[last - 1] < loud - 35) --last;
  m.seconds = double(last - first) * Frame / Rate;
  // Silences of 3 frames or more inside the sounding part.
  int run = 0;
  for (size_t i = first; i < last; ++i) {
    if (frames[i] < loud - 35) ++run;
    else {
      // Counted when sound resumes; the last frame kept is a sounding one, so no silence is left
      // open.
      if (run >= 3) ++m.silences;
      run = 0;
    }
  }
  // Sound stopping dead: 30 ms of digital silence right after a sample that
  // is still within 10 dB of loud speech (a natural end decays first).
  double loudAmp = std::sqrt(std::pow(10, loud / 10));
  auto deadEnd = [&](size_t end) {
    float last = 0;
    // The largest of the last 6 samples, since a single one may lie near a zero crossing even in
    // loud sound.
    for (size_t k = end >= 6 ? end - 6 : 0; k < end; ++k) last = std::max(last, std::fabs(x[k]));
    return last > 0.3 * loudAmp;
  };
  for (size_t i = 33; i + 331 <= x.size(); ++i) {
    if (std::fabs(x[i]) >= 1.0f / 256) continue;
    size_t j = i;
    while (j < x.size() && j < i + 331 && std::fabs(x[j]) < 1.0f / 256) ++j;
    if (j - i < 331) {
      i = j;
      continue;
    }
    // The quiet stretch is then skipped to its end, so that one silence gives at most one cut.
    if (deadEnd(i)) ++m.hardCuts, m.cutAt.push_back(i);
    while (j < x.size() && std::fabs(x[j]) < 1.0f / 256) ++j;
    i = j;
  }
  // Speech ending with the signal stops dead too: the device falls silent.
  if (x.size() >= 33 && deadEnd(x.size())) ++m.hardCuts, m.cutAt.push_back(x.size());
  // Joins between two sounding sides.
  for (size_t j : joins) {
    if (j < Side || j + Side > x.size()) continue;
    double a = Db(Rms2(x, j - Side, Side)), b = Db(Rms2(x, j, Side));
    if (a < loud - 30 || b < loud - 30 || !Voiced(x, j - Side) || !Voiced(x, j)) continue;
    auto sa = BandDb(x, j - Side), sb = BandDb(x, j);
    double s = 0;
    for (int k = 0; k < Bands; ++k) s += (sa[k] - sb[k]) * (sa[k] - sb[k]);
    // Root mean square over the bands: a difference of 8 dB in just one of the 16 gives 2 dB.
    // joinSpectral, joinLevel and joinAt grow together and share indexes.
    m.joinSpectral.push_back(std::sqrt(s / Bands));
    m.joinLevel.push_back(std::fabs(a - b));
    m.joinAt.push_back(j);
  }
  // Voiced stretches.
  std::vector<double> f0 = PitchTrack(x);
  std::vector<double> all;
  std::vector<std::vector<double>> stretches;
  std::vector<double> cur;
  auto close = [&] {
    // Six frames are the least that give a head and a tail of three without overlap. Shorter
    // stretches are dropped here, but their frames stay in `all`.
    if (cur.size() >= 6) stretches.push_back(cur);
    cur.clear();
  };
  for (double f : f0) {
    if (f <= 0) {
      close();
      continue;
    }
    // Semitones above 100 Hz (200 Hz is 12); only differences are used, so the reference cancels
    // out.
    double st = 12 * std::log2(f / 100);
    // A jump of over 3 semitones between frames, such as 120 to 145 Hz, starts a new stretch.
    if (!cur.empty() && std::fabs(st - cur.back()) > 3) close();
    cur.push_back(st);
    all.push_back(st);
  }
  close();
  auto median3 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (const auto& s : stretches) {
    ++m.stretches;
    std::vector<double> head(s.begin(), s.begin() + 3), tail(s.end() - 3, s.end());
    // Medians of three frames keep one stray pitch value from deciding the direction.
    if (median3(head) - median3(tail) >= 2) ++m.falling;
  }
  if (!stretches.empty() && !all.empty()) {
    const auto& s = stretches.back();
    m.endsFalling = median3(std::vector<double>(s.end() - 3, s.end())) <= median3(all) - 1;
  }
  return m;
}

// Counts one statement per call. Join values are pooled, so their median is over joins, not
// sentences; the positions are not kept.
void TMeasureSum::Add(const TMeasure& m) {
  seconds += m.seconds;
  syllables += m.syllables, stretches += m.stretches, falling += m.falling, ++statements;
  endsFalling += m.endsFalling, boundaries += m.boundaries, silences += m.silences, hardCuts += m.hardCuts;
  cutUnits += m.cutUnits;
  joinSpectral.insert(joinSpectral.end(), m.joinSpectral.begin(), m.joinSpectral.end());
  joinLevel.insert(joinLevel.end(), m.joinLevel.begin(), m.joinLevel.end());
  peak = std::max(peak, m.peak);
  samples += m.samples, loud += m.loud, clipped += m.clipped;
}

double TMeasureSum::PeakDb() const { return 20 * std::log10(peak + 1e-9); }

// Takes a copy because it sorts. An even count gives the upper middle value: 1, 2, 3, 4 gives 3.
double TMeasureSum::Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TMeasureSum::Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

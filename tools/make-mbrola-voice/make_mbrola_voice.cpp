// SPDX-License-Identifier: GPL-3.0-or-later
// make-mbrola-voice: builds our synthesizer's voice database from espeak-ng's
// Brazilian Portuguese voice, and the diphone list the engine reads.
//
// Every pair of the engine's phonemes is spoken by espeak-ng inside a short
// carrier word at one steady pitch. The phoneme events give each phoneme's
// extent (a stop's closure, which espeak counts in the sound before it, is
// found by its silence and given back to the stop); the diphone is cut from
// the centre of its first phoneme to the centre of its second, with a
// margin on each side for the synthesizer's cross-fades, resampled to
// 16000 Hz, and given pitch marks at the peaks of its fundamental.
//
// make-mbrola-voice --out FILE --dfn FILE [--pro FILE] [--nrl FILE] [--jobs N] [--dump PAIR]
#include "espeak_start.h"
#include <soxr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mbrola/voice_db.h"

namespace {

constexpr int OutRate = 16000;
constexpr int EspeakPitch = 75;  // about 118 Hz with no pitch range
constexpr int EspeakRate = 150;  // a little slower than the engine: units are mostly shortened
constexpr double PadMs = 100;

// The engine's phoneme names and the espeak-ng pt-br phonemes they stand for.
struct TPhonemeSpec {
  const char* name;
  const char* espeak;
  char kind;  // V vowel, G glide, S stop or affricate, C other consonant, _ pause
};
const TPhonemeSpec Phonemes[] = {
    {"_", "", '_'},    {"a", "a", 'V'},   {"E", "E", 'V'},   {"e", "e", 'V'},   {"i", "i", 'V'},
    {"O", "O", 'V'},   {"o", "o", 'V'},   {"u", "u", 'V'},   {"@", "&", 'V'},   {"I", "y", 'V'},
    {"U", "U", 'V'},   {"an", "&~", 'V'}, {"en", "e~", 'V'}, {"in", "i~", 'V'}, {"on", "o~", 'V'},
    {"un", "u~", 'V'}, {"y", "I", 'G'},   {"w", "U", 'G'},   {"p", "p", 'S'},   {"b", "b", 'S'},
    {"t", "t", 'S'},   {"d", "d", 'S'},   {"k", "k", 'S'},   {"g", "g", 'S'},   {"f", "f", 'C'},
    {"v", "v", 'C'},   {"s", "s", 'C'},   {"z", "z", 'C'},   {"S", "S", 'C'},   {"Z", "Z", 'C'},
    {"m", "m", 'C'},   {"n", "n", 'C'},   {"J", "n^", 'C'},  {"l", "l", 'C'},   {"L", "l^", 'C'},
    {"r", "*", 'C'},   {"x", "x", 'C'},   {"r2", "r", 'C'},  {"s2", "s", 'C'},  {"tS", "tS", 'S'},
    {"dZ", "dZ", 'S'},
};
constexpr int PhonemeCount = sizeof Phonemes / sizeof Phonemes[0];

int Find(const std::string& name) {
  for (int i = 0; i < PhonemeCount; ++i)
    if (name == Phonemes[i].name) return i;
  return -1;
}

// The names the engine's rules and durations use; every one must be ours.
bool CheckPhonemeSet(const std::string& pro, const std::string& nrl) {
  std::set<std::string> used;
  if (!pro.empty()) {
    std::ifstream in(pro);
    if (!in) return std::cerr << "make-mbrola-voice: cannot read " << pro << "\n", false;
    std::string line;
    bool durations = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') durations = line.rfind("[DURA", 0) == 0;
      else if (durations && !line.empty() && line[0] != ';' && line[0] != '*' && line[0] != '_') {
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
          std::string n = line.substr(0, eq);
          n.erase(n.find_last_not_of(" \t") + 1);
          n.erase(0, n.find_first_not_of(" \t"));
          if (!n.empty()) used.insert(n);
        }
      }
    }
  }
  if (!nrl.empty()) {
    std::ifstream in(nrl);
    if (!in) return std::cerr << "make-mbrola-voice: cannot read " << nrl << "\n", false;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == ';') continue;
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string out = line.substr(eq + 1);
      out = out.substr(0, out.find('|'));
      std::stringstream parts(out);
      std::string p;
      while (std::getline(parts, p, '&')) {
        p.erase(p.find_last_not_of(" \t\r") + 1);
        if (!p.empty()) used.insert(p);
      }
    }
  }
  bool ok = true;
  for (const auto& n : used)
    if (Find(n) < 0) {
      std::cerr << "make-mbrola-voice: the engine uses phoneme " << n << ", which has no espeak-ng sound here\n";
      ok = false;
    }
  return ok;
}

// ------------------------------------------------------------ rendering

int EspeakOutRate = 22050;


bool StartEspeak() {
  EspeakOutRate = StartPhonemeRenderer();
  if (EspeakOutRate <= 0) return false;
  espeak_SetParameter(espeakRATE, EspeakRate, 0);
  espeak_SetParameter(espeakPITCH, EspeakPitch, 0);
  espeak_SetParameter(espeakRANGE, 0, 0);  // a steady pitch
  return true;
}


std::vector<float> Resample(const std::vector<float>& in) {
  std::vector<float> out(in.size() * OutRate / EspeakOutRate + 64);
  size_t done = 0;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_oneshot(EspeakOutRate, OutRate, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &q,
               nullptr);
  out.resize(done);
  return out;
}

// ------------------------------------------------------------ carriers

// The carrier of a pair: its espeak phonemes, and which of them are the pair.
struct TCarrier {
  std::vector<std::string> tokens;  // espeak phonemes, stress marks apart
  std::string text;
  int first = -1, second = -1;  // token numbers; -1 for a pause at an end
};

TCarrier Carrier(int x, int y) {
  TCarrier c;
  auto add = [&](const std::string& t, bool stressed = false) {
    c.tokens.push_back(t);
    c.text += (stressed ? "'" : "") + t;
  };
  const TPhonemeSpec &X = Phonemes[x], &Y = Phonemes[y];
  if (X.kind != '_') {
    add("t");
    add("a", true);
    if (X.kind == 'V') add("t");
    c.first = static_cast<int>(c.tokens.size());
    add(X.espeak);
  }
  if (Y.kind != '_') {
    c.second = static_cast<int>(c.tokens.size());
    add(Y.espeak);
    bool coda = std::string(Y.name) == "r2" || std::string(Y.name) == "s2";
    if (Y.kind == 'V' || Y.kind == 'G' || coda) {
      add("t");
      add("a");
    } else {
      add("a");
    }
    if (X.kind == '_') {
      add("t");
      add("a", true);
    }
  }
  return c;
}

// ------------------------------------------------------------ analysis

std::vector<float> Rms(const std::vector<float>& x, int window) {
  std::vector<double> cum(x.size() + 1, 0);
  for (size_t i = 0; i < x.size(); ++i) cum[i + 1] = cum[i] + double(x[i]) * x[i];
  std::vector<float> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    size_t a = i >= size_t(window / 2) ? i - window / 2 : 0, b = std::min(x.size(), i + window / 2);
    out[i] = b > a ? static_cast<float>(std::sqrt((cum[b] - cum[a]) / double(b - a))) : 0.0f;
  }
  return out;
}

// Zero-phase band-pass around the fundamental: two biquads, forward and back.
std::vector<float> Fundamental(const std::vector<float>& x, double f0) {
  double w = 2 * M_PI * f0 / OutRate, q = 0.8, alpha = std::sin(w) / (2 * q);
  double b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * std::cos(w), a2 = 1 - alpha;
  auto pass = [&](std::vector<double>& v) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& s : v) {
      double y = (b0 * s + b2 * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1, x1 = s, y2 = y1, y1 = y;
      s = y;
    }
  };
  std::vector<double> v(x.begin(), x.end());
  for (int k = 0; k < 2; ++k) {
    pass(v);
    std::reverse(v.begin(), v.end());
    pass(v);
    std::reverse(v.begin(), v.end());
  }
  return std::vector<float>(v.begin(), v.end());
}

// Normalised autocorrelation at the best lag near the period.
double Periodicity(const std::vector<float>& x, long centre, double period, double* lagOut = nullptr,
                   double below = 0.8, double above = 1.25) {
  long win = static_cast<long>(2.5 * period);
  long a = centre - win / 2;
  long lo = static_cast<long>(period * below), hi = static_cast<long>(period * above);
  if (a < 0 || a + win + hi >= static_cast<long>(x.size())) return 0;
  double best = 0;
  for (long lag = lo; lag <= hi; ++lag) {
    double c = 0, e0 = 0, e1 = 0;
    for (long i = 0; i < win; ++i) {
      c += double(x[a + i]) * x[a + i + lag];
      e0 += double(x[a + i]) * x[a + i];
      e1 += double(x[a + i + lag]) * x[a + i + lag];
    }
    double r = c / std::sqrt(e0 * e1 + 1e-9);
    if (r > best) {
      best = r;
      if (lagOut) *lagOut = lag;
    }
  }
  return best;
}

struct TAnalysis {
  std::vector<float> x;               // 16 kHz
  std::vector<double> start;          // per token, samples
  std::vector<double> end;
  std::vector<double> burst;          // a stop's release: its event
  std::vector<uint32_t> marks;        // absolute positions, voiced flag
  double leadEnd = 0, tailStart = 0;  // the pauses around the carrier
  std::string problem;
};

bool IsStop(const std::string& espeak) {
  return espeak == "p" || espeak == "b" || espeak == "t" || espeak == "d" || espeak == "k" || espeak == "g" ||
         espeak == "tS" || espeak == "dZ";
}

TAnalysis Analyse(const TCarrier& c, double period) {
  TAnalysis a;
  TEspeakRender r = RenderPhonemes(c.text);
  int pad = static_cast<int>(PadMs * EspeakOutRate / 1000);
  std::vector<float> in(static_cast<size_t>(pad), 0.0f);
  in.insert(in.end(), r.samples.begin(), r.samples.end());
  in.insert(in.end(), static_cast<size_t>(pad), 0.0f);
  a.x = Resample(in);
  double scale = double(OutRate) / EspeakOutRate;
  // Our tokens against the events, pauses and markers skipped.
  std::vector<std::pair<std::string, double>> events;  // sounds, then the first pause
  double firstPause = -1;
  for (const auto& [id, at] : r.events) {
    double t = (at + pad) * scale;
    if (id.empty() || id[0] == '_') {
      if (!events.empty() && firstPause < 0) firstPause = t;
      continue;
    }
    if (id == ";" || id == "-" || id == "'" || id == ",") continue;
    events.push_back({id, t});
  }
  if (firstPause < 0) firstPause = static_cast<double>(r.samples.size() + pad) * scale;
  std::vector<double> starts;
  for (size_t e = 0; e < events.size(); ++e) {
    const auto& [id, t] = events[e];
    size_t k = starts.size();
    double next = e + 1 < events.size() ? events[e + 1].second : firstPause;
    if (k + 1 < c.tokens.size() && id == c.tokens[k] + c.tokens[k + 1]) {
      // espeak-ng speaks a vowel and a glide as one diphthong: halve it.
      starts.push_back(t);
      starts.push_back(t + 0.5 * (next - t));
      continue;
    }
    if (k >= c.tokens.size() || id != c.tokens[k]) {
      a.problem = "espeak-ng said " + id + " for " + (k < c.tokens.size() ? c.tokens[k] : "nothing") + " in " + c.text;
      return a;
    }
    starts.push_back(t);
  }
  if (starts.size() != c.tokens.size()) {
    a.problem = "espeak-ng gave " + std::to_string(starts.size()) + " phonemes for " + c.text;
    return a;
  }
  a.start = starts;
  a.burst = starts;
  a.end.resize(starts.size());
  for (size_t k = 0; k < starts.size(); ++k) a.end[k] = k + 1 < starts.size() ? starts[k + 1] : firstPause;
  a.leadEnd = starts[0];
  a.tailStart = firstPause;
  // A stop's closure belongs to the stop: back from its burst while quiet.
  std::vector<float> rms = Rms(a.x, 80);
  for (size_t k = 0; k < starts.size(); ++k) {
    if (!IsStop(c.tokens[k])) continue;
    double burst = a.start[k], onset;
    if (k == 0) {
      onset = std::max(0.0, burst - 0.030 * OutRate);
    } else {
      double from = a.start[k - 1] + 0.4 * (a.end[k - 1] - a.start[k - 1]);
      float ref = 0;
      for (long i = static_cast<long>(a.start[k - 1]); i < static_cast<long>(burst); ++i) ref = std::max(ref, rms[i]);
      onset = burst;
      while (onset - 1 > from && onset > burst - 0.060 * OutRate && rms[static_cast<size_t>(onset - 1)] < 0.12f * ref)
        onset -= 1;
      a.end[k - 1] = onset;
    }
    a.start[k] = onset;
    if (k == 0) a.leadEnd = onset;
  }
  // The pauses around the carrier end and begin where the sound does (espeak
  // lets a final sound ring on past its pause event, and voices some onsets
  // before their event), so that a pause is silent all its length.
  float loudest = *std::max_element(rms.begin(), rms.end());
  float quiet = 0.01f * loudest;
  size_t last = starts.size() - 1;
  if (!IsStop(c.tokens[0])) {
    long on = static_cast<long>(a.start[0] - 0.030 * OutRate);
    long limit = static_cast<long>(a.start[0] + 0.030 * OutRate);
    on = std::max(0L, on);
    while (on < limit && rms[static_cast<size_t>(on)] < quiet) ++on;
    if (on < limit && on < static_cast<long>(a.end[0])) a.start[0] = a.leadEnd = static_cast<double>(on);
  }
  {
    long off = std::min(static_cast<long>(rms.size()) - 1, static_cast<long>(a.tailStart + 0.040 * OutRate));
    long limit = static_cast<long>(std::max(a.start[last] + 1, a.tailStart - 0.040 * OutRate));
    while (off > limit && rms[static_cast<size_t>(off)] < quiet) --off;
    if (off > static_cast<long>(a.start[last])) a.end[last] = a.tailStart = static_cast<double>(off + 1);
  }
  // Pitch marks: peaks of the fundamental where the sound is periodic.
  std::vector<float> f = Fundamental(a.x, OutRate / period);
  long n = static_cast<long>(a.x.size());
  std::vector<char> voiced(static_cast<size_t>(n), 0);
  // The pitch is steady but for espeak's flutter: only lags near the period.
  for (long t = 0; t < n; t += 80) {
    bool v = rms[static_cast<size_t>(t)] > 250 && Periodicity(a.x, t, period, nullptr, 0.92, 1.09) > 0.6;
    for (long i = t; i < std::min(n, t + 80); ++i) voiced[static_cast<size_t>(i)] = v;
  }
  long t = 0;
  while (t < n) {
    if (!voiced[static_cast<size_t>(t)]) {
      a.marks.push_back(static_cast<uint32_t>(t));
      t += static_cast<long>(period);
      continue;
    }
    long lo = t, hi = std::min(n, t + static_cast<long>(period));
    if (!a.marks.empty() && (a.marks.back() & mbr::VoicedMark)) {
      long prev = a.marks.back() & ~mbr::VoicedMark;
      lo = std::max(lo, prev + static_cast<long>(0.8 * period));
      hi = std::min(n, prev + static_cast<long>(1.2 * period));
    }
    long best = lo;
    for (long i = lo; i < hi; ++i)
      if (f[static_cast<size_t>(i)] > f[static_cast<size_t>(best)]) best = i;
    if (best >= n) break;
    // No peak inside the window (voicing fades): keep the beat.
    if (!a.marks.empty() && (a.marks.back() & mbr::VoicedMark) && (best == lo || best == hi - 1))
      best = std::min(n - 1, static_cast<long>(a.marks.back() & ~mbr::VoicedMark) + static_cast<long>(std::lround(period)));
    a.marks.push_back(static_cast<uint32_t>(best) | (voiced[static_cast<size_t>(best)] ? mbr::VoicedMark : 0u));
    t = best + static_cast<long>(0.8 * period);
  }
  return a;
}

// ------------------------------------------------------------ diphones

struct TUnit {
  int x = 0, y = 0;
  std::vector<int16_t> samples;
  uint32_t centreLeft = 0, boundary = 0, centreRight = 0;
  std::vector<uint32_t> marks;
  std::string problem;
};

TUnit Cut(int x, int y, double period) {
  TUnit u;
  u.x = x;
  u.y = y;
  if (Phonemes[x].kind == '_' && Phonemes[y].kind == '_') {
    // Silence to silence: nothing to render.
    uint32_t len = static_cast<uint32_t>(0.140 * OutRate);
    u.samples.assign(len, 0);
    u.centreLeft = static_cast<uint32_t>(0.020 * OutRate);
    u.boundary = len / 2;
    u.centreRight = len - u.centreLeft;
    for (uint32_t t = 0; t < len; t += static_cast<uint32_t>(period)) u.marks.push_back(t);
    return u;
  }
  TCarrier c = Carrier(x, y);
  TAnalysis a = Analyse(c, period);
  if (!a.problem.empty()) {
    u.problem = a.problem;
    return u;
  }
  // Extents of the two phonemes; a pause runs from the padding's edge.
  double xs, xe, ys, ye;
  if (c.first < 0) xs = 0, xe = a.leadEnd;
  else xs = a.start[c.first], xe = a.end[c.first];
  if (c.second < 0) ys = a.tailStart, ye = static_cast<double>(a.x.size());
  else ys = a.start[c.second], ye = a.end[c.second];
  // Coda l, for one, is hardly sounded by espeak-ng before a consonant (the
  // engine's rules make it w there): such pairs are left out, and the
  // engine bridges them if they ever come.
  double least = 0.008 * OutRate;
  if ((c.first >= 0 && xe - xs < least) || (c.second >= 0 && ye - ys < least)) {
    u.problem = "espeak-ng gives a phoneme of " + c.text + " almost no sound";
    return u;
  }
  // A stop is cut inside its closure, before the burst.
  auto centre = [&](int token, double s, double e) {
    if (token >= 0 && IsStop(c.tokens[token]) && a.burst[token] - s > 0.005 * OutRate)
      return s + 0.6 * (a.burst[token] - s);
    return (s + e) / 2;
  };
  double cx = centre(c.first, xs, xe), cy = centre(c.second, ys, ye);
  double marginL = std::min(0.020 * OutRate, 0.45 * (cx - xs)), marginR = std::min(0.020 * OutRate, 0.45 * (ye - cy));
  long from = static_cast<long>(std::floor(cx - marginL)), to = static_cast<long>(std::ceil(cy + marginR));
  from = std::max(0L, from);
  to = std::min(static_cast<long>(a.x.size()), to);
  if (to - from < 16 || !(cx - from <= xe - from && xe <= cy)) {
    u.problem = "no room to cut " + c.text;
    return u;
  }
  for (long i = from; i < to; ++i)
    u.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(a.x[static_cast<size_t>(i)], -32767.0f, 32767.0f))));
  u.centreLeft = static_cast<uint32_t>(std::lround(cx - from));
  u.boundary = static_cast<uint32_t>(std::lround(xe - from));
  u.centreRight = static_cast<uint32_t>(std::lround(cy - from));
  u.centreLeft = std::min(u.centreLeft, u.boundary);
  u.centreRight = std::clamp(u.centreRight, u.boundary, static_cast<uint32_t>(u.samples.size()));
  for (uint32_t m : a.marks) {
    long p = static_cast<long>(m & ~mbr::VoicedMark);
    if (p >= from && p < to) u.marks.push_back(static_cast<uint32_t>(p - from) | (m & mbr::VoicedMark));
  }
  return u;
}

// The carriers' steady period, measured on a plain vowel.
double MeasurePeriod() {
  TEspeakRender r = RenderPhonemes("t'aaa");
  std::vector<float> x = Resample(std::vector<float>(r.samples.begin(), r.samples.end()));
  long mid = static_cast<long>(x.size() / 2);
  double lag = 0;
  double best = 0;
  for (double guess = OutRate / 70.0; guess > OutRate / 300.0; guess /= 1.2) {
    double l = 0;
    double p = Periodicity(x, mid, guess, &l);
    if (p > best) best = p, lag = l;
  }
  return lag > 0 ? lag : OutRate / 118.0;
}

void WriteUnit(std::ofstream& out, const TUnit& u) {
  auto put = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  put(static_cast<uint32_t>(u.x));
  put(static_cast<uint32_t>(u.y));
  put(static_cast<uint32_t>(u.problem.size()));
  out.write(u.problem.data(), static_cast<std::streamsize>(u.problem.size()));
  put(u.centreLeft);
  put(u.boundary);
  put(u.centreRight);
  put(static_cast<uint32_t>(u.samples.size()));
  out.write(reinterpret_cast<const char*>(u.samples.data()), static_cast<std::streamsize>(u.samples.size() * 2));
  put(static_cast<uint32_t>(u.marks.size()));
  out.write(reinterpret_cast<const char*>(u.marks.data()), static_cast<std::streamsize>(u.marks.size() * 4));
}

bool ReadUnit(std::ifstream& in, TUnit& u) {
  auto get = [&](uint32_t& v) { return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), 4)); };
  uint32_t x, y, n;
  if (!get(x) || !get(y) || !get(n)) return false;
  u.x = static_cast<int>(x);
  u.y = static_cast<int>(y);
  u.problem.resize(n);
  in.read(u.problem.data(), n);
  get(u.centreLeft);
  get(u.boundary);
  get(u.centreRight);
  get(n);
  u.samples.resize(n);
  in.read(reinterpret_cast<char*>(u.samples.data()), n * 2);
  get(n);
  u.marks.resize(n);
  in.read(reinterpret_cast<char*>(u.marks.data()), n * 4);
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, dfn, pro, nrl, dump;
  int jobs = 2;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--out") out = next();
    else if (a == "--dfn") dfn = next();
    else if (a == "--pro") pro = next();
    else if (a == "--nrl") nrl = next();
    else if (a == "--jobs") jobs = std::clamp(std::atoi(next().c_str()), 1, 16);
    else if (a == "--dump") dump = next();
    else out.clear(), i = argc;
  }
  if (out.empty() || dfn.empty()) {
    std::cerr << "usage: make-mbrola-voice --out FILE --dfn FILE [--pro FILE] [--nrl FILE] [--jobs N]\n";
    return 2;
  }
  if (!CheckPhonemeSet(pro, nrl)) return 1;
  if (!StartEspeak()) {
    std::cerr << "make-mbrola-voice: espeak-ng has no Brazilian Portuguese voice\n";
    return 1;
  }
  double period = MeasurePeriod();
  if (!dump.empty()) {
    size_t dash = dump.find('-', 1);
    int x = Find(dump.substr(0, dash)), y = dash == std::string::npos ? -1 : Find(dump.substr(dash + 1));
    if (x < 0 || y < 0) return 2;
    TCarrier c = Carrier(x, y);
    TEspeakRender r = RenderPhonemes(c.text);
    std::cout << c.text << ":";
    for (const auto& [id, at] : r.events) std::cout << " " << id << "@" << at;
    TUnit u = Cut(x, y, period);
    std::cout << "\n" << u.problem << " length " << u.samples.size() << " cuts " << u.centreLeft << " " << u.boundary
              << " " << u.centreRight << " marks " << u.marks.size() << "\n";
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(u.samples.data()),
                                               static_cast<std::streamsize>(u.samples.size() * 2));
    return 0;
  }

  std::vector<std::pair<int, int>> pairs;
  for (int x = 0; x < PhonemeCount; ++x)
    for (int y = 0; y < PhonemeCount; ++y) pairs.push_back({x, y});
  std::vector<std::string> parts;
  std::vector<pid_t> children;
  for (int k = 0; k < jobs; ++k) {
    parts.push_back(out + ".part" + std::to_string(k));
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      // espeak-ng carries state from one utterance to the next (its flutter,
      // for one): each carrier is rendered in a process of its own, forked
      // from the same state, so that the database does not depend on the
      // number of jobs or the order of the pairs.
      std::ofstream(parts.back(), std::ios::binary | std::ios::trunc).close();
      for (size_t i = static_cast<size_t>(k); i < pairs.size(); i += static_cast<size_t>(jobs)) {
        pid_t one = fork();
        if (one < 0) _exit(5);
        if (one == 0) {
          std::ofstream part(parts.back(), std::ios::binary | std::ios::app);
          WriteUnit(part, Cut(pairs[i].first, pairs[i].second, period));
          part.close();
          _exit(part ? 0 : 4);
        }
        int status = 0;
        waitpid(one, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(4);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  bool ok = true;
  for (pid_t p : children) {
    int status = 0;
    waitpid(p, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::map<std::pair<int, int>, TUnit> units;
  for (const auto& part : parts) {
    std::ifstream in(part, std::ios::binary);
    TUnit u;
    while (ok && ReadUnit(in, u)) units[{u.x, u.y}] = u;
    std::remove(part.c_str());
  }
  if (!ok) {
    std::cerr << "make-mbrola-voice: rendering failed\n";
    return 1;
  }

  mbr::TVoice voice;
  voice.sampleRate = OutRate;
  voice.pitchHz100 = static_cast<uint32_t>(std::lround(100.0 * OutRate / period));
  for (const auto& p : Phonemes) voice.phonemes.push_back(p.name);
  int dropped = 0;
  std::string leftOut;
  for (const auto& [pair, u] : units) {
    if (!u.problem.empty()) {
      leftOut += std::string(" ") + Phonemes[pair.first].name + "-" + Phonemes[pair.second].name;
      if (u.problem.find("almost no sound") == std::string::npos) std::cerr << "make-mbrola-voice: " << u.problem << "\n";
      ++dropped;
      continue;
    }
    mbr::TDiphoneRecord d;
    d.left = static_cast<uint8_t>(pair.first);
    d.right = static_cast<uint8_t>(pair.second);
    d.firstSample = static_cast<uint32_t>(voice.samples.size());
    d.length = static_cast<uint32_t>(u.samples.size());
    d.centreLeft = u.centreLeft;
    d.boundary = u.boundary;
    d.centreRight = u.centreRight;
    d.firstMark = static_cast<uint32_t>(voice.marks.size());
    d.markCount = static_cast<uint32_t>(u.marks.size());
    voice.samples.insert(voice.samples.end(), u.samples.begin(), u.samples.end());
    voice.marks.insert(voice.marks.end(), u.marks.begin(), u.marks.end());
    voice.diphones.push_back(d);
  }
  char info[256];
  std::snprintf(info, sizeof info,
                "br4: Brazilian Portuguese diphones rendered from espeak-ng %s (pt-br, pitch %d, rate %d), "
                "%d Hz, steady pitch %.1f Hz, %zu diphones",
                espeak_Info(nullptr), EspeakPitch, EspeakRate, OutRate, OutRate / period, voice.diphones.size());
  voice.info = info;
  std::string error;
  if (!mbr::IndexVoice(voice, error) || !mbr::WriteVoiceFile(out, voice)) {
    std::cerr << "make-mbrola-voice: cannot write " << out << " " << error << "\n";
    return 1;
  }
  std::ofstream list(dfn, std::ios::binary);
  list << "; The diphones the voice database holds, written by make-mbrola-voice.\n";
  for (const auto& d : voice.diphones)
    list << voice.phonemes[d.left] << "\t" << voice.phonemes[d.right] << "\n";
  if (!list) {
    std::cerr << "make-mbrola-voice: cannot write " << dfn << "\n";
    return 1;
  }
  std::cerr << "make-mbrola-voice: " << voice.diphones.size() << " diphones (" << dropped << " left out), "
            << voice.samples.size() * 2 << " bytes of samples, steady pitch " << OutRate / period << " Hz\n";
  if (dropped) std::cerr << "make-mbrola-voice: left out:" << leftOut << "\n";
  // A few pairs espeak-ng cannot say are expected; many mean a broken render.
  return dropped > PhonemeCount * PhonemeCount / 20 ? 1 : 0;
}

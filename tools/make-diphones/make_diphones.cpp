// SPDX-License-Identifier: GPL-3.0-or-later
// make-diphones: builds the diphone voice's database (.IND + .DIF).
//
// The inventory is planned by running our own translator and the
// synthesizer's unit search (without a database, through DiphoneLookup)
// over a corpus: every text the program says gets its own whole-word units,
// and a word list is used to find the syllables that general Portuguese
// needs beyond the generic consonant-vowel set. Each unit is then rendered
// by espeak-ng from its phonetic spelling inside a short carrier word, cut
// at espeak's phoneme boundaries, resampled to 11025 Hz 8-bit and indexed.
//
// make-diphones --out DIR --base NAME [--rate WPM] [--jobs N] [--budget BYTES]
//               [--corpus FILE]... [--wordlist FILE] [--rules FILE --exceptions FILE]
//               [--report FILE]
#include "platform/cp1252.h"
#include "platform/text_bytes.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"

#include "espeak_start.h"

#include "corpus.h"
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

namespace {

struct TOptions {
  std::string out, base = "KVVOZ", rules, exceptions, wordlist, report;
  std::vector<std::string> corpus;
  int rate = 165;
  int jobs = 2;
  long long budget = 38'000'000;
};

// ------------------------------------------------------------- inventory

// Upper-cased index name -> the name with its case (stress) as first asked for.
std::map<std::string, std::string> Inventory;

using plat::Upper;

void Add(const std::string& name) {
  if (name.size() < 2 || name.size() > 8 || name[0] != '$') return;
  // A closed syllable would catch its neighbours' fall-backs ("$BAKA" as
  // "$BAK" + "$A"); codas are spoken as consonants of their own.
  bool vowel = name.find_first_of("AEIOUaeiou") != std::string::npos;
  if (vowel && std::strchr("bcdfgjklmnpqrstvxz", name.back())) return;
  Inventory.emplace(Upper(name), name);
}

const char* const Consonants[] = {"b", "d", "f", "g", "k", "p", "t", "v", "s", "z", "x", "j", "m",
                                  "n", "nh", "l", "lh", "r", "rr", "tch", "dj"};
const char* const Clusters[] = {"pr", "br", "tr", "dr", "kr", "gr", "fr", "vr",
                                "pl", "bl", "kl", "gl", "fl", "tl"};
// Nuclei in the synthesizer's spelling; the stressed vowel is upper case.
const char* const Nuclei[] = {"A",     "E",     "I",     "O",     "U",     "ACIRC", "ECIRC",
                              "OCIRC", "ATIL",  "ETIL",  "ITIL",  "OTIL",  "UTIL",  "Ay",
                              "Aw",    "Ey",    "Ew",    "Iw",    "Oy",    "Ow",    "Uy",
                              "AwTIL", "AyTIL", "EyTIL", "OyTIL", "UyTIL"};

// Every open syllable the translator's alphabet allows, so that words
// outside the corpus still sound. No closed syllables: with "$BAK" in the
// index, "$BAKA" would fall back to "$BAK" + "$A" instead of its syllables;
// a coda is spoken as its own consonant.
void AddGeneric() {
  Add("$nn");
  for (const char* c : Consonants) Add(std::string("$") + c);
  for (const char* v : {"a", "e", "i", "o", "u", "w", "y"}) Add(std::string("$") + v);
  for (const char* n : Nuclei) {
    Add(std::string("$") + n);
    for (const char* c : Consonants) Add(std::string("$") + c + n);
    for (const char* c : Clusters) Add(std::string("$") + c + n);
  }
  for (const char* a : {"y", "w"})
    for (const char* v : {"A", "E", "I", "O", "U"}) Add(std::string("$") + a + v);
}

// ---------------------------------------------------------------- corpus

std::vector<std::string> Groups(const std::string& text) {
  std::vector<std::string> out;
  std::string g;
  for (unsigned char c : text) {
    bool word = std::isalpha(c) || c == ' ' || c >= 128;
    if (word) g += static_cast<char>(c);
    if (!word) {
      if (g.find_first_not_of(' ') != std::string::npos) out.push_back(g);
      g.clear();
    }
  }
  if (g.find_first_not_of(' ') != std::string::npos) out.push_back(g);
  return out;
}

// ---------------------------------------------------------------- planning

struct TOutcome {
  int noise = 0, lost = 0;
  std::vector<std::string> topLevel;  // names asked for at depth 0
  std::vector<std::string> missing;   // names that became noise or were lost
};

TOutcome Speak(const std::string& group) {
  TOutcome o;
  diphone::State.DiphoneUnitReport = [&](const TUnitReport& r) {
    if (r.depth == 0) o.topLevel.push_back(r.name);
    if (r.outcome == TUnitOutcome::Noise) ++o.noise, o.missing.push_back(r.name);
    if (r.outcome == TUnitOutcome::Lost) ++o.lost, o.missing.push_back(r.name);
  };
  DiphoneSpeak(TranslateText(group));
  diphone::State.DiphoneUnitReport = nullptr;
  return o;
}

// A name too long for the index, cut into the longest runs of whole
// syllables that fit.
std::vector<std::string> Chunks(const std::string& name) {
  std::vector<std::string> syl = DiphoneSyllables(name), out;
  std::string cur = "$";
  for (const auto& s : syl) {
    if (cur.size() > 1 && cur.size() + s.size() > 8) {
      out.push_back(cur);
      cur = "$";
    }
    cur += s;
  }
  if (cur.size() > 1) out.push_back(cur);
  return out;
}

void PlanCorpus(const std::vector<std::string>& groups) {
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& g : groups) {
      TOutcome o = Speak(g);
      for (const auto& n : o.topLevel) {
        if (n.empty() || n[0] != '$') continue;
        if (n.size() <= 8) Add(n);
        else
          for (const auto& c : Chunks(n)) Add(c);
      }
      for (const auto& n : o.missing) Add(n);
    }
  }
}

// ------------------------------------------------------------- rendering

// The synthesizer's spelling of a name as espeak-ng phoneme mnemonics.
std::string Phonemes(const std::string& name) {
  std::string s = name.substr(name[0] == '$' ? 1 : 0), tail;
  if (s.ends_with("CIRC")) tail = "CIRC";
  else if (s.ends_with("TIL")) tail = "TIL";
  s.resize(s.size() - tail.size());
  if (s == "nn") return "n";
  std::string out;
  auto vowel = [](char c) { return c && std::strchr("aeiouAEIOU", c); };
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    bool last = true;
    for (size_t k = i + 1; k < s.size(); ++k)
      if (vowel(s[k])) last = false;
    auto is = [&](const char* d) { return s.compare(i, std::strlen(d), d) == 0; };
    if (is("tch")) { out += "tS"; i += 3; continue; }
    if (is("dj")) { out += "dZ"; i += 2; continue; }
    if (is("nh")) { out += "n^"; i += 2; continue; }
    if (is("lh")) { out += "l^"; i += 2; continue; }
    if (is("rr")) { out += "x"; i += 2; continue; }
    if (vowel(c)) {
      char v = static_cast<char>(std::tolower(c));
      if (std::isupper(static_cast<unsigned char>(c))) out += "'";
      bool nasal = last && tail == "TIL", closed = last && tail == "CIRC";
      bool glide = i + 1 < s.size() && (s[i + 1] == 'w' || s[i + 1] == 'y') &&
                   !(i + 2 < s.size() && vowel(s[i + 2]));
      std::string p = v == 'a' ? (closed || nasal ? "&" : "a")
                      : v == 'e' ? (closed || nasal ? "e" : "E")
                      : v == 'o' ? (closed || nasal ? "o" : "O")
                                 : std::string(1, v);
      if (glide) {
        char g = s[i + 1];
        if (nasal) p += g == 'w' ? "U~" : "~j";
        else p += g == 'w' ? "U" : "I";
        i += 2;
      } else {
        if (nasal) p += "~";
        i += 1;
      }
      out += p;
      continue;
    }
    switch (c) {
      case 'x': out += "S"; break;
      case 'j': out += "Z"; break;
      case 'r': out += "*"; break;
      case 'c': case 'q': out += "k"; break;
      case 'w': out += "w"; break;
      case 'y': out += "j"; break;
      case 'h': break;
      default:
        if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    }
    ++i;
  }
  return out;
}



int EspeakRate = 22050;


// Vowels of a unit's name; the I of a closing CIRC or TIL is no vowel.
int NameVowels(const std::string& name) {
  std::string s = name;
  for (const char* mark : {"CIRC", "TIL"})
    if (s.ends_with(mark)) s.resize(s.size() - std::strlen(mark));
  int n = 0;
  for (char c : s)
    if (std::strchr("AEIOUaeiou", c)) ++n;
  return n;
}

bool VowelEnd(const std::string& name) {
  char c = name.back();
  return std::strchr("AEIOUaeiouwyCL", c) != nullptr;  // CIRC, TIL end in C, L
}

// A consonant whose middle is steady sound, so that a unit may begin inside it.
bool Continuant(const std::string& body) {
  for (const char* d : {"nh", "lh", "rr"})
    if (body.rfind(d, 0) == 0) return true;
  return !body.empty() && std::strchr("mnlvzjsxf", body[0]);  // a lone r is a tap
}

// The start of the pitch period around `at`: the rising zero crossing before
// the period's largest peak. Every unit cut this way at both ends joins the
// next one at the same point of a period (the carriers all have one pitch).
int PeriodStart(const std::vector<short>& x, int at, int period) {
  int lo = std::max(1, at - period), best = at;
  for (int i = lo; i <= at && i < static_cast<int>(x.size()); ++i)
    if (x[i] > x[best]) best = i;
  for (int i = best; i > lo; --i)
    if (x[i - 1] < 0 && x[i] >= 0) return i;
  return at;
}

double WindowRms(const std::vector<float>& x, size_t from, size_t n) {
  double e = 0;
  size_t to = std::min(x.size(), from + n);
  for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
  return to > from ? std::sqrt(e / double(to - from)) : 0;
}

// The loudest stretch of `n` samples.
double LoudestRms(const std::vector<float>& x, size_t n) {
  double best = 0;
  for (size_t at = 0; at + n <= x.size(); at += n / 4) best = std::max(best, WindowRms(x, at, n));
  if (x.size() < n) best = WindowRms(x, 0, x.size());
  return best;
}

// Raises the first 40 ms towards the level of the 20 ms after them, by a
// gain that glides between 5 ms blocks (never more than 12 dB).
void FlattenOnset(std::vector<float>& x, int rate) {
  const size_t block = rate / 200, blocks = 8;
  if (x.size() < block * (blocks + 4)) return;
  double target = WindowRms(x, block * blocks, block * 4);
  if (target <= 1) return;
  std::vector<double> g(blocks + 1, 1.0);
  for (size_t k = 0; k < blocks; ++k) g[k] = std::clamp(target / std::max(WindowRms(x, k * block, block), 1.0), 1.0, 4.0);
  for (size_t i = 0; i < block * blocks; ++i) {
    double pos = (static_cast<double>(i) - block / 2.0) / block;
    size_t k = static_cast<size_t>(std::clamp(pos, 0.0, static_cast<double>(blocks - 1)));
    double f = std::clamp(pos - k, 0.0, 1.0);
    x[i] *= static_cast<float>(g[k] * (1 - f) + g[k + 1] * f);
  }
}

constexpr double EndDepth = 12;  // dB below a unit's loudest 20 ms, of a vowel's last 8 ms

// The shortest raised-cosine fade-out, from `shortest` samples to 15 ms (or
// `longest`), that brings the unit's last 8 ms down to `level` (RMS).
size_t EndFade(const std::vector<float>& x, size_t shortest, size_t longest, double level) {
  const size_t window = std::min(x.size(), static_cast<size_t>(EspeakRate * 8 / 1000));
  longest = std::min(longest, static_cast<size_t>(EspeakRate * 15 / 1000));
  size_t n = shortest;
  for (; n < longest; n += EspeakRate / 1000) {
    double e = 0;
    for (size_t i = 0; i < window; ++i) {
      double g = i < n ? 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / n) : 1.0;
      double v = x[x.size() - 1 - i] * g;
      e += v * v;
    }
    if (std::sqrt(e / window) <= level) break;
  }
  return std::min(n, longest);
}

// Sound that falls silent inside a unit (a stop's closure in a whole word)
// decays into the silence over `fade` samples, as a unit's end does, rather
// than stopping dead: 8 bits turn espeak-ng's quietest samples to silence.
void FadeIntoSilences(std::vector<float>& x, size_t fade) {
  const float quiet = 32768.0f / 256;  // rounds to the 8-bit centre
  const size_t longest = static_cast<size_t>(EspeakRate) * 20 / 1000;
  size_t lastQuiet = 0;  // end of the last silence faded into
  for (size_t i = 0; i < x.size();) {
    if (std::fabs(x[i]) >= quiet) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < x.size() && std::fabs(x[j]) < quiet) ++j;
    if (j - i >= longest && j < x.size() && i > lastQuiet) {
      size_t n = std::min(fade, i - lastQuiet);
      for (size_t k = 0; k < n; ++k)
        x[i - 1 - k] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / n));
    }
    if (j - i >= longest) lastQuiet = j;
    i = j;
  }
}

// The synthesizer plays only the first 60 % of a syllable before a final
// semivowel ("$ka" of "kay", then "$ay"), cutting it inside its vowel, and
// the next unit begins with a pitch pulse. Where in the pitch period that
// cut falls decides how the two meet: just before a pulse, a period's quiet
// tail steps up into the next unit's pulse (a jump in level and spectrum);
// half a period after one, both sides of the join hold the same part of a
// period. A unit ending in a vowel is made a period or two longer or
// shorter so that its cut falls CutPhase after a pulse.
constexpr double CutShare = 0.6;
constexpr double CutPhaseMs = 6;
constexpr int CarrierPeriod = 131;  // samples at 11025 Hz: the carriers' 84 Hz

long long ShortCut(long long length) { return static_cast<long long>(static_cast<double>(length) * CutShare); }

// The pitch pulse's distance before the cut of `x` (at espeak-ng's rate) as
// a unit of `length` samples at 11025 Hz; -1 when the cut is not in a vowel.
long long CutPhase(const std::vector<float>& x, long long length) {
  const double ratio = static_cast<double>(EspeakRate) / 11025;
  const long long period = std::llround(CarrierPeriod * ratio);
  long long at = std::llround(static_cast<double>(ShortCut(length)) * ratio);
  if (at < period || at > static_cast<long long>(x.size())) return -1;
  float top = 0;
  for (float v : x) top = std::max(top, v);
  long long pulse = at - period;
  for (long long i = at - period; i < at; ++i)
    if (x[i] > x[pulse]) pulse = i;
  if (x[pulse] < top / 4) return -1;
  return std::llround(static_cast<double>(at - pulse) / ratio);
}

// `x` with its cut moved towards CutPhase after a pulse: whole pitch
// periods of its vowel, between the cut and the end's decay, copied in or
// taken out (up to two; each moves the cut by 0.6 of a period, so the cut
// lands within an eighth of a period of where it should). The unit's own
// end is kept as it was.
std::vector<float> AlignCut(const std::vector<float>& x) {
  const double ratio = static_cast<double>(EspeakRate) / 11025;
  const long long period = std::llround(CarrierPeriod * ratio), size = static_cast<long long>(x.size());
  auto length = [&](long long n) { return static_cast<long long>(std::ceil(static_cast<double>(n) / ratio)); };
  const long long want = std::llround(CutPhaseMs * 11.025);
  if (length(size) < 600) return x;  // too short to be cut inside a vowel
  long long phase = CutPhase(x, length(size));
  if (phase < 0) return x;
  // Periods go in or out at the start of a period (the rising zero crossing
  // before its peak) just past the cut, and no later than 10 ms before the end.
  auto periodStart = [&](long long from) {
    long long peak = from;
    for (long long i = from; i < from + period && i < size; ++i)
      if (x[i] > x[peak]) peak = i;
    long long at = peak;
    while (at > from && !(x[at - 1] < 0 && x[at] >= 0)) --at;
    return at;
  };
  const long long last = size - EspeakRate * 10 / 1000;
  std::vector<float> best = x;
  long long bestErr = std::llabs(phase - want);
  for (int k : {1, -1, 2, -2}) {
    long long cut = ShortCut(length(size + k * period));
    long long at = periodStart(std::llround((static_cast<double>(cut) + 20) * ratio));
    if (at < period || at + std::max(0, -k) * period + period > last) continue;
    std::vector<float> y(x.begin(), x.begin() + at);
    if (k > 0) {
      for (int j = 0; j < k; ++j) y.insert(y.end(), x.begin() + (at - period), x.begin() + at);
      y.insert(y.end(), x.begin() + at, x.end());
    } else {
      y.insert(y.end(), x.begin() + (at - k * period), x.end());
    }
    long long p = CutPhase(y, length(static_cast<long long>(y.size())));
    if (p >= 0 && std::llabs(p - want) + 4 < bestErr) best = std::move(y), bestErr = std::llabs(p - want);
  }
  return best;
}

constexpr float VowelLevel = 0.16f * 32768;  // RMS of a full vowel: about -16 dBFS
constexpr float PeakLimit = 0.84f * 32768;   // -1.5 dBFS, with room for resampling

// One unit's 11025 Hz 8-bit samples. A syllable is rendered as the start of
// a word ("syllable" + "ta") and ends as its vowel decays towards the
// carrier's t; a lone consonant is cut from between two
// vowels, begun in its steady part or with a little of its closure. All at
// one pitch and at one vowel level.
std::vector<uint8_t> MakeUnit(const std::string& name, bool wholeWord) {
  std::string p = Phonemes(name);
  if (p.find('\'') == std::string::npos && !wholeWord) {
    // Syllable units are rendered stressed; the synthesizer shortens them.
    size_t v = p.find_first_of("aeiouEO&");
    if (v != std::string::npos) p.insert(v, "'");
  }
  std::string body = name.substr(1);
  bool consonantOnly = p.find_first_of("aeiouEO&") == std::string::npos;
  bool vowelStart = !body.empty() && std::strchr("AEIOUaeiou", body[0]);
  std::string lead, tail;
  if (consonantOnly) {
    lead = "'a";
    bool coda = body == "s" || body == "r" || body == "z" || body == "x" || body == "l";
    if (!coda) tail = "a";
  } else if (!wholeWord && VowelEnd(name)) {
    tail = "ta";
  }
  TEspeakRender r = RenderPhonemes(lead + p + tail);
  const int size = static_cast<int>(r.samples.size());
  // Phoneme events without the pauses.
  std::vector<int> starts;
  int endPause = size;
  for (const auto& [id, at] : r.events) {
    if (!id.empty() && id[0] == '_') {
      if (at > 0 && endPause == size && !starts.empty()) endPause = at;
      continue;
    }
    starts.push_back(at);
  }
  const int period = EspeakRate / 80;  // longer than one period of the carriers' pitch (84 Hz)
  int from = 0, to = endPause;
  int leadCount = lead.empty() ? 0 : 1;  // the lead is the one vowel "a"
  int n = static_cast<int>(starts.size());
  if (leadCount > 0 && n > leadCount) {
    from = starts[leadCount];
    int next = n > leadCount + 1 ? starts[leadCount + 1] : to;
    if (Continuant(body)) from = PeriodStart(r.samples, from + (next - from) * 3 / 10, period);
  }
  if (tail == "ta" && n >= 3) {
    // The last vowel as it decays towards the t: cut earlier, at its full
    // level, it steps down into every consonant. espeak-ng counts the t's
    // closure in the vowel, so this point is mostly in the closure and the
    // unit ends where the vowel's sound does (the quiet trim below).
    int v = starts[n - 3], t = starts[n - 2];
    to = PeriodStart(r.samples, v + (t - v) * 95 / 100, period);
  } else if (tail == "ta" && n >= 2) {
    to = starts[n - 2];
  }
  // espeak-ng starts the vowel after a lone stop at its burst: the burst
  // belongs to the stop.
  if (tail == "a" && n >= 1) to = starts.back() + (Continuant(body) ? 0 : EspeakRate * 12 / 1000);
  from = std::clamp(from, 0, size);
  to = std::clamp(to, from, size);

  // The level reference: the carrier's own vowel for a lone consonant,
  // else the unit's loudest 20 ms.
  std::vector<float> all(r.samples.begin(), r.samples.end());
  double ref = 0;
  if (consonantOnly && n >= 2) {
    int a = starts[0], b = starts[1];
    ref = WindowRms(all, a + (b - a) / 4, (b - a) / 2);
  }
  std::vector<float> in(all.begin() + from, all.begin() + to);
  if (ref <= 0) ref = LoudestRms(in, EspeakRate / 50);
  float gain = ref > 1 ? static_cast<float>(VowelLevel / ref) : 1.0f;

  // Trim quiet ends: a whole word keeps its own edges but not silence; a
  // lone stop's closure (silent, or a voice bar 20 dB below the unit's peak)
  // keeps 10 ms, or it would be heard as a pause, and the vowel before a
  // voiced one would step down into a hum.
  auto loud = [&](float x) { return std::fabs(x) > 300.0f; };
  size_t a = 0, b = in.size();
  if (!lead.empty() && !Continuant(body)) {
    float top = 0;
    for (float v : in) top = std::max(top, std::fabs(v));
    auto open = [&](float x) { return std::fabs(x) > std::max(300.0f, top / 10); };
    // After the carrier's vowel the stop may begin with that vowel's last
    // moment: it goes, or it would stop dead into the closure.
    const size_t run = EspeakRate * 5 / 1000, within = EspeakRate * 40 / 1000;
    for (size_t i = 0, quiet = 0; i < std::min(b, within); ++i) {
      quiet = open(in[i]) ? 0 : quiet + 1;
      if (quiet >= run) {
        a = i + 1 - run;
        break;
      }
    }
    size_t closure = a;
    while (a < b && !open(in[a])) ++a;
    if (a == b) a = closure;  // a weak burst: the closure is the unit
    const size_t keep = EspeakRate * 10 / 1000;
    a = std::max(closure, a > keep ? a - keep : 0);
  } else {
    while (a < b && !loud(in[a])) ++a;
  }
  while (b > a && !loud(in[b - 1])) --b;
  in = std::vector<float>(in.begin() + a, in.begin() + b);

  // A unit that begins with a vowel or glide is mostly joined after another
  // vowel: its onset, rendered from silence, is brought up to the level of
  // what follows it, so that the join does not dip.
  if (!wholeWord && (vowelStart || body == "w" || body == "y")) FlattenOnset(in, EspeakRate);

  // Every unit at one vowel level; a loud one kept below the limit.
  float peak = 0;
  for (float& v : in) {
    v *= gain;
    peak = std::max(peak, std::fabs(v));
  }
  if (peak > PeakLimit)
    for (float& v : in) v *= PeakLimit / peak;
  if (VowelEnd(name)) in = AlignCut(in);
  // Raised-cosine fades: 2 ms in; 5 ms out, so that a unit before a pause
  // ends in a decay rather than in one last pitch pulse, and a join through
  // a vowel barely dips. A vowel whose decay is shorter than that (the
  // faster the rendering, the more abruptly espeak-ng ends a vowel before
  // the t) fades for longer, up to 15 ms, until its last 8 ms lie EndDepth
  // below its loudest: as deep as the slowest rendering's vowels end by
  // themselves, so that at every rate a vowel steps down into the next
  // consonant by the same amount.
  size_t fadeIn = std::min<size_t>(in.size() / 4, EspeakRate * 2 / 1000);
  size_t fadeOut = std::min<size_t>(in.size() / 4, EspeakRate * 5 / 1000);
  for (size_t i = 0; i < fadeIn; ++i)
    in[i] *= 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * (i + 0.5f) / fadeIn);
  if (VowelEnd(name) && in.size() > 8 * fadeOut) {
    double loudest = LoudestRms(in, EspeakRate / 50);
    fadeOut = EndFade(in, fadeOut, in.size() / 4, loudest * std::pow(10.0, -EndDepth / 20));
  }
  for (size_t i = 0; i < fadeOut; ++i)
    in[in.size() - 1 - i] *= 0.5f - 0.5f * std::cos(static_cast<float>(M_PI) * (i + 0.5f) / fadeOut);
  FadeIntoSilences(in, EspeakRate * 5 / 1000);
  std::vector<float> out(in.size() / 2 + 64);
  size_t done = 0;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  if (!in.empty())
    soxr_oneshot(EspeakRate, 11025, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io,
                 &q, nullptr);
  std::vector<uint8_t> bytes(std::min<size_t>(done, 65535));
  for (size_t i = 0; i < bytes.size(); ++i) {
    float v = std::clamp(out[i] / 32768.0f, -0.95f, 0.95f);
    int s = 128 + static_cast<int>(std::lround(v * 127.0f));
    bytes[i] = static_cast<uint8_t>(std::clamp(s, 1, 255));
  }
  // A unit that came out silent is no unit: the synthesizer's fall-backs do better.
  if (std::none_of(bytes.begin(), bytes.end(), [](uint8_t s) { return s < 126 || s > 130; })) bytes.clear();
  return bytes;
}

bool StartEspeak(int rate) {
  EspeakRate = StartPhonemeRenderer();
  if (EspeakRate <= 0) return false;
  espeak_SetParameter(espeakRATE, rate, 0);
  // One pitch, no intonation: a unit cut from a falling word would make
  // every word of a sentence fall and the next jump back up.
  espeak_SetParameter(espeakRANGE, 0, 0);
  espeak_SetParameter(espeakPITCH, 45, 0);
  return true;
}

// One unit rendered by a process of its own, forked from one in which
// espeak-ng has spoken nothing: its noise and pitch flutter carry state from
// one text to the next, and a unit must sound the same whichever worker
// renders it and however many workers there are. Empty when it fails.
std::vector<uint8_t> RenderAlone(const std::string& name, bool wholeWord) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    std::vector<uint8_t> s = MakeUnit(name, wholeWord);
    uint32_t n = static_cast<uint32_t>(s.size());
    bool ok = write(fd[1], &n, 4) == 4 && (n == 0 || write(fd[1], s.data(), n) == static_cast<ssize_t>(n));
    close(fd[1]);
    _exit(ok ? 0 : 4);
  }
  close(fd[1]);
  std::vector<uint8_t> out;
  uint32_t n = 0;
  if (pid > 0 && read(fd[0], &n, 4) == 4) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
      ssize_t r = read(fd[0], out.data() + got, n - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
  }
  close(fd[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  return out;
}

// Renders units k, k+jobs, ... into a part file: name, length, samples.
void RenderPart(const std::vector<std::pair<std::string, std::string>>& units,
                const std::set<std::string>& words, int k, int jobs, int rate, const std::string& path) {
  if (!StartEspeak(rate)) _exit(3);
  std::ofstream out(path, std::ios::binary);
  for (size_t i = k; i < units.size(); i += jobs) {
    const auto& [upper, name] = units[i];
    std::vector<uint8_t> s = RenderAlone(name, words.count(upper) > 0);
    uint32_t n = static_cast<uint32_t>(s.size());
    uint8_t len = static_cast<uint8_t>(upper.size());
    out.write(reinterpret_cast<const char*>(&len), 1);
    out.write(upper.data(), len);
    out.write(reinterpret_cast<const char*>(&n), 4);
    out.write(reinterpret_cast<const char*>(s.data()), n);
  }
  out.close();
  _exit(out ? 0 : 4);
}

bool Args(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--out") o.out = next();
    else if (a == "--base") o.base = next();
    else if (a == "--rate") o.rate = std::atoi(next().c_str());
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--budget") o.budget = std::atoll(next().c_str());
    else if (a == "--corpus") o.corpus.push_back(next());
    else if (a == "--wordlist") o.wordlist = next();
    else if (a == "--rules") o.rules = next();
    else if (a == "--exceptions") o.exceptions = next();
    else if (a == "--report") o.report = next();
    else return false;
  }
  return !o.out.empty() && !o.base.empty() && o.base.size() <= 8 && o.rate > 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions opt;
  if (!Args(argc, argv, opt)) {
    std::cerr << "usage: make-diphones --out DIR --base NAME [--rate WPM] [--jobs N] [--budget BYTES]\n"
                 "         [--corpus FILE]... [--wordlist FILE] [--rules FILE --exceptions FILE]\n";
    return 2;
  }
  if (!opt.rules.empty() && !LoadTranslatorRules(opt.rules)) {
    std::cerr << "make-diphones: cannot read rules " << opt.rules << "\n";
    return 1;
  }
  if (!opt.exceptions.empty() && !LoadWordExceptions(opt.exceptions)) {
    std::cerr << "make-diphones: cannot read exceptions " << opt.exceptions << "\n";
    return 1;
  }

  AddGeneric();
  size_t generic = Inventory.size();
  diphone::State.DiphoneLookup = [](const std::string& n) {
    if (!n.empty() && n[0] == '_') return true;  // letters come from their own waves
    return Inventory.count(n) > 0;
  };

  std::vector<std::string> corpus;
  for (const auto& f : opt.corpus)
    for (const auto& t : CorpusTexts(f))
      for (const auto& g : Groups(t)) corpus.push_back(g);
  PlanCorpus(corpus);
  size_t afterCorpus = Inventory.size();

  // The word list: whatever its words still miss.
  std::vector<std::string> list;
  if (!opt.wordlist.empty())
    for (const auto& t : CorpusTexts(opt.wordlist))
      for (const auto& g : Groups(t)) list.push_back(g);
  std::map<std::string, int> misses;
  for (const auto& w : list)
    for (const auto& n : Speak(w).missing) ++misses[n];
  for (const auto& [n, count] : misses) Add(n);
  int clean = 0;
  for (const auto& w : list) {
    TOutcome o = Speak(w);
    if (o.noise == 0 && o.lost == 0) ++clean;
  }
  diphone::State.DiphoneLookup = nullptr;

  // Generic units are rendered in syllable carriers, corpus units as words.
  std::set<std::string> genericNames;
  {
    auto saved = Inventory;
    Inventory.clear();
    AddGeneric();
    for (const auto& [u, n] : Inventory) genericNames.insert(u);
    Inventory = saved;
  }
  std::set<std::string> wholeWords;
  for (const auto& [u, n] : Inventory) {
    if (genericNames.count(u)) continue;
    if (NameVowels(u) >= 2) wholeWords.insert(u);
  }

  std::vector<std::pair<std::string, std::string>> units(Inventory.begin(), Inventory.end());
  std::cerr << "make-diphones: " << units.size() << " units (" << generic << " generic, "
            << (afterCorpus - generic) << " from the program's texts, " << (units.size() - afterCorpus)
            << " from the word list)";
  if (!list.empty())
    std::cerr << "; word list clean " << clean << "/" << list.size();
  std::cerr << "\n";

  std::vector<pid_t> children;
  std::vector<std::string> parts;
  for (int k = 0; k < opt.jobs; ++k) {
    std::string part = opt.out + "/" + opt.base + ".part" + std::to_string(k);
    parts.push_back(part);
    pid_t pid = fork();
    if (pid == 0) RenderPart(units, wholeWords, k, opt.jobs, opt.rate, part);
    if (pid < 0) return 1;
    children.push_back(pid);
  }
  bool ok = true;
  for (pid_t p : children) {
    int status = 0;
    waitpid(p, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  if (!ok) {
    std::cerr << "make-diphones: rendering failed\n";
    return 1;
  }

  std::map<std::string, std::vector<uint8_t>> rendered;
  for (const auto& part : parts) {
    std::ifstream in(part, std::ios::binary);
    uint8_t len = 0;
    while (in.read(reinterpret_cast<char*>(&len), 1)) {
      std::string name(len, '\0');
      uint32_t n = 0;
      in.read(name.data(), len);
      in.read(reinterpret_cast<char*>(&n), 4);
      std::vector<uint8_t> s(n);
      in.read(reinterpret_cast<char*>(s.data()), n);
      rendered[name] = std::move(s);
    }
    std::remove(part.c_str());
  }

  std::string index, data;
  for (const auto& [name, s] : rendered) {  // std::map: byte order, prefixes first
    if (s.empty()) continue;
    if (static_cast<long long>(data.size() + s.size()) > opt.budget) {
      std::cerr << "make-diphones: budget reached, " << name << " and later left out\n";
      break;
    }
    char entry[15] = {};
    entry[0] = static_cast<char>(name.size());
    std::memcpy(entry + 1, name.data(), name.size());
    uint32_t len = static_cast<uint32_t>(s.size()), off = static_cast<uint32_t>(data.size());
    entry[9] = static_cast<char>(len & 0xFF);
    entry[10] = static_cast<char>(len >> 8);
    for (int b = 0; b < 4; ++b) entry[11 + b] = static_cast<char>((off >> (8 * b)) & 0xFF);
    index.append(entry, 15);
    data.append(reinterpret_cast<const char*>(s.data()), s.size());
  }
  std::ofstream(opt.out + "/" + opt.base + ".IND", std::ios::binary) << index;
  std::ofstream(opt.out + "/" + opt.base + ".DIF", std::ios::binary) << data;
  std::cerr << "make-diphones: " << opt.base << " " << index.size() / 15 << " units, " << data.size()
            << " bytes of samples\n";
  if (!opt.report.empty()) {
    std::ofstream r(opt.report);
    for (const auto& [u, n] : Inventory) r << u << " " << n << " " << Phonemes(n) << "\n";
  }
  return 0;
}

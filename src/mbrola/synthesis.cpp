// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbrola/synthesis.h"

#include <algorithm>
#include <cmath>

namespace mbr {
namespace {

// Joins recorded diphones into speech by adding windowed grains at output marks spaced by the
// wanted pitch. SynthReset comes first; SynthAppend lays phonemes and pitch points on one time
// line in output samples, and SynthFlush closes a sequence. SynthRead drives the work: Advance
// walks the phonemes as far as Horizon allows, PlaceMark chooses the diphones, and AddGrain sums
// into the buffer. Everything is held in S, where samples before S.final are finished and may be
// handed out.
struct TPhone {
  int number = 0;
  int64_t start = 0, length = 0;  // output samples
  int seq = 0;
  bool endsSequence = false;
  // Level matching at the centre: the gain the leading diphone ends with and
  // the one the trailing diphone starts with (set once, on first use).
  bool gainsSet = false;
  float gainA = 1, gainB = 1;
};

// Appended in rising time, which the binary search in PitchAt relies on.
struct TPoint {
  double t = 0;  // output samples
  double hz = 0;
  int seq = 0;
};

// A diphone's share of one grain: where in it, and how much.
struct TPart {
  const TDiphoneRecord* d = nullptr;
  // Source position in samples, counted from the diphone's first sample.
  double s = 0;
  double weight = 0;
};

struct TState {
  const TVoice* voice = nullptr;
  int silence = -1;
  std::vector<TPhone> phones;
  std::vector<TPoint> points;
  // Indexed by the seq of phonemes and points; the last entry is the sequence now being filled.
  std::vector<int64_t> seqStart, seqEnd;  // seqEnd -1 while open
  double endMs = 0;
  int64_t end = 0;
  // the next output mark and the one before (negative: none)
  double markT = 0, prevMarkT = -1;
  // The phoneme the next mark is tested against; earlier ones are done.
  size_t cursor = 0;
  std::vector<float> acc;
  // Positions in the whole output stream: acc[0] is sample accStart, and readPos is the next one
  // to hand out.
  int64_t accStart = 0, final = 0, readPos = 0;
};

TState S;

double Rate() { return S.voice ? S.voice->sampleRate : 16000.0; }
double BasePitch() { return S.voice ? S.voice->pitchHz100 / 100.0 : 120.0; }

double PitchAt(double t, int seq) {
  const auto& P = S.points;
  // Finds the first point later than t, so a point exactly at t counts as the one before.
  size_t hi = std::upper_bound(P.begin(), P.end(), t, [](double v, const TPoint& p) { return v < p.t; }) -
              P.begin();
  // Points of another sequence are ignored, so pitch does not carry over a flush.
  const TPoint* before = hi > 0 && P[hi - 1].seq == seq ? &P[hi - 1] : nullptr;
  const TPoint* after = hi < P.size() && P[hi].seq == seq ? &P[hi] : nullptr;
  if (before && after) {
    double span = after->t - before->t;
    if (span <= 0) return before->hz;
    // Example: 100 Hz at 0 and 200 Hz at 1000 give 125 Hz at 250. Outside the points the nearest
    // one holds.
    return before->hz + (after->hz - before->hz) * (t - before->t) / span;
  }
  if (before) return before->hz;
  if (after) return after->hz;
  return BasePitch();
}

// Marks can be placed up to here: the last phoneme waits for the one after
// it, and the pitch after the last point waits for the next point.
double Horizon() {
  if (S.phones.empty()) return 0;
  const TPhone& last = S.phones.back();
  if (last.endsSequence) return static_cast<double>(last.start + last.length);
  double h = static_cast<double>(last.start);
  // With no point yet in this sequence the limit is its start, since a later point would set the
  // pitch of everything before it. Such a sequence waits for its first point or a flush.
  if (!S.points.empty() && S.points.back().seq == last.seq) h = std::min(h, S.points.back().t);
  else h = std::min(h, static_cast<double>(S.seqStart[last.seq]));
  return h;
}

const TDiphoneRecord* Diphone(int left, int right) {
  if (left < 0 || right < 0) return nullptr;
  return FindDiphone(*S.voice, left, right);
}

// The nearest pitch mark of d to source position s: its index or -1.
long NearestMark(const TDiphoneRecord& d, double s) {
  if (d.markCount == 0) return -1;
  const uint32_t* m = S.voice->marks.data() + d.firstMark;
  // A mark packs its position and the voiced flag in one word, so the flag is masked off before
  // comparing.
  auto pos = [&](long k) { return static_cast<double>(m[k] & ~VoicedMark); };
  long lo = 0, hi = static_cast<long>(d.markCount);
  while (lo < hi) {  // first mark at or after s
    long mid = (lo + hi) / 2;
    if (pos(mid) < s) lo = mid + 1;
    else hi = mid;
  }
  if (lo == static_cast<long>(d.markCount)) return lo - 1;
  // A tie goes to the later mark: between 100 and 200, 140 picks 100 and 150 picks 200.
  if (lo > 0 && s - pos(lo - 1) < pos(lo) - s) return lo - 1;
  return lo;
}

bool VoicedAt(const TDiphoneRecord& d, double s) {
  long k = NearestMark(d, s);
  if (k < 0) return false;
  uint32_t m = S.voice->marks[d.firstMark + k];
  double period = Rate() / BasePitch();
  // A voiced mark more than one base period away says nothing about s, so the spot counts as
  // unvoiced.
  return (m & VoicedMark) && std::fabs(static_cast<double>(m & ~VoicedMark) - s) <= period;
}

// Half a Hann window of L samples, falling from 1 to 0: computed once per length.
const float* HalfWindow(long L) {
  static std::vector<std::vector<float>> cache;
  // Growing the cache moves the inner vectors but not their data, so a pointer from an earlier
  // call stays valid. AddGrain depends on this when it fetches two windows in a row.
  if (L >= static_cast<long>(cache.size())) cache.resize(static_cast<size_t>(L) + 1);
  std::vector<float>& w = cache[static_cast<size_t>(L)];
  if (w.empty()) {
    w.resize(static_cast<size_t>(L) + 1);
    // The values at k and L - k add up to 1, so neighbouring grains that overlap by L keep a
    // steady level. L must be at least 1 because it divides here.
    for (long k = 0; k <= L; ++k) w[static_cast<size_t>(k)] = static_cast<float>(0.5 * (1 + std::cos(M_PI * k / L)));
  }
  return w.data();
}

void EnsureAcc(int64_t upTo) {
  // New samples start at zero because grains are added to what is there.
  if (upTo - S.accStart > static_cast<int64_t>(S.acc.size())) S.acc.resize(static_cast<size_t>(upTo - S.accStart), 0.0f);
}

// Adds one windowed piece of a diphone around centreOut. Near a voiced mark the piece is centred
// on that mark, so that successive grains line up on the pitch periods; elsewhere it is taken at
// the exact source position.
void AddGrain(const TPart& part, int64_t centreOut, double outLeft, double outRight, int64_t clipFrom,
              int64_t clipTo) {
  const TDiphoneRecord& d = *part.d;
  const int16_t* src = S.voice->samples.data() + d.firstSample;
  double period = Rate() / BasePitch();
  long centreSrc;
  double hl = outLeft, hr = outRight;
  long k = NearestMark(d, part.s);
  const uint32_t* m = S.voice->marks.data() + d.firstMark;
  if (k >= 0 && (m[k] & VoicedMark) &&
      std::fabs(static_cast<double>(m[k] & ~VoicedMark) - part.s) <= period) {
    centreSrc = static_cast<long>(m[k] & ~VoicedMark);
    // The base period stands in where a neighbouring mark is absent or unvoiced.
    double left = period, right = period;
    if (k > 0 && (m[k - 1] & VoicedMark)) left = centreSrc - static_cast<double>(m[k - 1] & ~VoicedMark);
    if (k + 1 < static_cast<long>(d.markCount) && (m[k + 1] & VoicedMark))
      right = static_cast<double>(m[k + 1] & ~VoicedMark) - centreSrc;
    left = std::clamp(left, 0.5 * period, 2.0 * period);
    right = std::clamp(right, 0.5 * period, 2.0 * period);
    // Each side takes the shorter of output spacing and source period. At 16000 Hz with a source
    // period of 160, a 200 Hz output gives 80 and a 50 Hz output stays at 160.
    hl = std::min(hl, left);
    hr = std::min(hr, right);
  } else {
    centreSrc = std::lround(part.s);
  }
  long L = std::clamp(std::lround(hl), 1L, 4096L), R = std::clamp(std::lround(hr), 1L, 4096L);
  const float* left = HalfWindow(L);
  const float* right = HalfWindow(R);
  float weight = static_cast<float>(part.weight);
  int64_t from = std::max(centreOut - L + 1, clipFrom), to = centreOut + R;
  // A negative clipTo means the sequence is still open and has no end to clip at.
  if (clipTo >= 0) to = std::min(to, clipTo);
  if (to <= from) return;
  from = std::max(from, S.accStart);
  EnsureAcc(to);
  // Output sample o takes source sample o + shift; the stretch where that
  // lies inside the diphone is found once, then the rising half and the
  // falling half of the window run without a test per sample.
  const int64_t shift = static_cast<int64_t>(centreSrc) - centreOut;
  from = std::max(from, -shift);
  to = std::min(to, static_cast<int64_t>(d.length) - shift);
  float* acc = S.acc.data();
  const int64_t accStart = S.accStart;
  // The centre sample belongs to the first loop alone, so it is not added twice.
  const int64_t mid = std::min(to, centreOut + 1);
  for (int64_t o = from; o < mid; ++o)
    acc[o - accStart] += static_cast<float>(src[o + shift]) * left[centreOut - o] * weight;
  for (int64_t o = std::max(from, centreOut + 1); o < to; ++o)
    acc[o - accStart] += static_cast<float>(src[o + shift]) * right[o - centreOut] * weight;
}

// Root mean square over about one base period on each side of at, or 0 when that stretch is empty.
double Level(const TDiphoneRecord& d, double at) {
  long half = static_cast<long>(Rate() / BasePitch());
  long from = std::max(0L, static_cast<long>(at) - half), to = std::min(static_cast<long>(d.length), static_cast<long>(at) + half);
  if (to <= from) return 0;
  const int16_t* x = S.voice->samples.data() + d.firstSample;
  double e = 0;
  for (long k = from; k < to; ++k) e += double(x[k]) * x[k];
  return std::sqrt(e / double(to - from));
}

// The two diphones of a phoneme were cut from different carriers, so its
// centre may differ in level between them: both meet at the geometric mean
// there, ramping from their own level at the phoneme's edges.
void SetGains(TPhone& ph, const TDiphoneRecord* A, const TDiphoneRecord* B) {
  // Set before the early returns, so a phoneme lacking a diphone keeps gains of 1 and is not
  // measured again.
  ph.gainsSet = true;
  if (!A || !B) return;
  double a = Level(*A, A->centreRight), b = Level(*B, B->centreLeft);
  // Near silence the ratio of levels means little, so the gains stay at 1.
  if (a < 50 || b < 50) return;
  // Example: levels 1000 and 4000 meet at 2000, giving gains 2 and 0.5.
  double m = std::sqrt(a * b);
  ph.gainA = static_cast<float>(std::clamp(m / a, 0.25, 4.0));
  ph.gainB = static_cast<float>(std::clamp(m / b, 0.25, 4.0));
}

// One output mark at S.markT inside phone i; moves S.markT on.
void PlaceMark(size_t i) {
  TPhone& ph = S.phones[i];
  double t = S.markT;
  int prev = (i == 0 || S.phones[i - 1].endsSequence) ? S.silence : S.phones[i - 1].number;
  // Phone i + 1 exists here: Horizon keeps marks out of the last phoneme until its sequence is
  // ended.
  int next = ph.endsSequence ? S.silence : S.phones[i + 1].number;
  const TDiphoneRecord* A = Diphone(prev, ph.number);
  // A pair the voice lacks is replaced by the one from silence, and below by the one to silence.
  if (!A) A = Diphone(S.silence, ph.number);
  const TDiphoneRecord* B = Diphone(ph.number, next);
  if (!B) B = Diphone(ph.number, S.silence);
  double start = static_cast<double>(ph.start), end = static_cast<double>(ph.start + ph.length);
  double lenA = A ? double(A->centreRight) - A->boundary : 0, lenB = B ? double(B->boundary) - B->centreLeft : 0;
  // Splits the phoneme's time in proportion to the two recorded halves: lenA 300 and lenB 100 over
  // 800 samples put c at 600, so both are read at 0.5 source samples per output sample.
  double c = lenA + lenB > 0 ? start + (end - start) * lenA / (lenA + lenB) : start + (end - start) / 2;
  if (!A) c = start;
  if (!B) c = end;
  double rA = c > start ? lenA / (c - start) : 0, rB = end > c ? lenB / (end - c) : 0;
  double w = 0;
  if (A && B && c > start && end > c) {
    // Half the cross-fade around c: at most 10 ms and at most 40% of either side. The next two
    // lines keep A from running past its end and B from starting before its beginning.
    w = std::min({160.0 * Rate() / 16000.0, 0.4 * (c - start), 0.4 * (end - c)});
    if (rA > 0) w = std::min(w, (double(A->length) - A->centreRight) / rA);
    if (rB > 0) w = std::min(w, double(B->centreLeft) / rB);
    w = std::max(w, 0.0);
  }
  TPart parts[2];
  int n = 0;
  double weightB = t < c ? 0 : 1;
  // Rises from 0 at c - w through 0.5 at c to 1 at c + w; with w below one sample the switch at c
  // is abrupt.
  if (w >= 1) weightB = std::clamp((t - (c - w)) / (2 * w), 0.0, 1.0);
  if (!ph.gainsSet) SetGains(ph, A, B);
  // Reaches gainA at c and holds it through the cross-fade, while gB holds gainB until c and then
  // returns to 1.
  double gA = c > start ? 1 + (ph.gainA - 1) * std::min(1.0, (t - start) / (c - start)) : ph.gainA;
  double gB = end > c ? ph.gainB + (1 - ph.gainB) * std::max(0.0, (t - c) / (end - c)) : ph.gainB;
  if (A && weightB < 1) parts[n++] = {A, A->boundary + (t - start) * rA, (1 - weightB) * gA};
  if (B && weightB > 0) parts[n++] = {B, B->centreLeft + (t - c) * rB, weightB * gB};

  // The heavier part decides whether this mark follows the pitch or the fixed 5 ms spacing of
  // unvoiced sound.
  const TPart* main = n == 2 ? (parts[0].weight >= parts[1].weight ? &parts[0] : &parts[1]) : (n ? &parts[0] : nullptr);
  bool voiced = main && VoicedAt(*main->d, main->s);
  double spacing = voiced ? Rate() / std::clamp(PitchAt(t, ph.seq), MinPitchHz, MaxPitchHz) : 80.0 * Rate() / 16000.0;
  // The first mark of a sequence has none before it, so its own spacing serves on the left.
  double outLeft = S.prevMarkT < 0 ? spacing : t - S.prevMarkT;
  int64_t centreOut = std::llround(t);
  // Extends the buffer even when no diphone was found; those zeros are then read as silence.
  EnsureAcc(centreOut);
  int64_t clipFrom = S.seqStart[ph.seq], clipTo = S.seqEnd[ph.seq];
  for (int k = 0; k < n; ++k) AddGrain(parts[k], centreOut, outLeft, spacing, clipFrom, clipTo);
  S.prevMarkT = t;
  S.markT = t + spacing;
  // The next grain reaches back no further than this mark, so samples before it are settled; one
  // is held back.
  S.final = std::max(S.final, centreOut - 1);
}

void Advance(int64_t wantFinal) {
  if (!S.voice) return;
  double horizon = Horizon();
  while (S.final < wantFinal) {
    // Passes phonemes the mark has already gone beyond, including those of zero length, which get
    // no mark of their own.
    while (S.cursor < S.phones.size() && S.markT >= static_cast<double>(S.phones[S.cursor].start + S.phones[S.cursor].length)) {
      const TPhone& ph = S.phones[S.cursor];
      if (ph.endsSequence) {
        int64_t e = ph.start + ph.length;
        EnsureAcc(e);
        // Nothing more can fall before the end of a closed sequence, so it is released in full and
        // the next one starts its marks right there.
        S.final = std::max(S.final, e);
        S.markT = static_cast<double>(e);
        S.prevMarkT = -1;
        // Grains of the finished sequence never reach into the next one.
        if (static_cast<int64_t>(S.acc.size()) + S.accStart > e) S.acc.resize(static_cast<size_t>(e - S.accStart));
      }
      ++S.cursor;
    }
    // Stops short of the request when later marks still depend on phonemes or points to come.
    if (S.cursor >= S.phones.size() || S.markT >= horizon) break;
    PlaceMark(S.cursor);
  }
}

}  // namespace

void SynthReset(const TVoice* voice) {
  S = TState();
  // Only the pointer is kept: the voice must outlive its use here, and a change to its names calls
  // for another reset.
  S.voice = voice;
  S.silence = voice ? PhonemeNumber(*voice, "_") : -1;
  S.seqStart.push_back(0);
  S.seqEnd.push_back(-1);
}

void SynthAppend(int phoneme, double durationMs, const std::vector<TPitchPoint>& points) {
  if (!S.voice) return;
  int seq = static_cast<int>(S.seqStart.size()) - 1;
  TPhone ph;
  ph.number = phoneme;
  ph.seq = seq;
  ph.start = S.end;
  S.endMs += durationMs;
  // Rounds the running total, not each duration, so errors do not add up. At 16000 Hz three
  // phonemes of 10.03 ms end at 160, 321 and 481.
  S.end = std::llround(S.endMs * Rate() / 1000.0);
  ph.length = S.end - ph.start;
  for (const TPitchPoint& p : points)
    S.points.push_back({static_cast<double>(ph.start) + ph.length * p.position / 100.0, p.hz, seq});
  S.phones.push_back(ph);
}

void SynthFlush() {
  // A flush with nothing queued, or a second one in a row, opens no empty sequence.
  if (!S.voice || S.phones.empty() || S.phones.back().endsSequence) return;
  S.phones.back().endsSequence = true;
  S.seqEnd.back() = S.end;
  S.seqStart.push_back(S.end);
  S.seqEnd.push_back(-1);
}

// Gives -1 at the start of a sequence, which Queue takes as silence before the phoneme.
int SynthLastPhoneme() {
  if (S.phones.empty() || S.phones.back().endsSequence) return -1;
  return S.phones.back().number;
}

size_t SynthRead(float* out, size_t count) {
  if (!S.voice || count == 0) return 0;
  Advance(S.readPos + static_cast<int64_t>(count));
  // Finished samples are further limited to those the buffer holds, so a read may give fewer than
  // count.
  int64_t ready = std::min<int64_t>(S.final, S.accStart + static_cast<int64_t>(S.acc.size()));
  size_t n = static_cast<size_t>(std::clamp<int64_t>(ready - S.readPos, 0, static_cast<int64_t>(count)));
  for (size_t k = 0; k < n; ++k) out[k] = S.acc[static_cast<size_t>(S.readPos - S.accStart) + k];
  S.readPos += static_cast<int64_t>(n);
  // Read samples are erased in blocks of over 65536, since each erase moves the rest; accStart
  // moves along so positions keep their meaning.
  if (S.readPos - S.accStart > (1 << 16)) {
    size_t drop = static_cast<size_t>(S.readPos - S.accStart);
    S.acc.erase(S.acc.begin(), S.acc.begin() + static_cast<long>(drop));
    S.accStart = S.readPos;
  }
  return n;
}

}  // namespace mbr

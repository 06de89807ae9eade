// SPDX-License-Identifier: GPL-3.0-or-later
// Measurements of synthesized sound: pitch by normalised autocorrelation,
// and the level of short frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace measure {

struct TPitch {
  double hz = 0;
  double clarity = 0;  // the autocorrelation at that lag, 0 to 1
};

// The pitch of the window of `window` samples centred on `centre`, searched
// between minHz and maxHz, with the lag refined between samples.
inline TPitch PitchAt(const std::vector<short>& x, long centre, int rate, double minHz = 60, double maxHz = 400,
                      long window = 0) {
  if (window == 0) window = static_cast<long>(rate * 0.030);
  long lo = static_cast<long>(rate / maxHz), hi = static_cast<long>(rate / minHz);
  long a = centre - window / 2 - hi / 2;
  if (a < 0 || a + window + hi + 1 >= static_cast<long>(x.size())) return {};
  std::vector<double> r(static_cast<size_t>(hi + 2), 0.0);
  for (long lag = lo - 1; lag <= hi + 1; ++lag) {
    double c = 0, e0 = 0, e1 = 0;
    for (long i = 0; i < window; ++i) {
      double u = x[a + i], v = x[a + i + lag];
      c += u * v, e0 += u * u, e1 += v * v;
    }
    r[static_cast<size_t>(lag)] = e0 > 0 && e1 > 0 ? c / std::sqrt(e0 * e1) : 0;
  }
  // The first lag whose correlation comes close to the best one: octave
  // errors towards half the pitch are avoided.
  double best = 0;
  for (long lag = lo; lag <= hi; ++lag) best = std::max(best, r[static_cast<size_t>(lag)]);
  if (best <= 0) return {};
  long pick = lo;
  for (long lag = lo; lag <= hi; ++lag) {
    double v = r[static_cast<size_t>(lag)];
    if (v >= 0.9 * best && v >= r[static_cast<size_t>(lag - 1)] && v >= r[static_cast<size_t>(lag + 1)]) {
      pick = lag;
      break;
    }
  }
  double y0 = r[static_cast<size_t>(pick - 1)], y1 = r[static_cast<size_t>(pick)], y2 = r[static_cast<size_t>(pick + 1)];
  double den = y0 - 2 * y1 + y2, shift = den != 0 ? 0.5 * (y0 - y2) / den : 0;
  return {rate / (pick + std::clamp(shift, -0.5, 0.5)), y1};
}

// Root mean square of [from, to).
inline double Rms(const std::vector<short>& x, long from, long to) {
  from = std::max(0L, from);
  to = std::min(static_cast<long>(x.size()), to);
  if (to <= from) return 0;
  double e = 0;
  for (long i = from; i < to; ++i) e += double(x[i]) * x[i];
  return std::sqrt(e / double(to - from));
}

}  // namespace measure

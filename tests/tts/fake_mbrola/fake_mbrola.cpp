// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the diphone synthesis library: every phoneme line becomes
// its duration of sine at the line's pitch (silence for "_" and "#"), and
// every call is logged so tests can see what the engine asked. Built twice:
// complete, and lacking one exported name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Log;
std::vector<short> Pending;
int Error = 0;
int Exact = -1;  // the next flush gives exactly this many samples, and writes none
std::string Refused = "\x01";
double Phase = 0;
double LastHz = 120;
int Freq = 16000;
float Volume = 1.0f;
int NoError = 0;

void Note(const std::string& s) { Log += s + "\n"; }

void Silence(int n) { Pending.insert(Pending.end(), static_cast<size_t>(n), 0); }

void Sine(int n, const std::vector<std::pair<double, double>>& points) {
  for (int i = 0; i < n; ++i) {
    const double at = 100.0 * i / n;
    double hz = LastHz;
    double prevPos = 0, prevHz = LastHz;
    for (const auto& [pos, value] : points) {
      if (at < pos) {
        hz = pos > prevPos ? prevHz + (value - prevHz) * (at - prevPos) / (pos - prevPos) : value;
        break;
      }
      prevPos = pos;
      prevHz = value;
      hz = value;
    }
    Phase += 2 * M_PI * hz / 16000.0;
    Pending.push_back(static_cast<short>(8000 * Volume * std::sin(Phase)));
  }
  if (!points.empty()) LastHz = points.back().second;
}

}  // namespace

extern "C" {

int init_MBR(const char* path) {
  Note(std::string("init ") + path);
  Pending.clear();
  Error = 0;
  LastHz = 120;
  return std::strstr(path, "refuse") ? -1 : 0;
}

int write_MBR(const char* text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  Note("write " + line);
  if (line.empty() || line[0] == ';') return 0;
  // A library that breaks part way through a run: from the n-th phoneme on
  // every line fails (FAKE_MBROLA_FAIL_AT, for the program run whole).
  static const long failAt = std::getenv("FAKE_MBROLA_FAIL_AT") ? std::atol(std::getenv("FAKE_MBROLA_FAIL_AT")) : 0;
  static long written = 0;
  if (failAt > 0 && ++written >= failAt) {
    Error = 9;
    return -1;
  }
  std::istringstream in(line);
  std::string name;
  double duration = 0;
  in >> name;
  if (!(in >> duration) || duration < 0) {
    Error = 1;
    return -1;
  }
  std::vector<std::pair<double, double>> points;
  double pos, hz;
  while (in >> pos) {
    if (!(in >> hz)) {
      Error = 1;
      return -1;
    }
    points.emplace_back(pos, hz);
  }
  if (!in.eof()) {
    Error = 1;
    return -1;
  }
  if (name == Refused) {
    Error = 2;
    return -1;
  }
  Error = 0;
  if (Exact >= 0) return 0;
  const int n = static_cast<int>(duration * 16);
  if (name == "_" || name == "#") Silence(n);
  else Sine(n, points);
  return 0;
}

int flush_MBR(void) {
  Note("flush");
  if (Exact >= 0) {
    Pending.insert(Pending.end(), static_cast<size_t>(Exact), 1000);
    Exact = -1;
  }
  return 1;
}

int read_MBR(short* buffer, int wanted) {
  const int n = std::min<int>(wanted, static_cast<int>(Pending.size()));
  if (n > 0) std::memcpy(buffer, Pending.data(), sizeof(short) * static_cast<size_t>(n));
  Pending.erase(Pending.begin(), Pending.begin() + n);
  return n;
}

void reset_MBR(void) {
  Note("reset");
  Pending.clear();
  Error = 0;
}

void close_MBR(void) { Note("close"); }
int lastError_MBR(void) { return Error; }
int lastErrorStr_MBR(char* buffer, int length) {
  std::snprintf(buffer, static_cast<size_t>(length), "%s", Error ? "bad line" : "");
  return Error;
}
void setNoError_MBR(int v) {
  NoError = v;
  Note("setNoError " + std::to_string(v));
}
int getNoError_MBR(void) { return NoError; }
void setFreq_MBR(int f) { Freq = f; }
int getFreq_MBR(void) { return Freq; }
void setVolumeRatio_MBR(float v) { Volume = v; }
float getVolumeRatio_MBR(void) { return Volume; }
void getVersion_MBR(char* buffer, int length) { std::snprintf(buffer, static_cast<size_t>(length), "fake 1"); }
int getDatabaseInfo_MBR(char* buffer, int length, int) {
  std::snprintf(buffer, static_cast<size_t>(length), "fake");
  return 0;
}
void init_rename_MBR(void) {}
void readtype_MBR(void) {}
void setParser_MBR(void) {}
void init_Phone(void) {}
void reset_Phone(void) {}
void close_Phone(void) {}
#ifndef FAKE_MBROLA_INCOMPLETE
void appendf0_Phone(void) {}
#endif

// For the tests.
int fake_log(char* buffer, int length) {
  std::snprintf(buffer, static_cast<size_t>(length), "%s", Log.c_str());
  return static_cast<int>(Log.size());
}
void fake_clear_log(void) { Log.clear(); }
void fake_exact_samples(int n) { Exact = n; }
void fake_refuse(const char* name) { Refused = name ? name : "\x01"; }

}  // extern "C"

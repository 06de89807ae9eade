// SPDX-License-Identifier: GPL-3.0-or-later
// make-waves: records the program's wave data with espeak-ng.
//
//   make-waves [--espeak PROG] [--voice NAME] [--jobs N]
//              --out DIR [--tones] TABLE... [--out DIR TABLE...]...
//
// Each table's rows become DIR/name.wav for the --out given before it;
// --tones adds the dial tones and the key click to that directory. Every
// file is 11025 Hz, 8-bit, mono behind a 44-byte header, cut of silence at
// both ends so that recorded words join without gaps.
#include <csignal>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "espeak_run.h"
#include "platform/text_bytes.h"
#include "wave8.h"
#include "wave_table.h"

namespace {

using namespace waves;

// |s - 128| at or below this counts as silence; a few milliseconds of it
// stay at each end so that the word's own onset and decay are not clipped.
constexpr int TrimThreshold = 3;
constexpr int TrimMargin = WaveRate * 4 / 1000;
constexpr int FadeLength = WaveRate * 2 / 1000;
// Loudest sample of every recording, as a fraction of full scale.
constexpr float PeakTarget = 0.85f;
constexpr float MaxGain = 8.0f;
constexpr int DtmfMilliseconds = 100;

struct TJob {
  TWaveRow row;
  std::string dir;
};

struct TOptions {
  std::string espeak = "espeak-ng";
  std::string voice = "pt-br";
  unsigned jobs = 0;
  std::vector<TJob> work;
  std::vector<std::string> toneDirs;
  std::vector<std::string> errors;
};

void Usage() {
  std::fprintf(stderr,
               "usage: make-waves [--espeak PROG] [--voice NAME] [--jobs N] --out DIR [--tones] TABLE... "
               "[--out DIR TABLE...]...\n");
}

bool ParseArgs(int argc, char** argv, TOptions& o) {
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        o.errors.push_back(a + " wants a value");
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (a == "--espeak") {
      if (!value(o.espeak)) return false;
    } else if (a == "--voice") {
      if (!value(o.voice)) return false;
    } else if (a == "--jobs") {
      std::string n;
      if (!value(n)) return false;
      o.jobs = unsigned(std::max(1, std::atoi(n.c_str())));
    } else if (a == "--out") {
      if (!value(dir)) return false;
    } else if (a == "--tones") {
      if (dir.empty()) {
        o.errors.push_back("--tones before any --out");
        return false;
      }
      o.toneDirs.push_back(dir);
    } else if (!a.empty() && a[0] == '-') {
      o.errors.push_back("unknown option " + a);
      return false;
    } else {
      if (dir.empty()) {
        o.errors.push_back("table " + a + " before any --out");
        return false;
      }
      TTableResult t;
      ReadWaveTable(a, t);
      o.errors.insert(o.errors.end(), t.errors.begin(), t.errors.end());
      for (auto& row : t.rows) o.work.push_back({row, dir});
    }
  }
  if (o.work.empty() && o.toneDirs.empty()) {
    o.errors.push_back("nothing to make");
    return false;
  }
  return true;
}

using plat::Lower;

// The program finds its waves without regard to case, so two rows whose
// names differ only in case would overwrite each other.
void CheckDuplicates(TOptions& o) {
  std::map<std::string, std::string> seen;
  std::vector<TJob> kept;
  for (auto& j : o.work) {
    std::string key = j.dir + "/" + Lower(j.row.name);
    auto [it, fresh] = seen.emplace(key, j.row.where);
    if (!fresh) {
      o.errors.push_back(j.row.where + ": " + j.row.name + " already made at " + it->second);
      continue;
    }
    kept.push_back(j);
  }
  o.work.swap(kept);
}

std::string PathOf(const std::string& dir, const std::string& name) { return dir + "/" + name + ".wav"; }

bool MakeRecording(const TOptions& o, const TJob& job, std::string& error) {
  TVoiceCall call{o.espeak, o.voice, job.row.pitch, job.row.speed};
  TSynthResult s = RunEspeak(call, job.row.text);
  if (!s.ok) {
    error = s.error;
    return false;
  }
  TParseResult p = ParseWave(s.wave);
  if (!p.ok) {
    error = "voice output: " + p.error;
    return false;
  }
  float peak = 0;
  for (float x : p.pcm.samples) peak = std::max(peak, std::fabs(x));
  float gain = peak > 0 ? std::min(MaxGain, PeakTarget / peak) : 1.0f;
  TConvertResult c = ToWave8(p.pcm, gain);
  if (!c.ok) {
    error = c.error;
    return false;
  }
  std::vector<uint8_t> samples = TrimSilence(c.samples, TrimThreshold, TrimMargin);
  if (samples.empty()) {
    error = "the voice said nothing for \"" + job.row.text + "\"";
    return false;
  }
  FadeEdges(samples, FadeLength);
  return WriteWaveFile(PathOf(job.dir, job.row.name), samples, error);
}

bool MakeTones(const std::string& dir, std::vector<std::string>& errors) {
  struct TTone {
    const char* name;
    char key;
  };
  // '*' cannot stand in a file name the program builds, so its tone is X.
  static const TTone tones[] = {{"dtmf_0", '0'}, {"dtmf_1", '1'}, {"dtmf_2", '2'}, {"dtmf_3", '3'},
                                {"dtmf_4", '4'}, {"dtmf_5", '5'}, {"dtmf_6", '6'}, {"dtmf_7", '7'},
                                {"dtmf_8", '8'}, {"dtmf_9", '9'}, {"dtmf_#", '#'}, {"dtmf_X", '*'}};
  bool ok = true;
  std::string error;
  for (const TTone& t : tones) {
    int low = 0, high = 0;
    DtmfFrequencies(t.key, low, high);
    if (!WriteWaveFile(PathOf(dir, t.name), DtmfTone(low, high, DtmfMilliseconds), error)) {
      errors.push_back(error);
      ok = false;
    }
  }
  // The leading 0 of an extended key: a tick, not a word.
  if (!WriteWaveFile(PathOf(dir, "_0"), SoftClick(), error)) {
    errors.push_back(error);
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  auto start = std::chrono::steady_clock::now();
  TOptions o;
  if (!ParseArgs(argc, argv, o)) {
    for (auto& e : o.errors) std::fprintf(stderr, "make-waves: %s\n", e.c_str());
    Usage();
    return 2;
  }
  CheckDuplicates(o);

  std::vector<std::string> dirs = o.toneDirs;
  for (auto& j : o.work) dirs.push_back(j.dir);
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  for (auto& d : dirs) {
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    if (ec) o.errors.push_back("cannot create " + d + ": " + ec.message());
  }

  for (auto& d : o.toneDirs) MakeTones(d, o.errors);

  std::atomic<size_t> next{0};
  std::atomic<size_t> made{0};
  std::mutex errorLock;
  auto worker = [&] {
    for (size_t i; (i = next++) < o.work.size();) {
      std::string error;
      if (MakeRecording(o, o.work[i], error)) {
        ++made;
      } else {
        std::lock_guard<std::mutex> lock(errorLock);
        o.errors.push_back(o.work[i].row.where + ": " + o.work[i].row.name + ": " + error);
      }
    }
  };
  unsigned n = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  n = unsigned(std::min<size_t>(n, std::max<size_t>(1, o.work.size())));
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < n; ++k) pool.emplace_back(worker);
  for (auto& t : pool) t.join();

  std::sort(o.errors.begin(), o.errors.end());
  for (auto& e : o.errors) std::fprintf(stderr, "make-waves: %s\n", e.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("make-waves: %zu recordings, %zu tone sets, %zu errors, %.1f s\n", made.load(), o.toneDirs.size(),
              o.errors.size(), seconds);
  return o.errors.empty() ? 0 : 1;
}

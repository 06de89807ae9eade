// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesis library with the generated voice, on the engine's phoneme
// lines for generated sentences: timing, silences, pitch, speed, size.
//
//   build/bench_mbrola_voice [--tune] [--count N] [--no-espeak] [--praat N]
//
// --praat N checks the pitch of the first N utterances again with Praat's
// own tracker (when praat is installed).
//
// 400 sentences are generated from a fixed seed and split once: the first
// 200 are for tuning (--tune), the last 200 are the ones reported.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../tests/mbrola/measure.h"
#include "mbrola/mbrola.h"
#include "platform/cp1252.h"
#include "platform/wave_image.h"
#include "tts/text_to_phonemes.h"

// Generates Portuguese sentences, turns each into phoneme lines, synthesizes them and compares the
// samples with what those lines asked for. Parse lays the lines out on a time axis in
// milliseconds, Synthesize gives 16 kHz samples on the same axis, and Measure sets one against the
// other, adding its results to a single TStats that main reduces to medians and percentiles at the
// end. The engine data must be loaded before any text is converted, and the voice opened before
// Synthesize runs, since the synthesizer is one global state between init_MBR and close_MBR.
extern char** environ;

namespace {

// ------------------------------------------------------------ sentences

const char* const Subjects[] = {"O menino", "A professora", "Meu irmão", "A vizinha do lado", "Os alunos",
                                "Você", "Nós", "O cachorro", "A empresa", "Minha avó", "O técnico",
                                "As crianças", "Ele", "Ela", "O motorista do ônibus", "A cidade inteira"};
const char* const Verbs[] = {"comprou", "encontrou", "quer", "viu", "esqueceu", "trouxe", "pintou",
                             "procura", "vendeu", "leu", "guardou", "escreveu", "consertou", "pediu"};
const char* const Objects[] = {"um livro novo", "a chave do carro", "três laranjas", "o jornal de domingo",
                               "uma carta comprida", "o telefone", "a janela azul", "dois cadernos",
                               "um presente bonito", "a receita da sopa", "o mapa do Brasil", "pão quente"};
const char* const Places[] = {"na escola", "em casa", "no mercado", "perto do rio", "na praia",
                              "no centro da cidade", "debaixo da mesa", "no trabalho", "em São Paulo"};
// These begin in lower case because they also stand in mid-sentence, after "Não, ". Where one
// opens a sentence, Sentences raises its first byte.
const char* const Times[] = {"ontem", "hoje de manhã", "na semana passada", "depois do almoço",
                             "às oito horas", "no fim do ano", "agora", "de noite"};
const char* const Questions[] = {"Onde", "Quando", "Por que", "Como", "Com quem"};
const char* const Exclaims[] = {"Que dia bonito", "Parabéns", "Cuidado com o degrau", "Muito obrigado",
                                "Que surpresa boa", "Bem-vindo"};
const char* const Tails[] = {"mas ninguém percebeu", "e depois voltou para casa", "porque estava chovendo",
                             "enquanto o sol nascia", "sem dizer nada", "e ficou muito feliz"};

// N is deduced from the array, so a list can grow without a count to update. The distribution
// includes both ends, hence N - 1. Each call draws from the shared generator, so one more or one
// fewer call changes every sentence after it.
template <size_t N>
std::string Pick(std::mt19937& rng, const char* const (&list)[N]) {
  return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// The seed is constant, so a build gives the same list on every run, and the tuning and check
// halves stay the same sentences. Changing a word list, the kinds or the number of draws changes
// both halves, and figures from before and after no longer compare.
std::vector<std::string> Sentences(size_t count) {
  std::mt19937 rng(20261222);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    // Six equally likely values for five patterns: 0 and 1 share the plain statement, which makes
    // it about a third of the set. Kinds 3 to 5 carry punctuation inside the sentence as well as
    // at its end.
    int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    std::string s;
    std::string subject = Pick(rng, Subjects), verb = Pick(rng, Verbs), object = Pick(rng, Objects);
    if (kind <= 1) {
      s = subject + " " + verb + " " + object + " " + Pick(rng, Places) + ".";
    } else if (kind == 2) {
      std::string q = Pick(rng, Questions);
      std::string who = subject;
      // The subject now follows the question word, as in "Onde o menino viu o telefone?". Every
      // subject starts with an ASCII letter, so changing one byte is enough. The cast to unsigned
      // char matters because tolower is undefined for negative values.
      who[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(who[0])));
      s = q + " " + who + " " + verb + " " + object + "?";
    } else if (kind == 3) {
      s = Pick(rng, Times) + ", " + subject + " " + verb + " " + object + ", " + Pick(rng, Tails) + ".";
      s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    } else if (kind == 4) {
      s = Pick(rng, Exclaims) + "! " + subject + " " + verb + " " + object + ".";
    } else {
      s = subject + " " + verb + " " + object + "? Não, " + Pick(rng, Times) + " " + Pick(rng, Places) + ".";
    }
    out.push_back(s);
  }
  return out;
}

// ------------------------------------------------------------ phoneme lines

struct TLine {
  std::string name;
  double startMs = 0, ms = 0;
  std::vector<std::pair<double, double>> points;  // absolute ms, Hz
};

// Each line is a name, a duration in ms and then pairs of position in percent and pitch in Hz.
// With 200 ms already laid out, "a 100 50 120" starts at 200, puts 120 Hz at 250 and moves the
// next line to 300. Lines that are empty, start with ';' or lack a duration are skipped and take
// no time.
std::vector<TLine> Parse(const std::vector<std::string>& lines) {
  std::vector<TLine> out;
  double t = 0;
  for (const auto& l : lines) {
    if (l.empty() || l[0] == ';') continue;
    TLine p;
    char name[16];
    int used = 0;
    double ms = 0;
    // The width 15 leaves room for the terminator in name[16]. %n is not counted in sscanf's
    // result, so 2 means that both name and duration were read, and used then tells where the
    // pitch pairs begin.
    if (std::sscanf(l.c_str(), "%15s %lf%n", name, &ms, &used) < 2) continue;
    p.name = name;
    p.startMs = t;
    p.ms = ms;
    const char* rest = l.c_str() + used;
    double pos, hz;
    int more = 0;
    while (std::sscanf(rest, "%lf %lf%n", &pos, &hz, &more) == 2) {
      p.points.push_back({t + ms * pos / 100, hz});
      rest += more;
    }
    t += ms;
    out.push_back(p);
  }
  return out;
}

// Linear between neighbouring points and held flat outside them: with 120 Hz at 100 ms and 140 Hz
// at 200 ms, 150 ms gives 130, 50 ms gives 120 and 300 ms gives 140. The points must be in time
// order. Two points at the same time make a step, the later one holding from that moment on.
double TargetAt(const std::vector<std::pair<double, double>>& pts, double ms) {
  if (pts.empty()) return 0;
  if (ms <= pts.front().first) return pts.front().second;
  for (size_t k = 1; k < pts.size(); ++k)
    if (ms < pts[k].first) {
      double a = pts[k - 1].first, b = pts[k].first;
      return b > a ? pts[k - 1].second + (pts[k].second - pts[k - 1].second) * (ms - a) / (b - a) : pts[k].second;
    }
  return pts.back().second;
}

// Feeds one line at a time and drains the output after each, so the samples are collected in
// order. The reset at the start keeps one utterance from carrying into the next. An error on a
// line resets the synthesizer and the loop goes on with the next line.
std::vector<short> Synthesize(const std::vector<std::string>& lines) {
  std::vector<short> out;
  short buf[16000];
  reset_MBR();
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line is passed on only when it is the last one; inside the list it is dropped.
    if (lines[i].empty() && i + 1 < lines.size()) continue;
    write_MBR((lines[i] + "\r\n").c_str());
    if (lastError_MBR() != 0) reset_MBR();
    for (int n; (n = read_MBR(buf, 16000)) > 0;) out.insert(out.end(), buf, buf + n);
  }
  // Samples still held back after the last line come out only after the flush, so the drain loop
  // has to run once more. Without it the end of the utterance could be missing and the length
  // check would count it as short.
  flush_MBR();
  for (int n; (n = read_MBR(buf, 16000)) > 0;) out.insert(out.end(), buf, buf + n);
  return out;
}

// Names must match exactly, case included. The affricates tS and dZ belong here because they too
// begin with a closure, which sounds like more of the pause before them.
bool IsStop(const std::string& n) {
  return n == "p" || n == "b" || n == "t" || n == "d" || n == "k" || n == "g" || n == "tS" || n == "dZ";
}
bool IsVowelLike(const std::string& n) {
  static const char* const v[] = {"a", "E", "e", "i", "O", "o", "u", "@", "I", "U", "an", "en",
                                  "in", "on", "un", "y", "w", "m", "n", "J", "l", "L"};
  for (const char* x : v)
    if (n == x) return true;
  return false;
}

// Totals over all utterances; Measure only adds to them. startErr and endErr hold signed
// milliseconds and get an entry only for silences that were found, so their size is the base of
// the "within 10 ms" counts, not silences. pitchErr holds absolute fractions, 0.02 being 2%.
struct TStats {
  int utterances = 0, lengthOk = 0;
  double lengthWorst = 0;
  int silences = 0, silenceFound = 0, startOk = 0, endOk = 0, endsBeforeOther = 0, endOkBeforeOther = 0;
  std::vector<double> startErr, endErr;
  int frames = 0, framesOk = 0;
  std::vector<double> pitchErr;
  std::vector<double> joinStep, plainStep;  // dB
  std::vector<double> joinClarity, plainClarity;
};

void Measure(const std::vector<TLine>& lines, const std::vector<short>& w, TStats& s) {
  constexpr double Sr = 16000;
  double total = 0;
  std::vector<std::pair<double, double>> points;
  for (const auto& l : lines) {
    total += l.ms;
    points.insert(points.end(), l.points.begin(), l.points.end());
  }
  ++s.utterances;
  // At 16000 samples per second, 19600 samples last 1225 ms; against lines adding up to 1234 ms
  // the difference is 9, which still passes.
  double diff = std::fabs(w.size() / Sr * 1000 - total);
  s.lengthWorst = std::max(s.lengthWorst, diff);
  if (diff <= 10) ++s.lengthOk;

  // Silence by energy: 5 ms frames quieter than 40 dB under the loudest.
  size_t hop = 80;
  std::vector<double> level;
  double peak = 0;
  for (size_t a = 0; a + hop <= w.size(); a += hop) {
    level.push_back(measure::Rms(w, static_cast<long>(a), static_cast<long>(a + hop)));
    peak = std::max(peak, level.back());
  }
  // A hundredth of the peak amplitude is 40 dB below it. Frames outside the sound count as quiet,
  // so a pause at the very end is still found when its middle falls past the last whole frame.
  auto quiet = [&](long f) { return f < 0 || f >= static_cast<long>(level.size()) || level[f] < peak * 0.01; };
  // Runs of pause lines are one silence.
  for (size_t i = 0; i < lines.size();) {
    if (lines[i].name != "_") {
      ++i;
      continue;
    }
    size_t j = i;
    double from = lines[i].startMs, to = from;
    while (j < lines.size() && lines[j].name == "_") to = lines[j].startMs + lines[j].ms, ++j;
    bool first = i == 0, last = j == lines.size();
    size_t after = j, before = i;
    // Moving on before the checks below is what lets their continue statements end this turn
    // without looping on the same pause; before and after keep the neighbours' positions.
    i = j;
    if (to - from < 20) continue;
    ++s.silences;
    // There are 16 samples per ms and 80 per frame, so a pause from 200 to 300 ms is probed at 250
    // * 16 / 80 = frame 50. The search starts in the middle and widens both ways, so sound running
    // over either edge shows as an error and not as a missing silence.
    long mid = static_cast<long>((from + to) / 2 * 16 / hop);
    if (!quiet(mid)) continue;
    ++s.silenceFound;
    long a = mid, b = mid;
    while (a > 0 && quiet(a - 1)) --a;
    while (b + 1 < static_cast<long>(level.size()) && quiet(b + 1)) ++b;
    double startMs = a * hop / 16.0, endMs = (b + 1) * hop / 16.0;
    // A positive start error means the sound before ran on into the pause; a negative end error
    // means the next sound came early. At the outer edges of the utterance there is no neighbour
    // to measure against, so the error counts as 0. The frames limit the resolution to 5 ms.
    double e0 = first ? 0 : startMs - from, e1 = last ? 0 : endMs - to;
    s.startErr.push_back(e0);
    s.endErr.push_back(e1);
    if (std::getenv("BENCH_VERBOSE") && (std::fabs(e0) > 10 || std::fabs(e1) > 10))
      std::fprintf(stderr, "silence %.0f-%.0f ms: start %+.1f after %s, end %+.1f before %s\n", from, to, e0,
                   !first ? lines[before - 1].name.c_str() : "-", e1, last ? "-" : lines[after].name.c_str());
    if (std::fabs(e0) <= 10) ++s.startOk;
    if (std::fabs(e1) <= 10) ++s.endOk;
    // A stop after the pause keeps it quiet through its closure.
    if (last || !IsStop(lines[after].name)) {
      ++s.endsBeforeOther;
      if (std::fabs(e1) <= 10) ++s.endOkBeforeOther;
    }
  }

  // Level steps: across a voiced phoneme's centre, where two diphones meet,
  // against the same measure a quarter of the way in, inside one diphone.
  for (const auto& l : lines) {
    // With 60 ms or more, the quarter point lies at least 15 ms in. The level windows reach about
    // 8.4 ms to each side, so they stay inside the phoneme and stop short of its centre, where the
    // join is.
    if (!IsVowelLike(l.name) || l.ms < 60) continue;
    auto step = [&](double ms) {
      // 16000 / 118 is an integer division giving 135 samples, about one period at 118 Hz. When
      // either side is nearly silent the result is -1, which no real step can be since steps are
      // absolute values; the checks below leave it out.
      long at = static_cast<long>(ms * 16), p = 16000 / 118;
      double a = measure::Rms(w, at - p, at), b = measure::Rms(w, at, at + p);
      return a > 30 && b > 30 ? std::fabs(20 * std::log10(b / a)) : -1.0;
    };
    double j = step(l.startMs + l.ms / 2), q = step(l.startMs + l.ms / 4);
    if (j >= 0) s.joinStep.push_back(j);
    if (q >= 0) s.plainStep.push_back(q);
    // Periods out of phase at a join would show as a drop in periodicity.
    s.joinClarity.push_back(measure::PitchAt(w, static_cast<long>((l.startMs + l.ms / 2) * 16), 16000, 50, 400, 320).clarity);
    s.plainClarity.push_back(measure::PitchAt(w, static_cast<long>((l.startMs + l.ms / 4) * 16), 16000, 50, 400, 320).clarity);
  }

  // Pitch every 10 ms inside vowels, nasals, liquids and glides.
  for (const auto& l : lines) {
    if (!IsVowelLike(l.name)) continue;
    // The 15 ms margin is half of the 480-sample window, which keeps neighbouring sounds out of
    // it. A phoneme of 100 ms gives the 8 frames from 15 to 85, one shorter than 30 ms gives none.
    for (double ms = l.startMs + 15; ms <= l.startMs + l.ms - 15; ms += 10) {
      measure::TPitch p = measure::PitchAt(w, static_cast<long>(ms * 16), 16000, 50, 400, 480);
      // Frames without a clear pitch are left out altogether and do not count as misses, so the
      // percentage printed is of voiced frames only.
      if (p.clarity < 0.75) continue;
      double target = 0;
      // The mean of five targets from 15 ms before to 15 ms after. On a straight slope it equals
      // the target at the centre; at a bend it does not: targets of 105, 112.5, 120, 120 and 120
      // give 115.5.
      for (int k = -2; k <= 2; ++k) target += TargetAt(points, ms + 7.5 * k) / 5;  // over the 30 ms window
      double err = (p.hz - target) / target;
      ++s.frames;
      if (std::fabs(err) <= 0.05) ++s.framesOk;
      s.pitchErr.push_back(std::fabs(err));
    }
  }
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  for (double& x : v) x = std::fabs(x);
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

// Seconds from before the spawn until the process has ended, so starting the program and writing
// the file are included. Returns -1 when it cannot be started or ends with an error. The text goes
// as an argument of its own, with no shell to quote it for.
double RunEspeak(const std::string& utf8, const std::string& wav) {
  auto t0 = std::chrono::steady_clock::now();
  const char* argv[] = {"espeak-ng", "-v", "pt-br", "-w", wav.c_str(), utf8.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void WriteWave(const std::string& path, const std::vector<short>& w) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  uint8_t header[plat::kWaveHeaderSize];
  plat::WriteWaveHeader(header, plat::PcmWaveFormat(16000, 16, 1), static_cast<uint32_t>(w.size() * 2));
  std::fwrite(header, 1, sizeof header, f);
  std::fwrite(w.data(), 2, w.size(), f);
  std::fclose(f);
}

// The same frames as Measure, with Praat's autocorrelation pitch instead of ours.
void PraatCheck(const std::vector<std::pair<std::vector<TLine>, std::vector<short>>>& items) {
  // The process id in the name keeps two benches running at once from overwriting each other's
  // files.
  std::string dir = std::filesystem::temp_directory_path().string() + "/bench_mbrola_praat_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string script = dir + "/pitch.praat";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f,
                 "form Pitch\n  sentence file x.wav\nendform\ns = Read from file: file$\n"
                 "p = To Pitch: 0.01, 50, 400\nn = Get number of frames\nfor i to n\n"
                 "  t = Get time from frame number: i\n  f = Get value in frame: i, \"Hertz\"\n"
                 "  appendInfoLine: fixed$(t, 4), \" \", fixed$(f, 3)\nendfor\n");
    std::fclose(f);
  }
  int frames = 0, ok = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& [lines, w] = items[k];
    std::string wav = dir + "/" + std::to_string(k) + ".wav", out = dir + "/" + std::to_string(k) + ".txt";
    WriteWave(wav, w);
    std::string cmd = "praat --run '" + script + "' '" + wav + "' > '" + out + "' 2>/dev/null";
    // The first failure ends the whole check: the frames counted so far are dropped and only the
    // message is printed.
    if (std::system(cmd.c_str()) != 0) {
      std::printf("praat: could not run\n");
      std::filesystem::remove_all(dir);
      return;
    }
    std::vector<std::pair<double, double>> points;
    for (const auto& l : lines) points.insert(points.end(), l.points.begin(), l.points.end());
    FILE* f = std::fopen(out.c_str(), "r");
    double t, hz;
    char line[128];
    while (f && std::fgets(line, sizeof line, f)) {
      // Praat prints a word in place of the number for an unvoiced frame, so only one value is
      // read and the frame is skipped. Here Praat decides what is voiced, not the clarity limit
      // used in Measure.
      if (std::sscanf(line, "%lf %lf", &t, &hz) != 2) continue;
      double ms = t * 1000;
      bool inside = false;
      for (const auto& l : lines)
        if (IsVowelLike(l.name) && ms >= l.startMs + 15 && ms <= l.startMs + l.ms - 15) inside = true;
      if (!inside) continue;
      double target = 0;
      for (int j = -2; j <= 2; ++j) target += TargetAt(points, ms + 7.5 * j) / 5;
      ++frames;
      if (std::fabs(hz - target) / target <= 0.05) ++ok;
    }
    if (f) std::fclose(f);
  }
  std::filesystem::remove_all(dir);
  std::printf("  the same with Praat's pitch on %zu utterances: %d/%d voiced frames within 5%% (%.1f%%)\n",
              items.size(), ok, frames, frames ? 100.0 * ok / frames : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  bool tune = false, espeak = true;
  size_t count = 200, praat = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tune") tune = true;
    else if (a == "--no-espeak") espeak = false;
    else if (a == "--praat" && i + 1 < argc) praat = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--count" && i + 1 < argc) count = std::clamp<size_t>(std::strtoul(argv[++i], nullptr, 10), 1, 200);
    else return std::fprintf(stderr, "usage: bench_mbrola_voice [--tune] [--count N] [--no-espeak] [--praat N]\n"), 2;
  }
  // The data is looked up beside the executable, so the bench works from any current directory.
  std::string dir = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/drive_c/kvsys/lirafontts";
  if (LoadEngineData(dir, "portug") != TEngineDataResult::Ok) {
    std::fprintf(stderr, "bench_mbrola_voice: cannot read the engine data in %s\n", dir.c_str());
    return 1;
  }
  std::string db = dir + "/br4";
  if (init_MBR(db.c_str()) < 0) {
    char e[256];
    lastErrorStr_MBR(e, sizeof e);
    std::fprintf(stderr, "bench_mbrola_voice: %s\n", e);
    return 1;
  }
  setNoError_MBR(1);
  // All 400 are generated even for a small count, which keeps the split fixed: --count 50 takes
  // sentences 200 to 249, or 0 to 49 with --tune. The limit of 200 on count keeps each set within
  // its half.
  std::vector<std::string> all = Sentences(400);
  std::vector<std::string> set(all.begin() + (tune ? 0 : 200), all.begin() + (tune ? 0 : 200) + count);

  TStats s;
  std::vector<std::pair<std::vector<TLine>, std::vector<short>>> forPraat;
  double synthSeconds = 0, audioSeconds = 0;
  std::string longText;
  for (const auto& utf8 : set) {
    longText += utf8 + " ";
    std::vector<std::string> lines = TextToPhonemeLines(cp1252::FromUtf8(utf8), 1.0, 1.0);
    // Only the synthesis is timed here; the conversion to phoneme lines is already done. The long
    // text further down times both.
    auto t0 = std::chrono::steady_clock::now();
    std::vector<short> w = Synthesize(lines);
    synthSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    audioSeconds += w.size() / 16000.0;
    Measure(Parse(lines), w, s);
    if (forPraat.size() < praat) forPraat.push_back({Parse(lines), w});
  }
  std::printf("sentences: %zu (%s part of 400, split once)\n", set.size(), tune ? "tuning" : "check");
  std::printf("length within 10 ms of the durations: %d/%d utterances (worst %.2f ms)\n", s.lengthOk, s.utterances,
              s.lengthWorst);
  std::printf("silences (runs of pause lines of 20 ms or more): %d, found by energy %d\n", s.silences, s.silenceFound);
  std::printf("  start within 10 ms: %d/%zu (95th percentile %.1f ms)\n", s.startOk, s.startErr.size(),
              Quantile(s.startErr, 0.95));
  std::printf("  end within 10 ms: %d/%zu (95th percentile %.1f ms); before a sound other than a stop: %d/%d\n",
              s.endOk, s.endErr.size(), Quantile(s.endErr, 0.95), s.endOkBeforeOther, s.endsBeforeOther);
  std::printf("pitch within 5%% of the interpolated targets: %d/%d voiced frames (%.1f%%), median error %.2f%%\n",
              s.framesOk, s.frames, s.frames ? 100.0 * s.framesOk / s.frames : 0.0, 100 * Median(s.pitchErr));

  if (!forPraat.empty()) PraatCheck(forPraat);
  std::printf("level change over one period each side of a voiced phoneme's centre (a join): median %.2f dB, "
              "95th percentile %.2f dB; a quarter in (no join): %.2f dB, %.2f dB\n",
              Median(s.joinStep), Quantile(s.joinStep, 0.95), Median(s.plainStep), Quantile(s.plainStep, 0.95));
  // Quantile gives the high end, but for clarity the low end is the bad one. Turning each value
  // into 1 - x and the result back gives the 5th percentile: a clarity of 0.98 is ranked as 0.02.
  std::vector<double> lowJ = s.joinClarity, lowP = s.plainClarity;
  for (double& x : lowJ) x = 1 - x;
  for (double& x : lowP) x = 1 - x;
  std::printf("periodicity (20 ms autocorrelation) at the centres: median %.3f, 5th percentile %.3f; a quarter in: "
              "%.3f, %.3f\n",
              Median(s.joinClarity), 1 - Quantile(lowJ, 0.95), Median(s.plainClarity), 1 - Quantile(lowP, 0.95));

  // Speed on the whole text at once, against espeak-ng writing a wave file.
  std::vector<std::string> lines = TextToPhonemeLines(cp1252::FromUtf8(longText), 1.0, 1.0);
  auto t0 = std::chrono::steady_clock::now();
  // The same conversion has just run once untimed, so any cost of a first use stays out of the
  // figure. This second run counts, because the time for espeak-ng also includes its text side.
  lines = TextToPhonemeLines(cp1252::FromUtf8(longText), 1.0, 1.0);
  std::vector<short> w = Synthesize(lines);
  double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("long text (%zu characters): ours %.3f s for %.1f s of speech (text side included, %.0fx real time)\n",
              longText.size(), ours, w.size() / 16000.0, w.size() / 16000.0 / ours);
  if (espeak) {
    std::string wav = std::filesystem::temp_directory_path().string() + "/bench_mbrola_espeak.wav";
    double theirs = RunEspeak(longText, wav);
    if (theirs > 0) {
      auto bytes = std::filesystem::file_size(wav);
      // Takes off the 44-byte header and reckons 2 bytes per sample at 22050 Hz: a file of 44144
      // bytes holds 1.0 s.
      double speech = bytes > 44 ? (bytes - 44) / 2.0 / 22050.0 : 0;
      std::printf("espeak-ng -w on the same text: %.3f s for %.1f s of speech (%.0fx real time); ours is %.1fx as fast\n",
                  theirs, speech, speech / theirs, theirs / ours);
      std::filesystem::remove(wav);
    } else {
      std::printf("espeak-ng -w: could not run\n");
    }
  }
  std::printf("synthesis alone over the sentences: %.3f s for %.1f s of speech\n", synthSeconds, audioSeconds);
  std::printf("database br4: %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(db)));
  close_MBR();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// tts-durations: measures phoneme durations of espeak-ng's Brazilian
// Portuguese voice from its phoneme events while it synthesizes words.
//
//   tts-durations WORDS
//   tts-durations --sentences FILE
//
// WORDS holds one UTF-8 word a line. Prints, for each espeak phoneme, the
// number of occurrences and the median duration in milliseconds, for
// stressed and unstressed syllables apart. With --sentences, each line of
// FILE is spoken whole and printed as "= LINE", then one "PHONEME MS" line
// per phoneme in order (pauses included, as "_"). There a voiceless stop
// (and tS) holds its closure: espeak-ng's event for it comes at the burst,
// its closure's silence at the end of the sound before it, where a
// synthesizer that gives a stop its closure does not count it.
#include "espeak_start.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct TEvent {
  std::string phoneme;
  int position;  // ms
  int sample;
};
std::vector<TEvent> Events;
std::vector<short> Samples;
int SampleRate = 22050;

int OnSynth(short* wav, int n, espeak_EVENT* events) {
  if (wav && n > 0) Samples.insert(Samples.end(), wav, wav + n);
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_PHONEME) {
      char name[9] = {};
      std::memcpy(name, e->id.string, 8);
      Events.push_back({name, e->audio_position, e->sample});
    } else if (e->type == espeakEVENT_END || e->type == espeakEVENT_MSG_TERMINATED) {
      Events.push_back({"|", e->audio_position, e->sample});
    }
  }
  return 0;
}

bool VoicelessStop(const std::string& p) { return p == "p" || p == "t" || p == "k" || p == "tS"; }

// The silence just before sample `at`, back to sample `from` at most, in ms.
int ClosureMs(int from, int at) {
  int k = std::min<int>(at, static_cast<int>(Samples.size()));
  while (k > from && std::abs(Samples[k - 1]) <= 16) --k;
  return (at - k) * 1000 / SampleRate;
}

int Median(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tts-durations WORDS\n");
    return 2;
  }
  SampleRate = StartPortugueseEspeak(OnSynth);
  if (SampleRate <= 0) {
    std::fprintf(stderr, "tts-durations: espeak-ng pt-br is not available\n");
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--sentences") {
    std::ifstream lines(argv[2]);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      Events.clear();
      Samples.clear();
      espeak_Synth(line.c_str(), line.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
      espeak_Synchronize();
      std::printf("= %s\n", line.c_str());
      std::vector<std::pair<std::string, int>> phones;  // the phonemes with a duration, in order
      std::vector<int> starts;                           // and the sample each begins at
      for (size_t i = 0; i + 1 < Events.size(); ++i) {
        const std::string& p = Events[i].phoneme;
        if (p == "|" || p == "'" || p == ",") continue;
        int d = Events[i + 1].position - Events[i].position;
        phones.push_back({p[0] == '_' ? "_" : p, std::max(d, 0)});
        starts.push_back(Events[i].sample);
      }
      for (size_t i = 1; i < phones.size(); ++i) {
        if (!VoicelessStop(phones[i].first) || phones[i - 1].first == "_") continue;
        int closure = std::min(ClosureMs(starts[i - 1], starts[i]), phones[i - 1].second);
        phones[i - 1].second -= closure;
        phones[i].second += closure;
      }
      for (const auto& [p, d] : phones) std::printf("%s %d\n", p.c_str(), d);
    }
    espeak_Terminate();
    return 0;
  }
  std::map<std::string, std::vector<int>> durations;
  std::ifstream words(argv[1]);
  std::string word;
  while (std::getline(words, word)) {
    Events.clear();
    std::string text = word + ".";
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    bool stressed = false;
    for (size_t i = 0; i + 1 < Events.size(); ++i) {
      const std::string& p = Events[i].phoneme;
      if (p == "'") { stressed = true; continue; }
      if (p == "|" || p == "_:" || p == "_" || p == ",") continue;
      int d = Events[i + 1].position - Events[i].position;
      if (d <= 0) continue;
      durations[(stressed ? "'" : "") + p].push_back(d);
      // The stress of a syllable lasts up to its vowel.
      if (std::strchr("aeiouEO&", p[0])) stressed = false;
    }
  }
  for (const auto& [name, values] : durations)
    std::printf("%-6s %6zu %4d\n", name.c_str(), values.size(), Median(values));
  espeak_Terminate();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// teclora-say: speaks a text with the built-in diphone voice.
//
//   teclora-say [--level N] [--wav FILE] [--trace] [--phonetic] TEXT...
//
// The text is UTF-8. Word groups go through the translator to the diphone
// synthesizer; any other character is spoken from its recorded wave, and
// punctuation adds its pause. --wav writes the sound to FILE as the program
// hands it to the sound device (8-bit mono at 11025 Hz, or 16537 Hz at a
// level with RAPIDINHO; shortened by CORTAFALA) instead of playing it; --trace prints every unit looked up and
// what became of it; --phonetic prints the translator's output.
// Settings come from KORAVI.INI as the program reads them.
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/wave_image.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "diphone/translator.h"
#include "wave/wave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Sound;
int Noise = 0, Lost = 0, Units = 0;

void AppendSilenceMs(int ms) { Sound.insert(Sound.end(), static_cast<size_t>(ms) * 11025 / 1000, 128); }

// The data of a recorded wave, as the synthesizer would copy it.
void AppendLetterWave(uint8_t code) {
  const std::string path = diphone::State.SynthLettersDir + "_" + std::to_string(code) + ".wav";
  std::ifstream in(plat::MapPath(path), std::ios::binary);
  if (!in) return;
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::WaveImage w;
  if (!plat::ParseWaveImage(f.data(), f.size(), w) || !w.waveForm || !w.formatFirst) return;
  Sound.insert(Sound.end(), w.data, w.data + w.bytes);
}

// What the sound device is handed: with CORTAFALA each block shortened as
// the player shortens it, with RAPIDINHO the rate raised as it raises it.
// Written through a file of its own beside the one named and renamed over it
// once whole: a full disk leaves no cut file claiming more than it holds.
bool WriteWave(const std::string& path) {
  std::string bytes(44, '\0');
  if (!wave::State.PeriodCutOn) {
    bytes.append(Sound.begin(), Sound.end());
  } else {
    std::vector<uint8_t> block;
    for (size_t at = 0; at < Sound.size(); at += WaveBlockSize) {
      size_t n = std::min<size_t>(WaveBlockSize, Sound.size() - at);
      block.assign(Sound.begin() + static_cast<long>(at), Sound.begin() + static_cast<long>(at + n));
      block.resize(static_cast<size_t>(CompressSpeech(block.data(), static_cast<int>(n), 8, 11025)));
      bytes.append(block.begin(), block.end());
    }
  }
  const uint32_t rate = wave::State.FastRateOn ? 11025 * 3 / 2 : 11025;
  FillWaveHeader(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size() - 44), rate, 8, 1);
  std::string error;
  return plat::WriteFileSafely(plat::MapPath(path), bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
  std::string wav, text;
  bool trace = false, phonetic = false;
  int level = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--wav" && i + 1 < argc) wav = argv[++i];
    else if (a == "--trace") trace = true;
    else if (a == "--phonetic") phonetic = true;
    else if (a == "--level" && i + 1 < argc) level = std::atoi(argv[++i]);
    else text += (text.empty() ? "" : " ") + a;
  }
  if (text.empty()) {
    std::cerr << "Uso: teclora-say [--level N] [--wav ARQUIVO] [--trace] [--phonetic] TEXTO...\n";
    return 2;
  }
  text = cp1252::FromUtf8(text);

  // The level's settings as the program reads them, RAPIDINHO (played 1.5
  // times as fast) and CORTAFALA (silences shortened) included.
  level = SpeechLevel(level);
  ReadSynthesizerSettings(level);
  const speech_core::TState& speech = speech_core::State;
  const int periodPause = speech.PeriodPause, commaPause = speech.CommaPause, colonPause = speech.ColonPause;

  int r = DiphoneOpen();
  const diphone::TState& voice = diphone::State;
  if (r != 0) {
    std::cerr << "teclora-say: a voz de difones não pôde ser aberta (" << r << "), banco \""
              << cp1252::ToUtf8(voice.DiphoneBaseName) << "\" em " << cp1252::ToUtf8(voice.DiphoneDir) << "\n";
    if (!voice.DiphoneOpenProblem.empty())
      std::cerr << "teclora-say: " << cp1252::ToUtf8(voice.DiphoneOpenProblem) << "\n";
    return 1;
  }

  diphone::State.DiphoneSampleSink = [](const uint8_t* p, size_t count) { Sound.insert(Sound.end(), p, p + count); };
  diphone::State.DiphoneUnitReport = [trace](const TUnitReport& u) {
    ++Units;
    if (u.outcome == TUnitOutcome::Noise) ++Noise;
    if (u.outcome == TUnitOutcome::Lost) ++Lost;
    if (!trace) return;
    std::string line(static_cast<size_t>(u.depth) * 2, ' ');
    line += u.name + " " + UnitOutcomeName(u.outcome);
    if (!u.into.empty()) line += " -> " + u.into;
    std::cout << cp1252::ToUtf8(line) << "\n";
  };

  // Word groups to the synthesizer, every other character from its wave.
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    auto word = [&](size_t k) {
      unsigned char c = static_cast<unsigned char>(text[k]);
      return std::isalpha(c) || c == ' ' || c >= 128;
    };
    while (j < text.size() && word(j)) ++j;
    if (j > i) {
      std::string group = text.substr(i, j - i);
      if (group.find_first_not_of(' ') != std::string::npos) {
        std::string ph = TranslateText(group);
        if (phonetic || trace) std::cout << cp1252::ToUtf8(group) << " = " << cp1252::ToUtf8(ph) << "\n";
        DiphoneSpeak(ph);
      }
      i = j;
      continue;
    }
    uint8_t c = static_cast<uint8_t>(text[i++]);
    AppendLetterWave(c);
    if (c == '.' || c == '!' || c == '?') AppendSilenceMs(periodPause);
    else if (c == ',') AppendSilenceMs(commaPause);
    else if (c == ':' || c == ';') AppendSilenceMs(colonPause);
  }
  DiphoneClose();

  if (trace)
    std::cout << Units << " units looked up, " << Noise << " became noise, " << Lost << " lost\n";
  if (!wav.empty()) {
    if (!WriteWave(wav)) {
      std::cerr << "teclora-say: não consigo gravar " << wav << "\n";
      return 1;
    }
    return 0;
  }
  if (trace) return 0;
  // No file asked for: play it on the sound device.
  plat::StartOptions start;
  start.backend = plat::Backend::Sdl;
  if (!plat::Start(start)) return 1;
  PlaySamples(Sound.data(), static_cast<uint32_t>(Sound.size()), 11025, 8, 1);
  const uint64_t until = plat::TickCount() + Sound.size() * 1000 / 11025 + 2000;
  while (WaveBusy() && plat::TickCount() < until) plat::Sleep(20);
  return 0;
}

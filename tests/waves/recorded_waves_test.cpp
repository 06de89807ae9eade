// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the waves the build recorded: every name the program plays is
// there, in the one format it reads, trimmed, audible, and right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads the recorded sound files by name and checks their headers, loudness, trimming and content.
// Lists of names, some built by the same shortening rule the program uses, give the full set of
// paths, and the first two tests walk all of it. The other tests take a few files each and compare
// their samples: length, capital against small letter, or strength at given frequencies. Sample
// positions rest on a fixed 44-byte header, which the format test confirms.
const std::string LettersDir = TECLORA_BUILD_DIR "/drive_c/kvsys/som/letras/";
const std::string WordsDir = TECLORA_BUILD_DIR "/";

struct TWave {
  bool found = false;
  std::vector<uint8_t> bytes;
  // A file of 44 bytes or fewer gives no samples, and so does one that was not found, so callers
  // test for empty before they use front() or back().
  std::vector<uint8_t> samples() const {
    return bytes.size() > 44 ? std::vector<uint8_t>(bytes.begin() + 44, bytes.end()) : std::vector<uint8_t>{};
  }
};

// A file that cannot be opened is not an error here: found stays false and bytes stays empty, for
// the caller to judge.
TWave Load(const std::string& path) {
  TWave w;
  std::ifstream f(path, std::ios::binary);
  if (!f) return w;
  w.found = true;
  w.bytes.assign(std::istreambuf_iterator<char>(f), {});
  return w;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is made unsigned before the shift, since 128 or more shifted by 24 does not fit
  // an int. The caller must know that at + 3 is inside the data.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// In unsigned 8-bit sound 128 is silence, so the result runs from 0 to 128.
int Deviation(uint8_t s) { return std::abs(int(s) - 128); }

// The program's rule for number words: tildes dropped, seventeen renamed,
// "_" + word cut to 8 characters.
std::string NumberWave(std::string word) {
  // Must come before the cut, which counts bytes: "ã" takes two in UTF-8. "trilhão" becomes
  // "trilhao" and then "_trilhao", exactly 8; "trilhões" becomes "_trilhoe".
  for (auto [from, to] : {std::pair<const char*, const char*>{"ã", "a"}, {"õ", "o"}}) {
    for (size_t p; (p = word.find(from)) != std::string::npos;) word.replace(p, std::strlen(from), to);
  }
  // Without the new name, dezesseis and dezessete would both be cut to "_dezesse". This one
  // becomes "_dezeset".
  if (word == "dezessete") word = "dezeset";
  return ("_" + word).substr(0, 8);
}

// The words the number, time and date speech plays.
std::vector<std::string> NumberWaveNames() {
  std::vector<std::string> names;
  static const char* numberWords[] = {
      "zero", "um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove",
      "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove",
      "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa",
      "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos", "oitocentos",
      "novecentos", "cem", "trilhão", "bilhão", "milhão", "mil", "trilhões", "bilhões", "milhões", "e"};
  for (const char* w : numberWords) names.push_back(NumberWave(w));
  for (const char* n : {"_uma", "_duas", "_MENOS", "_hora", "_horas", "_minuto", "_minutos", "_primeir", "_de"})
    names.push_back(n);
  // No day needs cutting: the longest have seven letters, which with the underscore makes 8.
  for (const char* d : {"Domingo", "Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado"})
    names.push_back(std::string("_") + d);
  // Seven letters plus the underscore keep to the same 8 characters: "_Feverei", "_Setembr".
  for (std::string m : {"Janeiro", "Fevereiro", "Marco", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro",
                        "Outubro", "Novembro", "Dezembro"})
    names.push_back("_" + m.substr(0, 7));
  return names;
}

std::vector<std::string> LetterDirNames() {
  std::vector<std::string> names;
  // The codes to which Windows-1252 gives no character. The other 251 of the 256 must each have a
  // file.
  static const std::set<int> unassigned = {129, 141, 143, 144, 157};
  for (int c = 0; c <= 255; ++c)
    if (!unassigned.count(c)) names.push_back("_" + std::to_string(c));
  for (auto& n : NumberWaveNames()) names.push_back(n);
  for (const char* cue : {"_DEL", "_APFCPO", "_APICPO", "_CPOAPA", "_FALACI", "_FALDLG", "_VELOC"})
    names.push_back(cue);
  // The name carries the character's code, not the letter: 'A' gives "_FON65".
  for (int c = 'A'; c <= 'Z'; ++c) names.push_back("_FON" + std::to_string(c));
  for (int c = 'a'; c <= 'z'; ++c) names.push_back("_FON" + std::to_string(c));
  return names;
}

// The star key is spelled X, as "*" is not allowed in Windows file names.
const std::vector<std::string> DialTones = {"dtmf_0", "dtmf_1", "dtmf_2", "dtmf_3", "dtmf_4", "dtmf_5",
                                            "dtmf_6", "dtmf_7", "dtmf_8", "dtmf_9", "dtmf_#", "dtmf_X"};

const std::vector<std::string> MessageWaves = {
    "KVTECLE",  "KVFIMTEC", "KVTECBS",  "KVTECTAB", "KVTECENT", "KVTECESC", "KVTECBCO", "KVTECF10", "KVTECINS",
    "KVTECDEL", "KVTECHOM", "KVTECEND", "KVTECPGU", "KVTECPGD", "KVTECCIM", "KVTECBAI", "KVTECESQ", "KVTECDIR",
    "KVTECAGU", "KVTECAPO", "KVSHIFT",  "KVCONTRL", "KVNUM",    "KVNONUM",  "KVCAPS",   "KVNOCAPS", "KVALT",
    "KVCTLALT", "KVBLWIN",  "KVBRWIN",  "KVBRAPPL", "KVBPAUSE", "KVBSLOCK", "KVBPRSCR", "KVFIMTST"};

struct TExpected {
  std::string path;
  // The fewest samples that count as a real recording; 1000 is about 91 ms at 11025 Hz.
  size_t minSamples;
};

std::vector<TExpected> AllExpected() {
  std::vector<TExpected> all;
  // "_0" is the key click, a mere tick, so 40 samples are enough for it.
  for (auto& n : LetterDirNames()) all.push_back({LettersDir + n + ".wav", n == "_0" ? 40u : 1000u});
  for (auto& n : DialTones) all.push_back({LettersDir + n + ".wav", 1000});
  for (auto& n : MessageWaves) all.push_back({WordsDir + n + ".wav", 1000});
  return all;
}

TEST(RecordedWaves, EveryFileIsThereInTheProgramsFormat) {
  auto expected = AllExpected();
  EXPECT_EQ(MessageWaves.size(), 35u);
  for (auto& e : expected) {
    SCOPED_TRACE(e.path);
    TWave w = Load(e.path);
    ASSERT_TRUE(w.found);
    auto& b = w.bytes;
    // The header fields below are read by position without further checks, so a short file has to
    // stop the test here.
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and the size itself.
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1);      // PCM
    EXPECT_EQ(Le16(b, 22), 1);      // mono
    EXPECT_EQ(Le32(b, 24), 11025u);
    // Bytes per second: with one channel and one byte a sample it equals the sample rate.
    EXPECT_EQ(Le32(b, 28), 11025u);
    EXPECT_EQ(Le16(b, 34), 8);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(Le32(b, 40), b.size() - 44);  // data runs to the end: nothing after it
  }
}

TEST(RecordedWaves, AreAudibleAndTrimmed) {
  for (auto& e : AllExpected()) {
    SCOPED_TRACE(e.path);
    auto s = Load(e.path).samples();
    // Also guards front(), back() and size() - 1 below, which need at least one sample.
    ASSERT_GE(s.size(), e.minSamples);
    int peak = 0;
    for (uint8_t x : s) peak = std::max(peak, Deviation(x));
    EXPECT_GE(peak, 30) << "too quiet";
    // Ends at silence, and the sound begins and ends within 10 ms of the
    // file's ends so joined words leave no gap.
    EXPECT_LE(Deviation(s.front()), 3);
    EXPECT_LE(Deviation(s.back()), 3);
    size_t first = 0, last = s.size() - 1;
    while (first < s.size() && Deviation(s[first]) <= 3) ++first;
    while (last > 0 && Deviation(s[last]) <= 3) --last;
    // 110 samples are 10 ms at 11025 Hz.
    EXPECT_LE(first, 110u);
    // Written as a sum because the values are unsigned and a subtraction could wrap below zero.
    EXPECT_GE(last + 110, s.size() - 1);
  }
}

TEST(RecordedWaves, NumberWordsFitTheJoinBuffer) {
  // Joined words share a 30000-sample buffer; each must fit on its own.
  for (auto& n : NumberWaveNames()) {
    SCOPED_TRACE(n);
    EXPECT_LE(Load(LettersDir + n + ".wav").samples().size(), 30000u);
  }
}

TEST(RecordedWaves, CapitalsSoundOtherThanSmallLetters) {
  std::vector<std::pair<int, int>> pairs;
  for (int c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 32});
  // In Latin-1, as in ASCII, a small letter is its capital plus 32: 192 pairs with 224. Code 215
  // is the multiplication sign, with the division sign at 247, so it is no letter pair.
  for (int c = 192; c <= 222; ++c)
    if (c != 215) pairs.push_back({c, c + 32});
  for (auto [big, small] : pairs) {
    SCOPED_TRACE(big);
    auto a = Load(LettersDir + "_" + std::to_string(big) + ".wav").samples();
    auto b = Load(LettersDir + "_" + std::to_string(small) + ".wav").samples();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // The capital carries a word more than its small letter.
    EXPECT_GT(a.size(), b.size() + 2000);
  }
}

// The Goertzel filter: the strength of a single frequency without a full Fourier transform. The
// result is a power that grows with the length of the sound, so compare only values taken from the
// same samples.
double Goertzel(const std::vector<uint8_t>& s, double freq) {
  double k = 2 * std::cos(2 * M_PI * freq / 11025.0), p1 = 0, p2 = 0;
  for (uint8_t x : s) {
    double p0 = (x - 128) + k * p1 - p2;
    p2 = p1;
    p1 = p0;
  }
  return p1 * p1 + p2 * p2 - k * p1 * p2;
}

TEST(RecordedWaves, DialTonesHoldTheirTwoFrequencies) {
  struct TCase {
    std::string name;
    int low, high;
  };
  const TCase cases[] = {{"dtmf_1", 697, 1209}, {"dtmf_2", 697, 1336}, {"dtmf_3", 697, 1477},
                         {"dtmf_4", 770, 1209}, {"dtmf_5", 770, 1336}, {"dtmf_6", 770, 1477},
                         {"dtmf_7", 852, 1209}, {"dtmf_8", 852, 1336}, {"dtmf_9", 852, 1477},
                         {"dtmf_X", 941, 1209}, {"dtmf_0", 941, 1336}, {"dtmf_#", 941, 1477}};
  // All eight DTMF frequencies. No key tested here uses 1633, so it must be weak in every tone.
  const int all[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Load(LettersDir + c.name + ".wav").samples();
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(double(s.size()), 1102.0, 120.0);  // about 100 ms
    double low = Goertzel(s, c.low), high = Goertzel(s, c.high);
    for (int f : all) {
      if (f == c.low || f == c.high) continue;
      // Twenty times the power is about 13 dB above each frequency that does not belong to the
      // key.
      EXPECT_GT(low, 20 * Goertzel(s, f)) << f;
      EXPECT_GT(high, 20 * Goertzel(s, f)) << f;
    }
  }
}

TEST(RecordedWaves, KeyClickIsShortAndQuiet) {
  auto s = Load(LettersDir + "_0.wav").samples();
  ASSERT_FALSE(s.empty());
  EXPECT_LT(s.size(), 256u);  // under one playback block: a tick, not a word
  int peak = 0;
  for (uint8_t x : s) peak = std::max(peak, Deviation(x));
  // 64 is half of full scale. AreAudibleAndTrimmed asks for at least 30, so the click has to peak
  // between 30 and 63.
  EXPECT_LT(peak, 64);
}

}  // namespace

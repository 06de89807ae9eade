// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers, time and date in Portuguese words, said from short recorded
// word waves joined into one buffer so a number sounds without gaps.
#include "speech/numbers.h"

#include "console/tones.h"
#include "platform/cp1252.h"
#include "speech/speech.h"
#include "wave/wave.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The words are spelled without accents because PlayNumberWords turns each one into the name of a
// wave file.
const char* const Units[10] = {"zero", "um",   "dois", "tres", "quatro",
                               "cinco", "seis", "sete", "oito", "nove"};
const char* const Teens[10] = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                               "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char* const Tens[10] = {"",         "",         "vinte",   "trinta",  "quarenta",
                              "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
// "cento" serves 101 to 199; GroupWords answers an exact 100 with "cem" before it looks here.
const char* const Hundreds[10] = {"",           "cento",      "duzentos",  "trezentos",
                                  "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                  "oitocentos",   "novecentos"};
// Indexed by three-digit group from the left, 0 for trillions to 3 for thousands. The blank at the
// end separates the next group.
const char* const ScaleOne[4] = {"trilhão ", "bilhão ", "milhão ", "mil "};
const char* const ScaleMany[4] = {"trilhões ", "bilhões ", "milhões ", "mil "};

const char* const WeekDays[7] = {"Domingo", "Segunda", "Terca", "Quarta",
                                 "Quinta",  "Sexta",   "Sabado"};
const char* const Months[12] = {"Janeiro", "Fevereiro", "Marco",    "Abril",
                                "Maio",    "Junho",     "Julho",    "Agosto",
                                "Setembro", "Outubro",  "Novembro", "Dezembro"};

// Capacity of the joined buffer in one-byte samples, about 2.7 seconds at 11025 Hz.
constexpr uint32_t JoinSamples = 30000;

// Takes the three digits of one group and returns its words without outer blanks, or an empty
// string for 000, by which NumberWords knows to skip the group. 235 gives "duzentos e trinta e
// cinco".
std::string GroupWords(int h, int t, int u) {
  if (h == 0 && t == 0 && u == 0) return "";
  if (h == 1 && t == 0 && u == 0) return "cem";
  std::string s;
  if (h != 0) {
    s = Hundreds[h];
    if (t == 0 && u == 0) return s;
    s += " e ";
  }
  // Ten to nineteen are one word for both digits, so this returns before a unit is added: 115
  // gives "cento e quinze".
  if (t == 1) return s + Teens[u];
  if (t != 0) {
    s += Tens[t];
    if (u == 0) return s;
    s += " e ";
  }
  if (u != 0) s += Units[u];
  return s;
}

// The header goes in last, once count is known. Resetting count lets the caller fill the same
// buffer again from its first sample.
void PlayJoined(TWaveBuffer& buffer, uint32_t& count) {
  FillWaveHeader(buffer.data(), count, 11025, 8, 1);
  PlayBufferAndWait(buffer);
  count = 0;
}

}  // namespace

// Pads the value to 15 digits and words each group of three. 1234 gives the groups "um mil " and
// "duzentos e trinta e quatro", and ends as "mil e duzentos e trinta e quatro".
std::string NumberWords(uint32_t value) {
  if (value == 0) return "zero";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%015u", value);
  std::string groups[5];
  for (int g = 0; g < 5; ++g) {
    const char* d = digits + 3 * g;
    groups[g] = GroupWords(d[0] - '0', d[1] - '0', d[2] - '0');
    if (g < 4 && !groups[g].empty()) {
      // The singular needs the group to be exactly 001: 1000000 is "um milhão", but 21000000 takes
      // "milhões".
      const bool one = d[0] == '0' && d[1] == '0' && d[2] == '1';
      groups[g] += " " + W(one ? ScaleOne[g] : ScaleMany[g]);
    }
  }
  // The last group that has words gets the "e" before it, if another precedes it: 1002003 gives
  // "um milhão dois mil e tres". Zero has already returned, so some group is filled.
  int last = 4;
  while (last > 0 && groups[last].empty()) --last;
  std::string text;
  bool earlier = false;
  for (int g = 0; g <= last; ++g) {
    if (g == last && earlier) text += "e ";
    text += groups[g];
    if (!groups[g].empty()) earlier = true;
  }
  // One thousand is plain "mil". "um milhão" begins with the same six characters, so the seventh
  // must rule it out.
  if (text.compare(0, 6, "um mil") == 0 && text.compare(0, 7, "um milh") != 0) text.erase(0, 3);
  return text;
}

void PlayNumberWords(const std::string& words, bool feminine) {
  TWaveBuffer buffer(44 + JoinSamples, 128);
  uint32_t count = 0;
  // Split into words up to the end mark.
  std::vector<std::string> list;
  const std::string text = words + " *";
  size_t pos = 0;
  for (;;) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    if (word == "*" || pos >= text.size()) break;
    list.push_back(word);
    pos = end;
  }
  const char aTilde = static_cast<char>(0xE3), oTilde = static_cast<char>(0xF5);
  for (size_t i = 0; i < list.size(); ++i) {
    std::string word = list[i];
    std::replace(word.begin(), word.end(), aTilde, 'a');
    std::replace(word.begin(), word.end(), oTilde, 'o');
    // Cut to eight characters, "_dezesseis" and "_dezessete" would both be "_dezesse"; this
    // spelling keeps 17 apart from 16.
    if (word == "dezessete") word = "dezeset";
    std::string name = ("_" + word).substr(0, 8);
    // Only the final word agrees in gender: 21 hours end in "_uma".
    if (feminine && i + 1 == list.size()) {
      if (name == "_um") name = "_uma";
      else if (name == "_dois") name = "_duas";
    }
    TraceSpeech("number " + name);
    std::FILE* f = OpenDataFile(diphone::State.SynthLettersDir + name + ".wav");
    if (!f) continue;
    // 64 bits on every system (a long has 32 on Windows).
    long long size = -1;
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) == 0) size = _ftelli64(f);
#else
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
#endif
    // A word wave is a 44-byte header and its samples. One that is shorter
    // is skipped; one longer than the buffer is cut to it.
    if (size > 44 && std::fseek(f, 44, SEEK_SET) == 0) {
      // Compared before narrowing: a size past 4 GB must not wrap to a few bytes.
      const uint32_t samples = static_cast<uint32_t>(std::min<long long>(size - 44, JoinSamples));
      // A word is never split between two waves: with 20000 samples held and 12000 to come, the
      // 20000 play first. The cut above ensures that one word fits an empty buffer.
      if (count + samples > JoinSamples) PlayJoined(buffer, count);
      // Counts the bytes really read, so a short read leaves no gap before the next word.
      count += static_cast<uint32_t>(std::fread(buffer.data() + 44 + count, 1, samples, f));
    }
    std::fclose(f);
  }
  if (count != 0) PlayJoined(buffer, count);
}

// Hours are feminine and minutes masculine: 2:01 is "duas horas", "um minuto". Zero hours take the
// singular, and zero minutes are not said.
void SpeakTime(uint16_t hour, uint16_t minute) {
  PlayNumberWords(NumberWords(hour), true);
  PlayWord(hour <= 1 ? "_hora" : "_horas");
  if (minute != 0) {
    PlayNumberWords(NumberWords(minute), false);
    PlayWord(minute == 1 ? "_minuto" : "_minutos");
  }
}

// January and February count as months of the year before, so a leap day falls at that year's end.
// For 1 January 2000, 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves 6, Saturday. The month must
// be at least 1, because it indexes the table.
int WeekDay(int day, int month, int year) {
  static const int Offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int w = (year + year / 4 - year / 100 + year / 400 + Offsets[(month - 1) % 12] + day) % 7;
  return w < 0 ? w + 7 : w;
}

void SpeakDate(uint16_t day, uint16_t month, uint16_t year) {
  // A month outside 1..12 has no name and no weekday: those words are left out.
  const bool knownMonth = month >= 1 && month <= 12;
  if (knownMonth) PlayWord(std::string("_") + WeekDays[WeekDay(day, month, year)]);
  if (day == 1) PlayWord("_primeir");
  else PlayNumberWords(NumberWords(day), false);
  PlayWord("_de");
  // PlayWord does not shorten names, so the cut to eight characters with the "_" is made here:
  // "_Feverei".
  if (knownMonth) PlayWord("_" + std::string(Months[month - 1]).substr(0, 7));
  PlayWord("_de");
  // 2024 is said as "dois mil", "e", "vinte e quatro"; 1999 only as "noventa e nove".
  if (year >= 2000) PlayNumberWords(NumberWords(2000), false);
  if (year > 2000) PlayWord("_e");
  if (year % 100 != 0) PlayNumberWords(NumberWords(year % 100), false);
}

void SpeakCurrentTime() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  ReadClockTime(hour, minute, second, hundredths);
  SpeakTime(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute));
}

void SpeakCurrentDate() {
  int year = 0, month = 0, day = 0, weekday = 0;
  ReadClockDate(year, month, day, weekday);
  SpeakDate(static_cast<uint16_t>(day), static_cast<uint16_t>(month), static_cast<uint16_t>(year));
}

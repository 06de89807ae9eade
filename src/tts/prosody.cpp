// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/prosody.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "tts/charset.h"
#include "tts/text_file.h"

namespace {

// Loads the prosody and diphone files and turns phonemes into lines of name, duration and pitch.
// LoadProsody fills the duration, key and intonation tables; Tokenize gives each word or sign a
// key, and ChooseIntonation matches those keys against the intonation table to pick three-digit
// patterns. BuildPhonemeLines applies the patterns to phonemes and bridges the pairs that the
// diphone list lacks. They all share State, so both files must be loaded first: with no diphone
// list, each join gets a pause.
constexpr size_t MaxDurations = 99;
constexpr size_t MaxKeys = 1000;
constexpr size_t MaxIntonations = 300;
constexpr int DefaultDuration = 100;

void BoxSink(const std::string& text, const std::string& caption) { plat::MessageBox(text, caption); }

struct TState {
  std::vector<TPhonemeDuration> Durations;
  std::vector<TChave> Keys;
  std::vector<TProsodia> Intonations;
  int Hertz = 230;
  int TabHertz[10] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  std::vector<std::string> Diphones;  // sorted, lower case
  std::string PreviousName = "_";
  std::string CurrentName;
  TProsodyMessageSink Sink = BoxSink;
  std::string ProsodyFile;  // the file being loaded, as this machine names it
};
TState State;

// Every complaint names the file, on the box and in the engine's reason.
void Tell(const std::string& text) {
  text_file::State.TextFileProblem = W("o arquivo ") + State.ProsodyFile + ": " + text;
  State.Sink(text + " (" + State.ProsodyFile + ")", "Lirafon");
}

// The trimmed text must be a decimal number to its last character: "12x" and empty text fail. On
// failure value stays untouched, so a wrong HERTZ line does not change State.Hertz.
bool ParseInt(const std::string& text, int& value) {
  std::string t = TtsTrim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = static_cast<int>(v);
  return true;
}

// The lines of one section: from its heading to the next "[" line.
bool SectionLines(const std::vector<std::string>& file, const std::string& heading,
                  std::vector<std::string>& lines) {
  lines.clear();
  size_t i = 0;
  while (i < file.size() && TtsTrim(file[i]) != heading) ++i;
  if (i == file.size()) return false;
  // Starts past the heading, which itself begins with "[" and would end the section at once. A
  // later line beginning with "[" does end it, so no entry can begin that way.
  for (++i; i < file.size(); ++i) {
    std::string t = TtsTrim(file[i]);
    if (!t.empty() && t[0] == '[') break;
    if (t.empty() || t[0] == ';' || t[0] == '*') continue;
    lines.push_back(t);
  }
  return true;
}

bool LoadDurations(const std::vector<std::string>& lines) {
  const std::string error = W("Configuração da prosódia: fonema errado: ");
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      Tell(error + line);
      return false;
    }
    TPhonemeDuration d;
    d.name = TtsTrim(line.substr(0, eq)).substr(0, 2);
    if (!ParseInt(line.substr(eq + 1), d.duration)) {
      Tell(error + line);
      // A wrong number is reported but does not stop the loading, unlike a line with no "="; the
      // phoneme gets the default.
      d.duration = DefaultDuration;
    }
    if (State.Durations.size() < MaxDurations) State.Durations.push_back(d);
  }
  return true;
}

bool LoadKeys(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      Tell(W("Configuração da prosódia: chave errada: ") + line);
      return false;
    }
    TChave k;
    k.word = TtsUpper(TtsTrim(line.substr(0, eq)));
    k.key = TtsUpper(TtsTrim(line.substr(eq + 1))).substr(0, 2);
    if (State.Keys.size() < MaxKeys) State.Keys.push_back(k);
  }
  // WordKey searches this table in halves and needs it sorted. The stable sort keeps equal words
  // in file order, so the first one listed wins.
  std::stable_sort(State.Keys.begin(), State.Keys.end(),
                   [](const TChave& a, const TChave& b) { return a.word < b.word; });
  return true;
}

// One digit each for the word's first, stressed and last phoneme, as BuildPhonemeLines reads them.
// A "?" in first place stands for the last digit of the token before, which ChooseIntonation fills
// in.
bool ValidPattern(const std::string& p) {
  if (p.size() != 3) return false;
  if (!IsTtsDigit(p[0]) && p[0] != '?') return false;
  return IsTtsDigit(p[1]) && IsTtsDigit(p[2]);
}

bool LoadIntonations(const std::vector<std::string>& lines) {
  const std::string error = W("Configuração da prosódia: chave errada: ");
  for (const std::string& raw : lines) {
    std::string line = TtsUpper(raw);
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      Tell(error + raw);
      return false;
    }
    std::string name = TtsTrim(line.substr(0, eq)), value = TtsTrim(line.substr(eq + 1));
    if (name == "HERTZ") {
      if (!ParseInt(value, State.Hertz)) {
        Tell(error + raw);
        return false;
      }
      continue;
    }
    if (name == "TABHERTZ") {
      // Collected aside and copied only when ten numbers were read, so a bad line leaves the table
      // as it was. An eleventh value is ignored.
      int values[10];
      size_t start = 0, count = 0;
      bool ok = true;
      while (ok && count < 10) {
        size_t comma = value.find(',', start);
        ok = ParseInt(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                      values[count]);
        ++count;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (!ok || count != 10) {
        Tell(error + raw);
        return false;
      }
      std::copy(values, values + 10, State.TabHertz);
      continue;
    }
    // Patterns are recognised later by their bar in the fifth place.
    if (!ValidPattern(value)) {
      Tell(error + raw);
      return false;
    }
    TProsodia p;
    // The name holds up to three keys split by bars. A missing or empty part matches anything in
    // KeyFits: "--|XX|" means a sentence start, then an unlisted word, then whatever follows.
    std::string* parts[3] = {&p.previous, &p.current, &p.next};
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
      size_t bar = name.find('|', start);
      // Blanks inside are part of the key: only the whole text is trimmed.
      *parts[k] = name.substr(start, bar == std::string::npos ? std::string::npos : bar - start).substr(0, 3);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    p.pattern = value;
    // File order is kept because ChooseIntonation takes the first entry that fits, so narrow
    // entries must stand before wide ones. Entries beyond MaxIntonations are dropped without a
    // message.
    if (State.Intonations.size() < MaxIntonations) State.Intonations.push_back(p);
  }
  return true;
}

int DurationOf(const std::string& name) {
  for (const TPhonemeDuration& d : State.Durations)
    if (d.name == name) return d.duration;
  return DefaultDuration;
}

// The hyphen is not among these, so it can separate the two names of a diphone. "2" is the one
// digit allowed, as in "r2".
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '^' || c == '_' || c == '2';
}

bool KeyFits(const std::string& entry, const std::string& key) { return entry.empty() || entry == key; }

// Rounds the product to a whole number, then cuts off the remainder of the division: 14550 gives
// 145.
int RoundDiv100(double product) { return static_cast<int>(std::lround(product)) / 100; }

}  // namespace

void SetProsodyMessageSink(TProsodyMessageSink sink) { State.Sink = sink ? sink : BoxSink; }

bool LoadProsody(const std::string& path) {
  // Starts from empty tables and default pitches. A failure in a later section leaves the sections
  // read before it in place.
  State.Durations.clear();
  State.Keys.clear();
  State.Intonations.clear();
  State.Hertz = 230;
  std::fill(State.TabHertz, State.TabHertz + 10, 100);
  std::vector<std::string> file, lines;
  State.ProsodyFile = plat::MapPath(path);
  if (!ReadTextLines(path, file)) {
    // Tell overwrites TextFileProblem with its own text, so the reason that stood there after the
    // failed read is kept and put back after the message.
    const std::string why = text_file::State.TextFileProblem;
    std::error_code ec;
    Tell(std::filesystem::is_regular_file(State.ProsodyFile, ec) ? W("Configuração da prosódia ilegível")
                                                            : W("Configuração da prosódia não foi achada"));
    text_file::State.TextFileProblem = why;
    return false;
  }
  if (!SectionLines(file, W("[DURAÇÃO]"), lines)) {
    Tell(W("Duração dos difones errada ou ausente"));
    return false;
  }
  if (!LoadDurations(lines)) return false;
  if (!SectionLines(file, "[CHAVES]", lines)) {
    Tell(W("Prosódia: palavras chaves ausentes"));
    return false;
  }
  if (!LoadKeys(lines)) return false;
  if (!SectionLines(file, W("[PROSÓDIA]"), lines)) {
    Tell(W("Prosódia: especificações ausentes"));
    return false;
  }
  return LoadIntonations(lines);
}

bool LoadDiphoneList(const std::string& path) {
  FreeDiphoneList();
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return false;
  for (const std::string& raw : lines) {
    std::string line = TtsTrim(raw);
    if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
    size_t i = 0;
    while (i < line.size() && !IsNameChar(line[i])) ++i;
    size_t a = i;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    std::string first = line.substr(a, i - a);
    size_t gap = i;
    while (i < line.size() && !IsNameChar(line[i])) ++i;
    // A line that ends straight after its first name has no pair and is skipped. From "a-b 10" the
    // pair "a-b" is taken and the rest ignored.
    if (first.empty() || i == gap) continue;
    size_t b = i;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    State.Diphones.push_back(TtsLower(first + "-" + line.substr(b, i - b)));
  }
  std::sort(State.Diphones.begin(), State.Diphones.end());
  // An empty list would bridge every pair of phonemes with a pause.
  if (State.Diphones.empty()) SetTextFileProblem(path, W("não tem nenhum difone"));
  return !State.Diphones.empty();
}

void FreeDiphoneList() { State.Diphones.clear(); }

bool HasDiphone(const std::string& first, const std::string& second) {
  return std::binary_search(State.Diphones.begin(), State.Diphones.end(), TtsLower(first + "-" + second));
}

const std::vector<TPhonemeDuration>& DurationTable() { return State.Durations; }
const std::vector<TChave>& KeyTable() { return State.Keys; }
const std::vector<TProsodia>& IntonationTable() { return State.Intonations; }
int BaseHertz() { return State.Hertz; }
const int* PitchTable() { return State.TabHertz; }

std::string WordKey(const std::string& word) {
  std::string upper = TtsUpper(word);
  auto it = std::lower_bound(State.Keys.begin(), State.Keys.end(), upper,
                             [](const TChave& k, const std::string& w) { return k.word < w; });
  return it != State.Keys.end() && it->word == upper ? it->key : "XX";
}

std::string FormatToken(const TKeyedToken& t) { return "[" + t.key + "]" + t.text; }

std::vector<TKeyedToken> Tokenize(const std::string& text) {
  // The key "--" with no text stands for the start of a sentence: one opens the text and one
  // follows each closing sign. "Sim. Vem" gives "--", a word, "..", "--", a word.
  std::vector<TKeyedToken> tokens{{"--", ""}};
  size_t i = 0;
  while (true) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    TKeyedToken t;
    char c = text[i];
    if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      while (i < text.size() && text[i] == '.') ++i;
      // Two or more periods become a single token with the key ".-", which the table can tell from
      // the ".." of a lone period.
      t = {".-", "."};
    } else if (!TtsLetters.Has(c)) {
      t = {std::string(2, c), std::string(1, c)};
      ++i;
    } else {
      size_t start = i;
      while (i < text.size() && TtsLetters.Has(text[i])) ++i;
      t.text = text.substr(start, i - start);
      t.key = WordKey(t.text);
    }
    tokens.push_back(t);
    if (t.text[0] == '!' || t.text[0] == '.' || t.text[0] == '?') tokens.push_back({"--", ""});
  }
  return tokens;
}

std::vector<std::string> ChooseIntonation(const std::vector<TKeyedToken>& tokens) {
  static const std::string EndKey = TextEndKey;
  std::vector<std::string> out;
  char carried = '5';
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string none;
    const std::string& prev = i > 0 ? tokens[i - 1].key : none;
    // A text that stops with no closing punctuation has the end key after
    // its last token, so that the table can let it fall as a statement.
    const std::string& next = i + 1 < tokens.size() ? tokens[i + 1].key : EndKey;
    std::string pattern = "555";
    for (const TProsodia& p : State.Intonations) {
      if (KeyFits(p.previous, prev) && KeyFits(p.current, tokens[i].key) && KeyFits(p.next, next)) {
        pattern = p.pattern;
        break;
      }
    }
    // The digit carried over is the last of the previous pattern, so the pitch goes on from where
    // it ended: after "554", "?53" becomes "453" and carries 3.
    if (pattern[0] == '?') pattern[0] = carried;
    carried = pattern[2];
    out.push_back(pattern + "|" + tokens[i].text);
  }
  return out;
}

// An input line is a word heading such as ";453|casa", an empty line that ends a word, or a
// phoneme. pitchState is 0 before the first phoneme, 1 up to the stress, 2 at the stressed phoneme
// and 3 after it. The pattern's digits go to the first, stressed and last phonemes; when the
// stressed one is also first or last, it takes the middle digit alone.
std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           double pitchFactor, double durationFactor) {
  std::vector<std::string> out;
  std::string pattern = "555";
  int stressFactor = 100;
  size_t wordLength = 0;
  int pitchState = 0;
  State.PreviousName = "_";
  for (size_t n = 0; n < phonemes.size(); ++n) {
    std::string line = phonemes[n];
    if (line.empty()) {
      stressFactor = 100;
      // With no current phoneme, the bridge check below skips this line. PreviousName is kept, so
      // the next word's first phoneme is still checked against this word's last.
      State.CurrentName.clear();
    } else if (line[0] == ';' && line.size() >= 5 && line[4] == '|') {
      pattern = line.substr(1, 3);
      line = ";" + line.substr(5);
      // The length counts the ";" put back in front, so a text of 13 characters already passes the
      // limit of 13 below, and one of 9 the limit of 9.
      wordLength = line.size();
      pitchState = 0;
    } else {
      if (line[0] == '>') {
        // The longer duration lasts until a line starting with 0xA8 or the end of the word. A 0xA8
        // right after the ">" is only removed and does not end it.
        stressFactor = 145;
        pitchState = 2;
        line.erase(0, 1);
        if (!line.empty() && static_cast<unsigned char>(line[0]) == 0xA8) line.erase(0, 1);
      } else if (static_cast<unsigned char>(line[0]) == 0xA8) {
        line.erase(0, 1);
        stressFactor = 100;
      }
      int duration;
      std::string name;
      if (!line.empty() && line[0] == '_') {
        if (line == "_") line = "_ 100";
        if (line.size() > 1 && line[1] == ' ') {
          if (!ParseInt(line.substr(2), duration)) duration = DefaultDuration;
        } else {
          duration = DurationOf(line);
        }
        name = "_";
      } else {
        name = line;
        duration = DurationOf(name);
        // Long words are hurried only up to the stress: a duration of 100 becomes 80 when the
        // length is 14 or more, and 90 when it is 10 to 13.
        if (pitchState < 2) {
          if (wordLength > 13) duration = duration * 80 / 100;
          else if (wordLength > 9) duration = duration * 90 / 100;
        }
      }
      int finalDuration = RoundDiv100(static_cast<double>(duration) * stressFactor * durationFactor);
      int digit = -1, position = 0;
      bool lastOfWord = n + 1 >= phonemes.size() || phonemes[n + 1].empty();
      if (pitchState == 0) {
        digit = pattern[0] - '0';
        position = 50;
        pitchState = 1;
      } else if (pitchState == 2) {
        digit = pattern[1] - '0';
        position = 80;
        pitchState = 3;
      } else if (pitchState == 3 && lastOfWord) {
        digit = pattern[2] - '0';
        position = 50;
      }
      line = name + " " + std::to_string(finalDuration);
      // A pattern character that is not a digit, or a zero in the table, gives a line with no
      // pitch point.
      if (digit >= 0 && digit <= 9 && State.TabHertz[digit] != 0) {
        // The table entry is a percentage of the base pitch: 110 at factor 1 and 230 Hz gives 253
        // Hz.
        int hz = RoundDiv100(static_cast<double>(State.TabHertz[digit]) * pitchFactor * State.Hertz);
        line += " " + std::to_string(position) + " " + std::to_string(hz);
      }
      State.CurrentName = name;
    }
    // A pair missing from the diphone list gets a short sound in between. "r2" takes a pause if
    // the list has "r2-_"; otherwise "y" is used when the list has the way into it, and a pause
    // when it does not.
    if (!State.CurrentName.empty() && !HasDiphone(State.PreviousName, State.CurrentName)) {
      if (State.PreviousName == "r2" && HasDiphone("r2", "_")) out.push_back("_ 50");
      else if (HasDiphone(State.PreviousName, "y")) out.push_back("y 50");
      else out.push_back("_ 50");
    }
    // A heading that follows an empty line carries no phoneme and must not blank the name that the
    // next pair starts from.
    if (!line.empty()) State.PreviousName = State.CurrentName.empty() ? State.PreviousName : State.CurrentName;
    out.push_back(line);
  }
  return out;
}

namespace prosody {

void Reset() { State = TState{}; }

}  // namespace prosody

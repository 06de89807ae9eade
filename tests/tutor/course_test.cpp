// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program run headless from key files: what the course shows,
// which tones it sounds and how it ends.
#include <unistd.h>
#include "platform/cp1252.h"

#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> screen;  // UTF-8 lines as printed
  std::vector<std::string> events;
};

class Course : public ::testing::Test {
 protected:
  std::string dir_ = ::testing::TempDir() + "/course_test-" + std::to_string(getpid());

  // A silent voice: the real translator files and a diphone database of
  // one unit no text asks for, so the course runs the same whatever voice
  // data is built.
  void SetUp() override {
    const std::string src = std::string(TECLORA_SOURCE_DIR) + "/data/diphone/";
    std::string cmd = "rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "/config' '" + dir_ + "/letras' '" +
                      dir_ + "/difones' && cp '" + src + "regras.rgr' '" + src + "portug.exc' '" + dir_ +
                      "/difones/' && printf '\\001#\\0\\0\\0\\0\\0\\0\\0\\001\\0\\0\\0\\0\\0' > '" + dir_ +
                      "/difones/MUDA.IND' && printf '\\200' > '" + dir_ + "/difones/MUDA.DIF'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream(dir_ + "/config/KORAVI.INI", std::ios::binary)
        << "[TRADUTOR]\ndirLetras=" << dir_ << "/letras\nDIRLETRAS=" << dir_ << "/letras/\nDIRDIFONES=" << dir_
        << "/difones\nVELOCIDADE=3\n[SINTETIZADOR]\nDIFONES3=MUDA\n";
  }

  // Runs the program with the key file in cwd (default: the build root,
  // where the shipped lessons are).
  RunResult Teclora(const std::string& keys, std::string cwd = TECLORA_BUILD_DIR,
                    const std::string& program = TECLORA_BUILD_DIR "/teclora", const std::string& args = "") {
    std::string keyFile = dir_ + "/keys.txt", events = dir_ + "/events.txt", out = dir_ + "/out.txt";
    std::ofstream(keyFile, std::ios::binary) << keys;
    std::remove(events.c_str());
    std::string cmd = "cd '" + cwd + "' && TECLORA_CONFIG_DIR='" + dir_ + "/config' '" + program +
                      "' --headless '" + keyFile + "' --events '" + events + "' " + args +
                      " > '" + out + "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = Lines(ReadFile(out));
    // The program prints all 25 rows; the expectations name the written ones.
    EXPECT_EQ(r.screen.size(), 25u);
    while (!r.screen.empty() && r.screen.back().empty()) r.screen.pop_back();
    r.events = Lines(ReadFile(events));
    return r;
  }

  void Lesson(int n, const std::string& bytes) {
    std::ofstream(dir_ + "/DIGITA" + std::to_string(n) + ".DAT", std::ios::binary) << bytes;
  }

  // Enter at the first prompt, Esc in the exploration, Enter after the
  // number row: the menu.
  static std::string ToMenu() { return "Enter\nEsc\nEnter\n"; }
};

std::vector<std::string> Tail(const std::vector<std::string>& v, size_t n) {
  return std::vector<std::string>(v.end() - std::min(n, v.size()), v.end());
}

// "ms tone start 500 Hz" lines -> (ms, what)
std::vector<std::pair<long, std::string>> ToneEvents(const std::vector<std::string>& events) {
  std::vector<std::pair<long, std::string>> out;
  for (const std::string& e : events) {
    size_t sp = e.find(' ');
    if (sp == std::string::npos) continue;
    std::string what = e.substr(sp + 1);
    if (what.rfind("tone ", 0) == 0) out.push_back({std::stol(e.substr(0, sp)), what});
  }
  return out;
}


// What the run said and showed, from its events: the word groups spoken
// (one entry each, with the pauses and characters between them) and the
// rows each screen held when it was cleared.
struct Trace {
  std::vector<std::string> said;                 // "group ...", "pause 150", "char 44", ...
  std::vector<std::vector<std::string>> screens;  // rows of each cleared screen
};

Trace TraceOf(const std::vector<std::string>& events) {
  Trace t;
  std::vector<std::string> rows;
  for (const std::string& e : events) {
    size_t sp = e.find(' ');
    if (sp == std::string::npos) continue;
    std::string what = e.substr(sp + 1);
    if (what.rfind("say ", 0) == 0) {
      t.said.push_back(what.substr(4));
    } else if (what == "screen cleared") {
      t.screens.push_back(rows);
      rows.clear();
    } else if (what.rfind("screen ", 0) == 0) {
      size_t text = what.find(' ', 7);
      rows.push_back(text == std::string::npos ? "" : what.substr(text + 1));
    }
  }
  return t;
}

// The letters of a text (accented ones included), nothing else: the
// spoken word groups must hold the same letters in the same order as the
// lines they come from, whatever the voice does with digits and marks.
std::string Letters(const std::string& utf8) {
  std::string out;
  for (unsigned char c : cp1252::FromUtf8(utf8))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192) out += static_cast<char>(c);
  return out;
}

std::string SpokenLetters(const std::vector<std::string>& said) {
  std::string out;
  for (const std::string& s : said)
    if (s.rfind("group ", 0) == 0) out += Letters(s.substr(6));
  return out;
}

std::string LettersOf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += Letters(l);
  return out;
}

// The six finger-placement blocks: line 1, then lines 2 to 5.
const char* const kFingerLines[6][5] = {
    {"1: a letra   a, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
     "2  A letra   s  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   d deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  f  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  g  deve ser teclada sempre com o dedo  4, que é o indicador."},
    {"1: a letra   q, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
     "2  A letra   w  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   ee deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  r  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  t  deve ser teclada sempre com o dedo  4, que é o indicador."},
    {"1: a letra   z, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
     "2  A letra   x  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   c deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  v  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  b  deve ser teclada sempre com o dedo  4, que é o indicador."},
    {"1: a letra   ç, deve ser teclada sempre com o dedo mínimo da mão direita.",
     "2  A letra   l  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   k deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  j  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  h  deve ser teclada sempre com o dedo  4, que é o indicador."},
    {"1: a letra   p, deve ser teclada sempre com o dedo mínimo da mão direita.",
     "2  A letra   oo  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   i deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  u  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  y  deve ser teclada sempre com o dedo  4, que é o indicador."},
    {"1: a letra  ;  deve ser teclada sempre com o dedo mínimo da mão direita.",
     "2  A letra   .  deve ser teclada sempre com o dedo  2, que é o anelar.",
     "3  A letra   , deve ser teclada sempre com o dedo  3, que é o dedo médio.",
     "4  A letra  m  deve ser teclada sempre com o dedo  4, que é o indicador.",
     "5  A letra  n  deve ser teclada sempre com o dedo  4, que é o indicador."},
};

// Block b as the screen shows it when it is cleared (trailing blanks are
// not on a screen).
std::vector<std::string> FingerBlock(int b) {
  std::vector<std::string> lines = {"Atenção,"};
  if (b == 0) lines.push_back("Você precisa decorar os seguintes tópicos:");
  lines.push_back(kFingerLines[b][0]);
  lines.push_back("Este é o dedo 1.");
  for (int i = 1; i < 5; ++i) lines.push_back(kFingerLines[b][i]);
  lines.push_back("6  A barra de espaços deve ser teclada sempre com o dedo  5, que é o polegar.");
  lines.push_back("Para repetir os tópicos,");
  lines.push_back("Tecle  r;");
  lines.push_back("Para continuar, tecle enter.");
  return lines;
}

const std::vector<std::string> kNumberRow = {
    "Atenção para os números:",
    "1: o número  1  deve ser digitado com o dedo 1 da mão esquerda.",
    "2: o número  2  deve ser digitado com o dedo  2.",
    "3: O número  3  deve ser digitado com o dedo  3.",
    "4: O número  4  deve ser digitado com o dedo  4.",
    "5: O número  5  deve ser digitado com o dedo  4.",
    "1: o número  0  deve ser digitado com o dedo 1 da mão direita.",
    "2: o número  9  deve ser digitado com o dedo  2.",
    "3: O número  8  deve ser digitado com o dedo  3.",
    "4: O número  7  deve ser digitado com o dedo  4.",
    "5: O número  6  deve ser digitado com o dedo  4.",
};

std::vector<std::string> AllInstructions() {
  std::vector<std::string> lines;
  for (int b = 0; b < 6; ++b)
    for (const std::string& l : FingerBlock(b)) lines.push_back(l);
  for (const std::string& l : kNumberRow) lines.push_back(l);
  return lines;
}

// The pause that follows the first group whose text starts with `group`.
int PauseAfter(const std::vector<std::string>& said, const std::string& group) {
  for (size_t i = 0; i < said.size(); ++i) {
    if (said[i].rfind("group " + group, 0) != 0) continue;
    for (size_t j = i + 1; j < said.size() && said[j].rfind("group ", 0) != 0; ++j)
      if (said[j].rfind("pause ", 0) == 0) return std::stoi(said[j].substr(6));
    return 0;
  }
  return -1;
}

TEST_F(Course, EscAtTheFirstPromptSaysGoodbye) {
  RunResult r = Teclora("Esc\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, (std::vector<std::string>{"Para reconhecer e treinar o teclado, tecle enter.",
                                                "Para sair, tecle Esc", "Fim de programa",
                                                "Vexilor agradece!"}));
  EXPECT_TRUE(ToneEvents(r.events).empty());
}

TEST_F(Course, BreakAtTheFirstPromptEndsAt255WithoutFarewell) {
  RunResult r = Teclora("Ctrl+Break\n");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.screen, (std::vector<std::string>{"Para reconhecer e treinar o teclado, tecle enter.",
                                                "Para sair, tecle Esc"}));
}

TEST_F(Course, InstructionsThenTheNumberRow) {
  // Out of keys after the number row: the program waits there (exit 3).
  RunResult r = Teclora("Enter\nEsc\n");
  EXPECT_EQ(r.exitCode, 3);

  EXPECT_EQ(r.screen, kNumberRow);
  // 'r' says it all again and waits at the same place; so does 'R'.
  EXPECT_EQ(Teclora("Enter\nEsc\n\"r\"\n").screen, kNumberRow);
  EXPECT_EQ(Teclora("Enter\nEsc\n\"R\"\n").exitCode, 3);
  EXPECT_EQ(Teclora("Enter\nEsc\nEsc\n").exitCode, 0);
}

TEST_F(Course, GreetingAndInstructionsAreWrittenAndSaid) {
  RunResult r = Teclora("Enter\nEsc\n");
  ASSERT_EQ(r.exitCode, 3);
  Trace t = TraceOf(r.events);
  // Start-up clears an empty screen; then the greeting's screen; later
  // the six blocks, each cleared when it has been said.
  ASSERT_GE(t.screens.size(), 8u);
  EXPECT_TRUE(t.screens[0].empty());
  EXPECT_EQ(t.screens[1], (std::vector<std::string>{"TECLORA,", "Versão 1.0", "Produzido por Vexilor"}));
  const size_t firstBlock = t.screens.size() - 6;
  const std::vector<std::string>& one = t.screens[firstBlock];
  std::vector<std::string> block1 = FingerBlock(0);
  ASSERT_GE(one.size(), block1.size() + 1);
  EXPECT_EQ(std::vector<std::string>(one.end() - block1.size() - 1, one.end()),
            [&] {
              std::vector<std::string> v = {"Agora que você já reconheceu o teclado,"};
              v.insert(v.end(), block1.begin(), block1.end());
              return v;
            }());
  for (int b = 1; b < 6; ++b) {
    SCOPED_TRACE("block " + std::to_string(b + 1));
    EXPECT_EQ(t.screens[firstBlock + b], FingerBlock(b));
  }

  // Said: the greeting and the first prompt open the run; from "Agora
  // que..." on, every word of the blocks and the number row follows in order.
  const std::string spoken = SpokenLetters(t.said);
  const std::string greeting = LettersOf({"TECLORA,", "Versão 1.0", "Produzido por Vexilor ",
                                          "Para reconhecer e treinar o teclado, tecle enter.", "Para sair, tecle Esc"});
  EXPECT_EQ(spoken.substr(0, greeting.size()), greeting);
  const std::string agora = Letters("Agora que você já reconheceu o teclado,");
  size_t at = spoken.find(agora);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(spoken.substr(at), agora + LettersOf(AllInstructions()));
}

TEST_F(Course, RRepeatsTheInstructionsFromTheFirstBlock) {
  const std::string agora = Letters("Agora que você já reconheceu o teclado,");
  const std::string once = LettersOf(AllInstructions());
  for (const char* key : {"\"r\"", "\"R\""}) {
    SCOPED_TRACE(key);
    // After the repeat, Enter goes on to the menu.
    RunResult r = Teclora(std::string("Enter\nEsc\n") + key + "\nEnter\n");
    EXPECT_EQ(r.exitCode, 3);
    const std::string spoken = SpokenLetters(TraceOf(r.events).said);
    size_t at = spoken.find(agora);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(spoken.substr(at), agora + once + once +
                                     LettersOf({"Escolha a fase que quer treinar, ", "De  1  a  5  ",
                                                "Tecle Esc para sair."}));
  }
  // Any other key after the number row goes straight to the menu.
  const std::string spoken = SpokenLetters(TraceOf(Teclora("Enter\nEsc\n\"x\"\n").events).said);
  EXPECT_EQ(spoken.substr(spoken.find(agora)),
            agora + once + LettersOf({"Escolha a fase que quer treinar, ", "De  1  a  5  ", "Tecle Esc para sair."}));
}

TEST_F(Course, PunctuationPausesDefaultWhenTheSettingsNameNone) {
  // The fixture's settings have no PAUSA keys: comma 150, colon 200 and
  // period 250 ms.
  Trace t = TraceOf(Teclora("Enter\nEsc\n").events);
  EXPECT_EQ(PauseAfter(t.said, "TECLORA"), 150);
  EXPECT_EQ(PauseAfter(t.said, "Você precisa decorar os seguintes tópicos"), 200);
  EXPECT_EQ(PauseAfter(t.said, "Este é o dedo"), 250);
}

TEST_F(Course, MenuKeysChooseThePhase) {
  struct Case {
    const char* key;
    const char* title;
    const char* firstItem;
  };
  const Case cases[] = {{"\"1\"", "Fase 1.", "a"}, {"\"6\"", "Fase 1.", "a"}, {"\"x\"", "Fase 1.", "a"},
                        {"Enter", "Fase 1.", "a"}, {"\"3\"", "Fase 3.", "z"}, {"\"5\"", "Fase 5.", "Bom dia!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RunResult r = Teclora(ToMenu() + c.key + "\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(Tail(r.screen, 8), (std::vector<std::string>{
                                     "Escolha a fase que quer treinar,", "De  1  a  5", "Tecle Esc para sair.",
                                     c.title, " escreva as palavras que eu falar:",
                                     "PARA REPETIR A PALAVRA, TECLE enter.", c.firstItem,
                                     "Tecle enter após a digitação."}));
  }
}

TEST_F(Course, WholeCourse) {
  std::string keys = "Enter\nEsc\n\"r\"\nEnter\n\"4\"\n";
  std::vector<std::string> items;
  std::istringstream lesson(ReadFile(std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA4.DAT"));
  for (std::string line; std::getline(lesson, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    items.push_back(cp1252::ToUtf8(line));
  }
  ASSERT_EQ(items.back(), "São Paulo");
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item is first answered with the wrong case.
    if (i + 1 == items.size()) keys += "\"são paulo\"\nEnter\n";
    keys += "\"" + items[i] + "\"\nEnter\n";
  }
  keys += "Esc\n";
  RunResult r = Teclora(keys);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Tail(r.screen, 11), (std::vector<std::string>{
                                    "São Paulo", "Tecle enter após a digitação.", "são paulo",
                                    "São Paulo", "Tecle enter após a digitação.", "São Paulo",
                                    "Escolha a fase que quer treinar,", "De  1  a  5", "Tecle Esc para sair.",
                                    "Fim de programa", "Vexilor agradece!"}));
  // Ready signals before the exploration, at the menu (twice) and at the
  // start of the phase: 500 Hz then 1000 Hz, 30 ms each, back to back.
  auto tones = ToneEvents(r.events);
  ASSERT_EQ(tones.size(), 16u);
  for (size_t i = 0; i < tones.size(); i += 4) {
    EXPECT_EQ(tones[i].second, "tone start 500 Hz");
    EXPECT_EQ(tones[i + 1].second, "tone stop");
    EXPECT_EQ(tones[i + 2].second, "tone start 1000 Hz");
    EXPECT_EQ(tones[i + 3].second, "tone stop");
    EXPECT_EQ(tones[i + 1].first - tones[i].first, 30);
    EXPECT_EQ(tones[i + 2].first, tones[i + 1].first);
    EXPECT_EQ(tones[i + 3].first - tones[i + 2].first, 30);
  }
}

TEST_F(Course, LessonFilesOfEveryShape) {
  // Phase 1: an empty line passed by Enter, an item with trailing blanks
  // passed without them, a leading blank that counts.
  Lesson(1, "um\r\n\r\ndois   \r\n tres\r\n");
  RunResult r = Teclora(ToMenu() + "\"1\"\n\"um\"\nEnter\nEnter\n\"dois\"\nEnter\n\"tres\"\nEnter\n\" tres\"\nEnter\n"
                  "Esc\n",
                  dir_);
  EXPECT_EQ(r.exitCode, 0);
  const std::string prompt = "Tecle enter após a digitação.";
  EXPECT_EQ(Tail(r.screen, 17),
            (std::vector<std::string>{"", prompt, "", "dois", prompt, "dois", " tres", prompt, "tres",
                                      " tres", prompt, " tres", "Escolha a fase que quer treinar,",
                                      "De  1  a  5", "Tecle Esc para sair.", "Fim de programa", "Vexilor agradece!"}));
}

// A lesson with nothing to type is no error: an empty file (or one that a
// Ctrl+Z ends at once) gives the title lines and the menu straight away;
// one empty line, or one of blanks, is one empty item that Enter passes.
TEST_F(Course, LessonsWithNothingToType) {
  const std::vector<std::string> titles = {"Fase 1.", " escreva as palavras que eu falar:",
                                           "PARA REPETIR A PALAVRA, TECLE enter."};
  const std::vector<std::string> menu = {"Escolha a fase que quer treinar,", "De  1  a  5", "Tecle Esc para sair."};
  const std::string prompt = "Tecle enter após a digitação.";
  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;  // after the phase is chosen
    std::vector<std::string> shown;  // between the title lines and the menu (the answer row last)
  };
  const Case cases[] = {
      {"empty", "", "", {}},
      {"a Ctrl+Z first", "\x1A" "casa\r\n", "", {}},
      {"one empty line", "\r\n", "Enter\n", {"", prompt, ""}},
      {"one line of blanks", "   \n", "Enter\n", {"", prompt, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lesson(1, c.bytes);
    RunResult r = Teclora(ToMenu() + "\"1\"\n" + c.keys + "Esc\n", dir_);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> want = titles;
    want.insert(want.end(), c.shown.begin(), c.shown.end());
    want.insert(want.end(), menu.begin(), menu.end());
    want.push_back("Fim de programa");
    want.push_back("Vexilor agradece!");
    EXPECT_EQ(Tail(r.screen, want.size()), want);
    // Two ready signals: the menu's and the phase's, then the menu's again.
    size_t readies = 0;
    for (const auto& t : ToneEvents(r.events)) readies += t.second == "tone start 500 Hz";
    EXPECT_EQ(readies, 4u);
  }
}

// A single-key prompt takes the whole of an extended key: its second code
// (F1's 59 is ";", Home's 71 "G") is not left for the exploration or the
// first answer. Each case puts the key at one prompt; the course then runs
// the same way: the exploration names only Esc and "um" passes phase 1.
TEST_F(Course, ExtendedKeysAtThePromptsLeaveNothingBehind) {
  Lesson(1, "um\r\n");
  const std::string phase = "\"um\"\nEnter\nEsc\n";
  const struct {
    const char* where;
    std::string keys;
  } cases[] = {
      {"first prompt, F1", "F1\nEsc\nEnter\n\"1\"\n" + phase},
      {"first prompt, Home", "Home\nEsc\nEnter\n\"1\"\n" + phase},
      {"after the number row, F1", "Enter\nEsc\nF1\n\"1\"\n" + phase},
      {"menu, F1", ToMenu() + "F1\n" + phase},
      {"menu, Up", ToMenu() + "Up\n" + phase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    RunResult r = Teclora(c.keys, dir_);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{"Fim de programa", "Vexilor agradece!"}));
    bool escapeAlone = false;
    for (const auto& screen : TraceOf(r.events).screens)
      for (const std::string& row : screen) escapeAlone |= row == "<escape>";
    EXPECT_TRUE(escapeAlone) << "the exploration named a key before Esc";
  }
}

// The catalog's recordings are looked for in the current folder first (a
// teacher's own beside the lessons), then among the shipped ones.
TEST_F(Course, RecordingsOfTheCurrentFolderWin) {
  // A recording of "Aperte as teclas e eu falarei." of 2345 samples.
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string wave = "RIFF" + le(36 + 2345, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(11025, 4) +
                           le(11025, 4) + le(1, 2) + le(8, 2) + "data" + le(2345, 4) + std::string(2345, '\x90');
  std::ofstream(dir_ + "/KVTECLE.wav", std::ios::binary) << wave;
  RunResult r = Teclora("Enter\nEsc\nEsc\n", dir_);
  EXPECT_EQ(r.exitCode, 0);
  const std::string shipped = ReadFile(TECLORA_BUILD_DIR "/KVFIMTEC.wav");
  ASSERT_GT(shipped.size(), 44u);
  std::vector<std::string> waves;
  for (const std::string& e : r.events)
    if (e.find(" wave queued ") != std::string::npos) waves.push_back(e.substr(e.find("wave queued")));
  const std::string teacher = "wave queued 11025 Hz 8 bit 1 ch 2345 bytes";
  const std::string fimtec = "wave queued 11025 Hz 8 bit 1 ch " + std::to_string(shipped.size() - 44) + " bytes";
  auto at = std::find(waves.begin(), waves.end(), teacher);
  ASSERT_NE(at, waves.end()) << "the current folder's recording was not played";
  ASSERT_NE(at + 1, waves.end());
  EXPECT_EQ(at[1], fimtec) << "the next message is the shipped recording";
}

// The time (F8) and the date (Ctrl+F8) in the exploration, with the
// headless clock started where each case needs it: the recorded words said,
// in order ("number" for the words of a number, "word" for fixed words).
TEST_F(Course, TimesAndDatesFromTheClock) {
  struct Case {
    const char* clock;
    const char* key;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      // Hours are feminine: uma, duas; 0 and 1 take "hora".
      {"2024-01-15 01:01", "F8", {"number _uma", "word _hora", "number _um", "word _minuto"}},
      {"2024-01-15 00:00", "F8", {"number _zero", "word _hora"}},
      {"2024-01-15 14:30", "F8", {"number _quatorz", "word _horas", "number _trinta", "word _minutos"}},
      {"2024-01-15 02:00", "F8", {"number _duas", "word _horas"}},
      {"2024-01-15 21:02", "F8",
       {"number _vinte", "number _e", "number _uma", "word _horas", "number _dois", "word _minutos"}},
      {"2024-01-15 12:17", "F8", {"number _doze", "word _horas", "number _dezeset", "word _minutos"}},
      // The first of a month; 2000 alone; 2007; before 2000 its last two
      // digits only; 2100 ends in "e".
      {"2024-03-01 09:00", "Ctrl+F8",
       {"word _Sexta", "word _primeir", "word _de", "word _Marco", "word _de", "number _dois", "number _mil",
        "word _e", "number _vinte", "number _e", "number _quatro"}},
      {"2000-01-15 09:00", "Ctrl+F8",
       {"word _Sabado", "number _quinze", "word _de", "word _Janeiro", "word _de", "number _dois", "number _mil"}},
      {"2007-09-07 09:00", "Ctrl+F8",
       {"word _Sexta", "number _sete", "word _de", "word _Setembr", "word _de", "number _dois", "number _mil",
        "word _e", "number _sete"}},
      {"1999-12-31 09:00", "Ctrl+F8",
       {"word _Sexta", "number _trinta", "number _e", "number _um", "word _de", "word _Dezembr", "word _de",
        "number _noventa", "number _e", "number _nove"}},
      {"2100-02-01 09:00", "Ctrl+F8",
       {"word _Segunda", "word _primeir", "word _de", "word _Feverei", "word _de", "number _dois", "number _mil",
        "word _e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clock) + " " + c.key);
    RunResult r = Teclora("Enter\n" + std::string(c.key) + "\nEsc\nEsc\n", dir_, TECLORA_BUILD_DIR "/teclora",
                          "--clock '" + std::string(c.clock) + "'");
    EXPECT_EQ(r.exitCode, 0);
    // What the key said: the words between its press and the next key.
    std::vector<std::string> said;
    bool after = false;
    for (const std::string& e : r.events) {
      const std::string what = e.substr(e.find(' ') + 1);
      if (what.rfind("key down ", 0) == 0) {
        if (after) break;
        after = what == "key down F8";
      } else if (after && (what.rfind("say number ", 0) == 0 || what.rfind("say word ", 0) == 0)) {
        said.push_back(what.substr(4));
      }
    }
    EXPECT_EQ(said, c.said);
  }
}

// The printed final screen and the screen review read the same rows: in a
// phase, the review's Up from the answer field reads the prompt's row, and
// Ctrl+K says the row the printed screen shows the prompt on, before and
// after the screen scrolls, with the scroll drawn by a repaint or a copy.
TEST_F(Course, TheFinalScreenIsTheScreenTheReviewReads) {
  const std::map<int, std::vector<std::string>> rowWords = {
      {19, {"_dezenov"}}, {22, {"_vinte", "_e", "_dois"}}, {24, {"_vinte", "_e", "_quatro"}}};
  struct Case {
    const char* what;
    const char* video;  // the [VIDEO] section
    int wrong;          // wrong answers before the review
  };
  const Case cases[] = {
      {"no scroll", "", 0},
      {"one wrong answer", "", 1},
      {"scrolled, repainted", "[VIDEO]\nLENTO=N\n", 3},
      {"scrolled, copied", "[VIDEO]\nLENTO=S\n", 3},
  };
  const std::string settings = ReadFile(dir_ + "/config/KORAVI.INI");
  const std::string prompt = "Tecle enter após a digitação.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ + "/config/KORAVI.INI", std::ios::binary) << settings << c.video;
    Lesson(1, "um\r\n");
    std::string keys = ToMenu() + "\"1\"\n";
    for (int i = 0; i < c.wrong; ++i) keys += "\"x\"\nEnter\n";
    keys += "down Ctrl+Alt\nF9\nwait 300\nup Ctrl+Alt\nUp\nCtrl+K\nEsc\n";
    RunResult r = Teclora(keys, dir_);
    EXPECT_EQ(r.exitCode, 3);
    int printed = 0;
    for (size_t i = 0; i < r.screen.size(); ++i)
      if (r.screen[i] == prompt) printed = static_cast<int>(i) + 1;
    std::vector<std::string> upRead, rowSaid;
    std::string key;
    for (const std::string& e : r.events) {
      const std::string what = e.substr(e.find(' ') + 1);
      if (what.rfind("key down ", 0) == 0) key = what.substr(9);
      else if (key == "Up" && what.rfind("say group ", 0) == 0) upRead.push_back(what.substr(10));
      else if (key == "K" && what.rfind("say number ", 0) == 0) rowSaid.push_back(what.substr(11));
    }
    ASSERT_TRUE(rowWords.count(printed)) << "the prompt printed on row " << printed;
    // Ctrl+K says the row, then the column ("um").
    std::vector<std::string> want = rowWords.at(printed);
    want.push_back("_um");
    rowSaid.resize(std::min(rowSaid.size(), want.size()));
    EXPECT_EQ(rowSaid, want) << "the prompt printed on row " << printed;
    ASSERT_FALSE(upRead.empty());
    EXPECT_EQ(upRead[0], "Tecle ");
  }
}

TEST_F(Course, ChoosingAPhaseAgainStartsItsFileAgain) {
  Lesson(1, "um\r\ndois\r\n");
  RunResult r = Teclora(ToMenu() + "\"1\"\n\"um\"\nEnter\n\"dois\"\nEnter\n\"1\"\n", dir_);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{"um", "Tecle enter após a digitação."}));
}

// Lessons are looked for in the start-up folder, the settings folder, then
// beside the program: started from anywhere, the shipped ones are found.
TEST_F(Course, ShippedLessonsAreFoundFromAnyFolder) {
  Lesson(1, "um\r\n");
  RunResult r = Teclora(ToMenu() + "\"2\"\n", dir_);
  EXPECT_EQ(r.exitCode, 3);
  std::ifstream shipped(std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA2.DAT", std::ios::binary);
  std::string first;
  std::getline(shipped, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{cp1252::ToUtf8(first), "Tecle enter após a digitação."}));
  // The start-up folder's own file comes first.
  r = Teclora(ToMenu() + "\"1\"\n", dir_);
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{"um", "Tecle enter após a digitação."}));
}

// Installed as <prefix>/bin/teclora with its data in <prefix>/share/teclora,
// the program finds settings, voice, recorded messages and lessons there,
// started from a folder of the user's with no settings of their own.
TEST_F(Course, AnInstalledProgramFindsItsDataUnderShare) {
  const std::string prefix = dir_ + "/usr";
  ASSERT_EQ(std::system(("mkdir -p '" + prefix + "/bin' '" + prefix + "/share' '" + dir_ + "/home/aluno' && cp '" +
                         TECLORA_BUILD_DIR "/teclora' '" + prefix + "/bin/' && ln -s '" TECLORA_BUILD_DIR "' '" +
                         prefix + "/share/teclora'")
                            .c_str()),
            0);
  const std::string keys = dir_ + "/installed_keys.txt", events = dir_ + "/installed_events.txt",
                    out = dir_ + "/installed_out.txt";
  std::ofstream(keys) << "Enter\nEsc\nEnter\n\"1\"\n";
  const std::string cmd = "cd '" + dir_ + "/home/aluno' && env -u TECLORA_CONFIG_DIR -u TECLORA_DRIVES HOME='" + dir_ +
                          "/home' XDG_CONFIG_HOME= '" + prefix + "/bin/teclora' --headless '" + keys + "' --events '" +
                          events + "' > '" + out + "' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 3);
  std::vector<std::string> screen = Lines(ReadFile(out));
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  std::ifstream shipped(std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA1.DAT", std::ios::binary);
  std::string first;
  std::getline(shipped, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_EQ(Tail(screen, 2), (std::vector<std::string>{cp1252::ToUtf8(first), "Tecle enter após a digitação."}));
  // The shipped voice spoke: many wave blocks.
  const std::string log = ReadFile(events);
  size_t blocks = 0;
  for (size_t at = log.find("wave queued"); at != std::string::npos; at = log.find("wave queued", at + 1)) ++blocks;
  EXPECT_GT(blocks, 50u);
}

TEST_F(Course, MissingLessonIsReportedAndEnds) {
  // The program alone in a folder of its own: no shipped lessons beside it.
  ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/bin' && cp '" TECLORA_BUILD_DIR "/teclora' '" + dir_ + "/bin/'").c_str()), 0);
  std::ofstream(dir_ + "/config/DIGITA1.DAT", std::ios::binary) << "um\r\n";
  RunResult r = Teclora(ToMenu() + "\"1\"\n", dir_, dir_ + "/bin/teclora");
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{"um", "Tecle enter após a digitação."}))
      << "from the settings folder";
  r = Teclora(ToMenu() + "\"3\"\nEnter\n", dir_, dir_ + "/bin/teclora");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{
                                   "Erro de entrada e saída: arquivo DIGITA3.DAT não encontrado.",
                                   "Tecle enter."}));
}

}  // namespace

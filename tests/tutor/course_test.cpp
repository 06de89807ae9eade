// The whole program run headless from key files: what the course shows,
// which tones it sounds and how it ends.
#include <unistd.h>
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> screen;  // UTF-8 lines as printed
  std::vector<std::string> events;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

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
  RunResult Teclora(const std::string& keys, std::string cwd = TECLORA_BUILD_DIR) {
    std::string keyFile = dir_ + "/keys.txt", events = dir_ + "/events.txt", out = dir_ + "/out.txt";
    std::ofstream(keyFile, std::ios::binary) << keys;
    std::remove(events.c_str());
    std::string cmd = "cd '" + cwd + "' && TECLORA_CONFIG_DIR='" + dir_ + "/config' '" +
                      TECLORA_BUILD_DIR + "/teclora' --headless '" + keyFile + "' --events '" + events +
                      "' > '" + out + "' 2>/dev/null";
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
  const std::vector<std::string> numbers = {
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
  EXPECT_EQ(r.screen, numbers);
  // 'r' says it all again and waits at the same place; so does 'R'.
  EXPECT_EQ(Teclora("Enter\nEsc\n\"r\"\n").screen, numbers);
  EXPECT_EQ(Teclora("Enter\nEsc\n\"R\"\n").exitCode, 3);
  EXPECT_EQ(Teclora("Enter\nEsc\nEsc\n").exitCode, 0);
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
  // passed without them, a leading blank that counts. (A lesson with no
  // item at all is reported as missing: see the bad-files table.)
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

TEST_F(Course, ChoosingAPhaseAgainStartsItsFileAgain) {
  Lesson(1, "um\r\ndois\r\n");
  RunResult r = Teclora(ToMenu() + "\"1\"\n\"um\"\nEnter\n\"dois\"\nEnter\n\"1\"\n", dir_);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{"um", "Tecle enter após a digitação."}));
}

TEST_F(Course, MissingLessonIsReportedAndEnds) {
  RunResult r = Teclora(ToMenu() + "\"3\"\nEnter\n", dir_);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Tail(r.screen, 2), (std::vector<std::string>{
                                   "Erro de entrada e saída: arquivo DIGITA3.DAT não encontrado.",
                                   "Tecle enter."}));
}

}  // namespace

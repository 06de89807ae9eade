// SPDX-License-Identifier: GPL-3.0-or-later
// The tutor's one fixed course. Every line it gives is written and spoken.
#include "tutor/tutor.h"

#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/tones.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "editor/field_editor.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "tutor/exploration.h"
#include "tutor/progress.h"
#include "tutor/messages.h"

#include <cstdio>
#include <filesystem>

namespace tutor {
namespace {
struct TState {
  TLessonFile LessonFiles[5];
};
TState State;
}  // namespace
void Reset() { State = TState(); }
}  // namespace tutor

namespace {

tutor::TState& S = tutor::State;

struct TBlock {
  const char* lines[5];
};

const TBlock FingerBlocks[6] = {
    {{"1: a letra   a, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
      "2  A letra   s  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   d deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  f  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  g  deve ser teclada sempre com o dedo  4, que é o indicador."}},
    {{"1: a letra   q, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
      "2  A letra   w  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   ee deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  r  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  t  deve ser teclada sempre com o dedo  4, que é o indicador."}},
    {{"1: a letra   z, deve ser teclada sempre com o dedo mínimo da mão esquerda.",
      "2  A letra   x  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   c deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  v  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  b  deve ser teclada sempre com o dedo  4, que é o indicador."}},
    {{"1: a letra   ç, deve ser teclada sempre com o dedo mínimo da mão direita.",
      "2  A letra   l  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   k deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  j  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  h  deve ser teclada sempre com o dedo  4, que é o indicador."}},
    {{"1: a letra   p, deve ser teclada sempre com o dedo mínimo da mão direita.",
      "2  A letra   oo  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   i deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  u  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  y  deve ser teclada sempre com o dedo  4, que é o indicador."}},
    {{"1: a letra  ;  deve ser teclada sempre com o dedo mínimo da mão direita.",
      "2  A letra   .  deve ser teclada sempre com o dedo  2, que é o anelar.",
      "3  A letra   , deve ser teclada sempre com o dedo  3, que é o dedo médio.",
      "4  A letra  m  deve ser teclada sempre com o dedo  4, que é o indicador.",
      "5  A letra  n  deve ser teclada sempre com o dedo  4, que é o indicador."}},
};

const char* const NumberLines[10] = {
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

const char* const PhaseTitles[5] = {"Fase 1.", "Fase 2.", "Fase 3.", "Fase 4.", "Fase 5."};

void SayW(const char* utf8) { Say(W(utf8)); }

// A single-key prompt takes the whole key: an extended key's second code
// goes with its 0 and is never left for the next reader (F1 would type
// ";" into the exploration or the first answer).
uint8_t ReadPromptKey() {
  const uint8_t code = ReadKeyCode();
  if (code == KeyExtended) ReadKeyCode();
  return code;
}

void FingerInstructions() {
  for (int block = 0; block < 6; ++block) {
    SayW("Atenção,");
    if (block == 0) SayW("Você precisa decorar os seguintes tópicos:");
    SayW(FingerBlocks[block].lines[0]);
    SayW("Este é o dedo 1.");
    for (int line = 1; line < 5; ++line) SayW(FingerBlocks[block].lines[line]);
    SayW("6  A barra de espaços deve ser teclada sempre com o dedo  5, que é o polegar.");
    SayW("Para repetir os tópicos, ");
    SayW("Tecle  r;");
    SayW("Para continuar, tecle enter.");
    ClearScreen();
  }
  SayW("Atenção para os números:");
  for (const char* line : NumberLines) SayW(line);
}

// Why a lesson could not be read, said as the user hears it: only a file
// that is not there is "não encontrado".
std::string LessonProblem(const std::string& name) {
  std::error_code ec;
  const auto status = std::filesystem::status(LessonPath(name), ec);
  if (status.type() == std::filesystem::file_type::not_found)
    return W("Erro de entrada e saída: arquivo ") + name + W(" não encontrado.");
  if (status.type() == std::filesystem::file_type::directory)
    return W("Erro de entrada e saída: ") + name + W(" é uma pasta, não um arquivo.");
  return W("Erro de entrada e saída: arquivo ") + name + W(" não pode ser lido.");
}

// A lesson file that cannot be read stops the program, as any run-time
// input/output error does; the user is told which file and why first.
[[noreturn]] void LessonFileError(const TLessonFile& file) {
  const std::string report = file.tooLarge
                                 ? W("Erro de entrada e saída: arquivo ") + file.name + W(" grande demais para uma lição.")
                                 : LessonProblem(file.name);
  std::fprintf(stderr, "teclora: %s\n", cp1252::ToUtf8(report).c_str());
  for (const std::string& dir : LessonFolders())
    std::fprintf(stderr, "teclora:   %s\n", (dir + "/" + file.name).c_str());
  Say(report);
  Say("Tecle enter.");
  while (ReadPromptKey() != KeyEnter) {
  }
  settings::State.RunTimeError = true;
  plat::Exit(2);
}

// Says the item until it is typed exactly.
void DictateItem(const std::string& item) {
  std::string answer;
  do {
    Say(item);
    SayW("Tecle enter após a digitação.");
    BrailleFieldLabel(item);
    ProgressTryStart();
    answer = ReadLine();
    ProgressTryEnd(item, answer);
  } while (answer != item);
}

// With the progress option on: the phase's summary, then its row in the
// history (and whatever went wrong keeping it).
void PhaseReport() {
  for (const std::string& line : ProgressSummaryLines()) Say(line);
  for (const std::string& line : ProgressRecordPhase()) Say(line);
}

void DictationPhase(int n) {
  Say(PhaseTitles[n - 1]);
  Say(" escreva as palavras que eu falar:");
  Say("PARA REPETIR A PALAVRA, TECLE enter.");
  ReadySignal();
  TLessonFile& file = S.LessonFiles[n - 1];
  if (!OpenLesson(file)) LessonFileError(file);
  ProgressPhaseStart(n, file.name);
  while (!LessonAtEnd(file)) {
    std::string item = ReadLessonItem(file);
    if (file.in.bad()) LessonFileError(file);
    DictateItem(item);
  }
  CloseLesson(file);
  PhaseReport();
}

// The progress option's phase 6: items of the keys most often missed.
void DrillPhase() {
  std::vector<std::string> notes;
  const std::vector<std::string> items = ProgressDrillItems(notes);
  for (const std::string& line : notes) Say(line);
  if (items.empty()) {
    SayW("Ainda não há teclas difíceis para treinar.");
    return;
  }
  SayW("Treino das teclas difíceis.");
  Say(" escreva as palavras que eu falar:");
  Say("PARA REPETIR A PALAVRA, TECLE enter.");
  ReadySignal();
  ProgressPhaseStart(DrillPhaseNumber, "");
  for (const std::string& item : items) DictateItem(item);
  PhaseReport();
}

}  // namespace

void Say(const std::string& text) {
  SpeakWriteLn(text);
}

void BeepLow() {
  StartTone(500);
  Pause(30);
  StopTone();
}

void BeepHigh() {
  StartTone(1000);
  Pause(30);
  StopTone();
}

void ReadySignal() {
  BeepLow();
  BeepHigh();
}

void TutorStart() {
  // No words folder: the catalog's recordings are the current folder's,
  // then those shipped with the rest of the data.
  SetShippedRecordings(plat::DataDirectory());
  // The voice opens while the desktop is still reading its fonts and
  // finding the window's: the greeting sounds that much sooner. A voice
  // that fails says so on the screen all the same (its lines make the
  // window).
  PrepareConsoleFont();
  SpeechStart(0, "");
  ClearScreen();
  // A Braille display asked for and not found is said once, then the
  // course goes on by voice.
  const std::string braille = TakeBrailleDisplayProblem();
  if (!braille.empty()) Say(braille);
}

void TutorEnd() {
  SpeechEnd();
  CloseConsole();
}

void Farewell() {
  Say("Fim de programa");
  Say("Vexilor agradece!");
  TutorEnd();
}

std::vector<std::string> LessonFolders() {
  return {speech_startup::State.StartupDirectory, plat::WindowsDirectory(), plat::DataDirectory()};
}

std::string LessonPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  // The first folder that holds anything under the name has the lesson: a
  // folder, a link to nothing or an empty file there is reported, not passed
  // over for another folder's lesson.
  for (const std::string& dir : LessonFolders()) {
    std::error_code ec;
    const std::string path = dir + "/" + name;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) return path;
  }
  return name;
}

bool OpenLesson(TLessonFile& file) {
  file.in.close();
  file.in.clear();
  // A folder under the lesson's name is an error; an empty lesson is not:
  // its phase ends at once and the menu comes back.
  const std::string path = LessonPath(file.name);
  std::string bytes;
  file.utf8 = file.tooLarge = false;
  if (!plat::ReadRegularFile(path, bytes)) {
    std::error_code ec;
    file.tooLarge = std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > plat::MaxWholeFile;
    return false;
  }
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  // What today's editors save: its items are read as the characters they are.
  file.utf8 = cp1252::LooksLikeUtf8(text);
  file.in.open(path, std::ios::binary);
  return file.in.is_open();
}

bool LessonAtEnd(TLessonFile& file) {
  int c = file.in.peek();
  return c == std::char_traits<char>::eof() || c == 26;
}

std::string ReadLessonItem(TLessonFile& file) {
  std::string line;
  for (;;) {
    int c = file.in.peek();
    if (c == std::char_traits<char>::eof() || c == 26) break;
    file.in.get();
    if (c == '\r') {
      if (file.in.peek() == '\n') file.in.get();
      break;
    }
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  // A UTF-8 character never holds a line end, so each line converts alone;
  // the byte order mark goes with the first.
  if (file.utf8) line = cp1252::FromFileText(line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? line.substr(3) : line);
  // The answer field holds 255 characters and never keeps trailing blanks:
  // an item beyond either could never be matched and the phase would never
  // end.
  if (line.size() > static_cast<size_t>(LessonItemLimit)) line.resize(LessonItemLimit);
  size_t end = line.find_last_not_of(' ');
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}

void CloseLesson(TLessonFile& file) {
  file.in.close();
  file.in.clear();
}

void TutorMain() {
  for (int i = 0; i < 5; ++i) S.LessonFiles[i].name = "DIGITA" + std::to_string(i + 1) + ".DAT";
  TutorStart();
  ProgressStart();
  Say("TECLORA,");
  SayW("Versão 1.0");
  Say("Produzido por Vexilor ");
  ClearScreen();
  Say("Para reconhecer e treinar o teclado, tecle enter.");
  Say("Para sair, tecle Esc");
  if (ReadPromptKey() == KeyEsc) Farewell();
  ReadySignal();
  KeyboardExploration();
  SayW("Agora que você já reconheceu o teclado,");
  for (;;) {
    FingerInstructions();
    uint8_t key = ReadPromptKey();
    if (key == 'r' || key == 'R') continue;
    if (key == KeyEsc) Farewell();
    break;
  }
  for (;;) {
    ReadySignal();
    Say("Escolha a fase que quer treinar, ");
    Say("De  1  a  5  ");
    if (ProgressOn()) SayW("Tecle 6 para treinar as teclas difíceis");
    SayW("Tecle Esc para sair.");
    uint8_t key = ReadPromptKey();
    if (key == KeyEsc) Farewell();
    if (key == '6' && ProgressOn()) {
      DrillPhase();
      continue;
    }
    DictationPhase(key >= '2' && key <= '5' ? key - '0' : 1);
  }
}

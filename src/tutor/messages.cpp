// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard-test messages of the suite's catalog. The suite's other
// programs have their own messages; this one carries only what it says, and
// the two rows that are empty on purpose.
#include "tutor/messages.h"

#include "console/screen.h"
#include "platform/cp1252.h"
#include "speech/speech.h"

#include <vector>

namespace messages {
namespace {
struct TState {
  std::string ShippedDir;  // with its separator, or empty
};
TState State;
}  // namespace
void Reset() { State = TState(); }
}  // namespace messages

namespace {

messages::TState& S = messages::State;

struct TMessage {
  std::string key;
  std::string text;  // Windows-1252
};

struct TMessageSource {
  const char* key;
  const char* utf8;
};

constexpr TMessageSource MessageSources[] = {
    {"KVTECLE", "Aperte as teclas e eu falarei."},
    {"KVFIMTEC", "O teste será terminado quando você apertar ESCAPE"},
    {"KVTECBS", "<backspace>"},
    {"KVTECTAB", "<tab>"},
    {"KVTECENT", "<enter>"},
    {"KVTECESC", "<escape>"},
    {"KVTECBCO", "<barra de espaços>"},
    {"KVTECF10", "f10"},
    {"KVTECINS", "<ins>"},
    {"KVTECDEL", "<del>"},
    {"KVTECHOM", "<home>"},
    {"KVTECEND", "<end>"},
    {"KVTECPGU", "<page up>"},
    {"KVTECPGD", "<page down>"},
    {"KVTECCIM", "<cima>"},
    {"KVTECBAI", "<baixo>"},
    {"KVTECESQ", "<esquerda>"},
    {"KVTECDIR", "<direita>"},
    {"KVTECAGU", "<agudo>"},
    {"KVTECAPO", "<apóstrofo>"},
    {"KVSHIFT", "<shift>"},
    {"KVCONTRL", "<control>"},
    {"KVNUM", "<num.lock>"},
    {"KVNONUM", "<sem num.lock>"},
    {"KVCAPS", "<caps lock>"},
    {"KVNOCAPS", "<sem caps lock>"},
    {"KVALT", "<alt>"},
    {"KVCTLALT", "<control alt>"},
    {"KVBLWIN", "<iniciar>"},
    {"KVBRWIN", "<iniciar>"},
    {"KVBRAPPL", "<aplicações>"},
    {"KVBPAUSE", "<pause>"},
    {"KVBSLOCK", "<scroll lock>"},
    {"KVBPRSCR", "<print screen>"},
    {"KVFIMTST", "O teste está encerrado."},
    {"KVTENTER", ""},
    {"KVDEL", ""},
};

const std::vector<TMessage>& Catalog() {
  static const std::vector<TMessage> rows = [] {
    std::vector<TMessage> out;
    for (const TMessageSource& s : MessageSources) out.push_back({s.key, W(s.utf8)});
    return out;
  }();
  return rows;
}

// Plays a message's recording if there is one: the words folder's own
// first (a teacher's recordings beside the lessons win over the shipped
// ones), then the shipped one.
bool PlayRecording(const std::string& name) {
  if (WordExists(name)) {
    PlayWord(name);
    return true;
  }
  if (S.ShippedDir.empty()) return false;
  const std::string wordsDir = speech_core::State.WordsDir;
  speech_core::State.WordsDir = S.ShippedDir;
  const bool found = WordExists(name);
  if (found) PlayWord(name);
  speech_core::State.WordsDir = wordsDir;
  return found;
}

}  // namespace

void SetShippedRecordings(const std::string& dir) {
  S.ShippedDir = dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

std::string MessageText(const std::string& key) {
  for (const TMessage& m : Catalog())
    if (m.key == key) return m.text;
  return W("--> Mensagem inválida: ") + key;
}

void SpeakMessage(const std::string& key, int lineEnds) {
  const std::string text = MessageText(key);
  if (lineEnds >= 0) {
    ConsoleWrite(text);
    for (int i = 0; i < lineEnds; ++i) ConsoleWriteLn("");
  }
  PlayRecording("EF_" + key);
  if (!PlayRecording(key)) SpeakText(text);
}

void WriteAndSpell(const std::string& text, int lineEnds) {
  ConsoleWrite(text);
  for (int i = 0; i < lineEnds; ++i) ConsoleWriteLn("");
  for (char c : text) SpeakLetters(std::string(1, c));
}

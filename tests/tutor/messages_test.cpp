// SPDX-License-Identifier: GPL-3.0-or-later
// The message catalog: its texts, how a message is written and said, and
// which recordings it prefers.
#include "console/screen.h"
#include "console/tones.h"
#include "speech/speech_fixture.h"
#include "tutor/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Row(int row) {
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

class MessagesTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ClearScreen();
    SpeechLog().clear();
  }
  // What was said, without the blank groups the voice gets after the
  // last word (they make no sound).
  static std::vector<std::string> Said() {
    std::vector<std::string> out;
    for (const std::string& e : Log())
      if (!(e.rfind("group ", 0) == 0 && e.find_first_not_of(' ', 6) == std::string::npos)) out.push_back(e);
    return out;
  }
  void Recording(const std::string& name, uint32_t samples) {
    WriteFile("palavras/" + name + ".wav", ToneWave(samples));
  }
};

TEST_F(MessagesTest, TheKeyboardTestTexts) {
  struct Case {
    const char* key;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {"KVTECLE", "Aperte as teclas e eu falarei."},
      {"KVFIMTEC", "O teste será terminado quando você apertar ESCAPE"},
      {"KVTECBS", "<backspace>"},        {"KVTECTAB", "<tab>"},
      {"KVTECENT", "<enter>"},           {"KVTECESC", "<escape>"},
      {"KVTECBCO", "<barra de espaços>"}, {"KVTECF10", "f10"},
      {"KVTECINS", "<ins>"},             {"KVTECDEL", "<del>"},
      {"KVTECHOM", "<home>"},            {"KVTECEND", "<end>"},
      {"KVTECPGU", "<page up>"},         {"KVTECPGD", "<page down>"},
      {"KVTECCIM", "<cima>"},            {"KVTECBAI", "<baixo>"},
      {"KVTECESQ", "<esquerda>"},        {"KVTECDIR", "<direita>"},
      {"KVTECAGU", "<agudo>"},           {"KVTECAPO", "<apóstrofo>"},
      {"KVSHIFT", "<shift>"},            {"KVCONTRL", "<control>"},
      {"KVNUM", "<num.lock>"},           {"KVNONUM", "<sem num.lock>"},
      {"KVCAPS", "<caps lock>"},         {"KVNOCAPS", "<sem caps lock>"},
      {"KVALT", "<alt>"},                {"KVCTLALT", "<control alt>"},
      {"KVBLWIN", "<iniciar>"},          {"KVBRWIN", "<iniciar>"},
      {"KVBRAPPL", "<aplicações>"},      {"KVBPAUSE", "<pause>"},
      {"KVBSLOCK", "<scroll lock>"},     {"KVBPRSCR", "<print screen>"},
      {"KVFIMTST", "O teste está encerrado."},
      // Empty on purpose.
      {"KVTENTER", ""},                  {"KVDEL", ""},
      // Keys are matched whole and with their case.
      {"kvtecbs", "--> Mensagem inválida: kvtecbs"},
      {"KVTECBS ", "--> Mensagem inválida: KVTECBS "},
      {"KVTEC", "--> Mensagem inválida: KVTEC"},
      {"", "--> Mensagem inválida: "},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText(c.key), W(c.text)) << c.key;
}

TEST_F(MessagesTest, WrittenAndSaidWithTheVoiceWithoutRecordings) {
  struct Case {
    const char* name;
    const char* key;
    int lineEnds;
    std::vector<std::string> rows;
    int column, row;  // cursor after it
  };
  const Case cases[] = {
      {"no line end", "KVTECBS", 0, {"<backspace>", ""}, 12, 1},
      {"one line end", "KVTECBS", 1, {"<backspace>", ""}, 1, 2},
      {"two line ends", "KVTECBS", 2, {"<backspace>", ""}, 1, 3},
      {"negative count writes nothing", "KVTECBS", -1, {"", ""}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    SpeechLog().clear();
    SpeakMessage(c.key, c.lineEnds);
    EXPECT_EQ(Row(1), c.rows[0]);
    EXPECT_EQ(Row(2), c.rows[1]);
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.row);
    // Said by the voice: the brackets as characters, the word between them.
    EXPECT_EQ(Said(), (std::vector<std::string>{"char 60", "group backspace", "char 62"}));
  }
}

TEST_F(MessagesTest, RecordingsArePreferred) {
  struct Case {
    const char* name;
    bool effect, recording;
    std::vector<std::string> said;
    std::vector<uint32_t> waves;  // lengths of what was played
  };
  const Case cases[] = {
      {"effect and recording", true, true, {"word EF_KVTECLE", "word KVTECLE"}, {300, 500}},
      {"recording only", false, true, {"word KVTECLE"}, {500}},
      {"effect only: then the voice", true, false, {"word EF_KVTECLE", "group Aperte as teclas e eu falarei"}, {300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path("palavras"));
    std::filesystem::create_directories(Path("palavras"));
    if (c.effect) Recording("EF_KVTECLE", 300);
    if (c.recording) Recording("KVTECLE", 500);
    ClearScreen();
    SpeechLog().clear();
    const size_t before = plat::headless::Waves().size();
    SpeakMessage("KVTECLE", 1);
    EXPECT_EQ(Row(1), "Aperte as teclas e eu falarei.");
    EXPECT_EQ(CursorRow(), 2);
    std::vector<std::string> said = Said();
    // The voice's period after the group is not what this test is about.
    if (said.size() > c.said.size()) said.resize(c.said.size());
    EXPECT_EQ(said, c.said);
    std::vector<uint32_t> lengths = WaveLengths();
    lengths.erase(lengths.begin(), lengths.begin() + static_cast<long>(before));
    if (!c.recording) lengths.resize(std::min(lengths.size(), c.waves.size()));
    EXPECT_EQ(lengths, c.waves);
  }
}

// The words folder's recordings (the current folder, in the course) win;
// the shipped folder is looked in for what it lacks.
TEST_F(MessagesTest, RecordingsOfTheWordsFolderThenTheShippedOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> words, shipped;  // recordings in each folder
    std::vector<uint32_t> waves;               // lengths of what was played
  };
  // Lengths: in the words folder the effect 300, the message 500; shipped 700 and 900.
  const Case cases[] = {
      {"shipped only", {}, {"EF_KVTECLE", "KVTECLE"}, {700, 900}},
      {"both: the words folder's", {"EF_KVTECLE", "KVTECLE"}, {"EF_KVTECLE", "KVTECLE"}, {300, 500}},
      {"each from where it is", {"KVTECLE"}, {"EF_KVTECLE"}, {700, 500}},
      {"shipped message, no effect anywhere", {}, {"KVTECLE"}, {900}},
  };
  SetShippedRecordings(Path("som"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* dir : {"palavras", "som"}) {
      std::filesystem::remove_all(Path(dir));
      std::filesystem::create_directories(Path(dir));
    }
    for (const std::string& n : c.words) Recording(n, n[0] == 'E' ? 300 : 500);
    for (const std::string& n : c.shipped) WriteFile("som/" + n + ".wav", ToneWave(n[0] == 'E' ? 700 : 900));
    const std::string wordsDir = speech_core::State.WordsDir;
    const size_t before = plat::headless::Waves().size();
    SpeakMessage("KVTECLE", 0);
    std::vector<uint32_t> lengths = WaveLengths();
    lengths.erase(lengths.begin(), lengths.begin() + static_cast<long>(before));
    EXPECT_EQ(lengths, c.waves);
    EXPECT_EQ(speech_core::State.WordsDir, wordsDir);
  }
  messages::Reset();
}

TEST_F(MessagesTest, UnknownAndEmptyMessages) {
  // An unknown key is written and said as the invalid-message text...
  SpeakMessage("KVNADA", 0);
  EXPECT_EQ(Row(1), W("--> Mensagem inválida: KVNADA"));
  EXPECT_FALSE(Log().empty());
  // ...but a recording named after it still plays.
  Recording("KVNADA", 400);
  ClearScreen();
  SpeechLog().clear();
  SpeakMessage("KVNADA", -1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Log(), (std::vector<std::string>{"word KVNADA"}));
  // An empty message shows nothing and says nothing.
  ClearScreen();
  SpeechLog().clear();
  const size_t waves = plat::headless::Waves().size();
  SpeakMessage("KVTENTER", 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(plat::headless::Waves().size(), waves);
}

TEST_F(MessagesTest, WriteAndSpell) {
  WriteAndSpell("f", 0);
  EXPECT_EQ(Row(1), "f");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(Log(), (std::vector<std::string>{"char 102"}));

  ClearScreen();
  SpeechLog().clear();
  WriteAndSpell(W("aç1"), 2);
  EXPECT_EQ(Row(1), W("aç1"));
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(Log(), (std::vector<std::string>{"char 97", "char 231", "char 49"}));

  // With a key waiting the text is written and nothing is said.
  ClearScreen();
  SpeechLog().clear();
  Script("wait 0\n\"x\"\n");
  Pause(10);
  WriteAndSpell("f", 0);
  EXPECT_EQ(Row(1), "f");
  EXPECT_TRUE(Log().empty());
}

}  // namespace

// The shipped engine data, as the build lays it out, and teclora-tts on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/cp1252.h"
#include "tts/letter_to_sound.h"
#include "tts/prosody.h"
#include "tts/text_to_phonemes.h"
#include "tts/transcribe.h"
#include "tts_files.h"

namespace {

std::vector<std::string> Messages;
void Collect(const std::string& text, const std::string&) { Messages.push_back(cp1252::ToUtf8(text)); }

std::string RunTool(const std::string& args) {
  std::string cmd = std::string(TECLORA_BUILD_DIR) + "/teclora-tts " + args + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The pitch values of the printed lines, in order.
std::vector<int> Pitches(const std::string& output) {
  std::vector<int> pitches;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    int duration, position, pitch;
    if (fields >> name >> duration >> position >> pitch) pitches.push_back(pitch);
  }
  return pitches;
}

class EngineData : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages.clear();
    SetProsodyMessageSink(Collect);
    ASSERT_EQ(LoadEngineData(BuiltDataDir(), "portug"), TEngineDataResult::Ok);
    EXPECT_TRUE(Messages.empty());
  }
  void TearDown() override { SetProsodyMessageSink(nullptr); }
  static std::string Phonemes(const char* utf8Word) {
    TPhonemeList list = TranscribeTokens({"555|" + W(utf8Word)});
    std::string out;
    for (size_t i = 1; i + 1 < list.size() && !list[i].empty(); ++i) out += (out.empty() ? "" : " ") + list[i];
    return cp1252::ToUtf8(out);
  }
};

TEST_F(EngineData, WordsComeOutAsBrazilianPortuguese) {
  const std::pair<const char*, const char*> cases[] = {
      {"casa", "k >a z @"},         {"café", "k a f >E"},       {"rainha", "x a >i J @"},
      {"não", "n an w"},            {"tarde", "t >a r2 dZ I"},  {"gente", "Z >en tS I"},
      {"chuva", "S >u v @"},        {"carro", "k >a x U"},      {"homem", ">o m en y"},
      {"quando", "k w >an d U"},    {"guerra", "g >e x @"},     {"filho", "f >i L U"},
      {"exame", "e z >an m I"},     {"mesmo", "m >e z m U"},    {"animal", "@ n i m >a w"},
  };
  for (auto [word, phonemes] : cases) EXPECT_EQ(Phonemes(word), phonemes) << word;
  // Open vowels before the endings that carry the stress, plain otherwise.
  EXPECT_EQ(Phonemes("janela"), "Z @ n >E l @");
  EXPECT_EQ(Phonemes("porta"), "p >O r2 t @");
  EXPECT_EQ(Phonemes("mesa"), "m >e z @");
  // Open before a consonant and a verb ending; sounds the spelling hides.
  const std::pair<const char*, const char*> more[] = {
      {"acontecem", "a k on t >E s en y"}, {"esgotam", "e z g >O t an w"},
      {"adjetivo", "a dZ e tS >i v U"},    {"abalroar", "a b a w x o >a r2"},
      {"taxa", "t >a S @"},                {"próximo", "p r >O s i m U"},
      {"abotoe", "a b o t >o y"},          {"acentuávamos", "a s en t w >a v @ m U s2"},
  };
  for (auto [word, phonemes] : more) EXPECT_EQ(Phonemes(word), phonemes) << word;
}

TEST_F(EngineData, BlankTextGivesNoLines) { EXPECT_TRUE(TextToPhonemeLines("  ", 1.0, 1.0).empty()); }

TEST(TecloraTts, QuestionRisesAndStatementFalls) {
  std::vector<int> question = Pitches(RunTool("--pho 'Você quer café?'"));
  std::vector<int> statement = Pitches(RunTool("--pho 'Você quer café.'"));
  ASSERT_GE(question.size(), 4u);
  ASSERT_GE(statement.size(), 4u);
  // The last point is the closing boundary's; the rise or fall is before it.
  auto n = question.size();
  EXPECT_GT(question[n - 2], question[n - 3]);
  EXPECT_GT(question[n - 3], question[n - 4]);
  n = statement.size();
  EXPECT_LT(statement[n - 2], statement[n - 3]);
  EXPECT_LT(statement[n - 3], statement[n - 4]);
}

TEST(TecloraTts, ReportsMissingData) {
  std::string out = RunTool("--data /nonexistent --pho casa");
  // Which file, and what is wrong with it.
  EXPECT_NE(out.find("/nonexistent/portug.nrl"), std::string::npos) << out;
  EXPECT_NE(RunTool("--pho").find("usage"), std::string::npos);
}

}  // namespace

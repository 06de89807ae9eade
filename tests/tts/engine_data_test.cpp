// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped engine data, as the build lays it out, and teclora-tts on it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <sstream>

#include "platform/cp1252.h"
#include "tts/letter_to_sound.h"
#include "tts/normalise.h"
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
  void TearDown() override {
    prosody::Reset();
    letter_to_sound::Reset();
    normalise::Reset();
  }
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
      {"quando", "k w >an d U"},    {"guerra", "g >E x @"},     {"filho", "f >i L U"},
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
  // The accent that marks the stress, borrowed spellings, glides by pattern.
  const std::pair<const char*, const char*> patterns[] = {
      {"órgãos", ">O r2 g an w s2"},     {"cãozinho", "k an w z >i J U"},
      {"business", "b u z i n >E s"},    {"nation", "n >e y S an"},
      {"toyota", "t O y >O t @"},        {"boia", "b >O y @"},
      {"street", "s t r >i tS"},         {"food", "f >U d"},
      {"tcheca", "tS >E k @"},           {"christina", "k r i s tS >i n @"},
      {"nancy", "n >an s i"},            {"tyson", "t >i z on"},
      {"luxuoso", "l u S w >o z U"},     {"arruinar", "a x u i n >a r2"},
      // a word of one vowel, an s or x before a consonant at the start
      {"dna", "d n >a"},                 {"das", "d a s2"},
      {"sri", "z x >i"},                 {"xbox", "s b >O k s"},
      // glides before a stressed é or ê and y before a vowel, and where not
      {"viés", "v y >E s2"},             {"higiênico", "i Z y >e n i k U"},
      {"triênio", "t r i >e n y U"},     {"neil", "n e >i w"},
      {"tokyo", "t >o k y U"},           {"ilya", ">i L @"},
      {"linguiça", "l in g w >i s @"},   {"enguiço", "en g >i s U"},
      {"sequencial", "s e k w en s i >a w"},
      // closed o after the stress and in senhor's forms
      {"âncora", ">an k o r @"},         {"senhores", "s e J >o r I s2"},
  };
  for (auto [word, phonemes] : patterns) EXPECT_EQ(Phonemes(word), phonemes) << word;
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

// The pitch points of the last word of a --pho listing.
std::vector<int> LastWordPitches(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t start = lines.size();
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].size() > 1 && lines[i][0] == ';' && std::isalpha(static_cast<unsigned char>(lines[i][1]))) {
      start = i;
      break;
    }
  }
  std::string word;
  for (size_t i = start + 1; i < lines.size() && !lines[i].empty(); ++i) word += lines[i] + "\n";
  return Pitches(word);
}

TEST(TecloraTts, IntonationOfTheLastWord) {
  enum class TEnd { Falls, Rises };
  const std::pair<const char*, TEnd> cases[] = {
      {"Digite a palavra casa", TEnd::Falls},  // a lesson item: no closing punctuation
      {"Aperte a tecla enter", TEnd::Falls},
      {"Você quer café.", TEnd::Falls},
      {"Você quer café?", TEnd::Rises},
      {"Está pronto?", TEnd::Rises},
  };
  for (auto [text, end] : cases) {
    std::vector<int> p = LastWordPitches(RunTool(std::string("--pho '") + text + "'"));
    ASSERT_GE(p.size(), 2u) << text;
    if (end == TEnd::Falls) EXPECT_LT(p.back(), p.front()) << text;
    else EXPECT_GT(p.back(), p.front()) << text;
  }
}

TEST(TecloraTts, FirstSoundComesAtOnce) {
  for (const char* text : {"casa", "Digite a palavra casa.", "a"}) {
    std::istringstream in(RunTool(std::string("--pho '") + text + "'"));
    std::string line, name;
    int ms = -1;
    while (std::getline(in, line) && (line.empty() || line[0] == ';')) {
    }
    std::istringstream(line) >> name >> ms;
    // The text's opening pause is no longer than the 30 ms a key's echo may wait.
    if (name == "_") {
      EXPECT_LE(ms, 30) << text;
    }
  }
  // And in the sound: the first sample 40 dB under full scale comes within
  // 30 ms (a word that opens with a sound, not with the silence of a stop).
  // Named per process: the same test program may run twice at once.
  const std::string wav = ::testing::TempDir() + "first-sound-" + std::to_string(getpid()) + ".wav";
  RunTool("--wav " + wav + " mesa");
  FILE* f = std::fopen(wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(44 + 2 * 16000);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_GT(got, 44u);
  size_t first = got;
  for (size_t i = 44; i + 1 < got; i += 2) {
    int s = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (std::abs(s) > 328) {
      first = (i - 44) / 2;
      break;
    }
  }
  EXPECT_LE(first, 16000u * 30 / 1000);
  std::remove(wav.c_str());
}

TEST(TecloraTts, ReportsMissingData) {
  std::string out = RunTool("--data /nonexistent --pho casa");
  // Which file, and what is wrong with it.
  EXPECT_NE(out.find("/nonexistent/portug.nrl"), std::string::npos) << out;
  EXPECT_NE(RunTool("--pho").find("Uso: teclora-tts"), std::string::npos);
}

}  // namespace

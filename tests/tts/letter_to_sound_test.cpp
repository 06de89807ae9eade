// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/letter_to_sound.h"

#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "tts/transcribe.h"
#include "tts_files.h"

namespace {

TEST(FindStressPosition, AccentScanAndStateMachine) {
  const std::pair<const char*, int> cases[] = {
      {"CASA", 2},   {"CASAS", 2}, {"PAPEL", 4},   {"ANIMAL", 5}, {"CAFÉ", 4},
      {"PARQUE", 2}, {"AQUI", 4},  {"HOMEM", 2},   {"JARDIM", 5}, {"DIA", 2},
      {"CAIXA", 2},  {"VIDA", 2},  {"RUIVO", 2},   {"SEGUIDA", 5}, {"RAINHA", 3},
      {"PST", 0},    {"ÔNIBUS", 1}, {"LÂMPADA", 2}, {"caneta", 4},  {"TATU", 4},
      {"JUIZ", 3},   {"FALAM", 2},  {"", 0},
      // a final en, ens is unstressed as -em, -ens; other vowels before n keep it
      {"JOVENS", 2}, {"IMAGENS", 3}, {"HOMENS", 2}, {"GOLDEN", 2}, {"JARDINS", 5},
      {"BONS", 2},   {"KEVIN", 4},   {"SUSAN", 4},  {"FALARN", 4},
      // an i or u before a nasal and a consonant is a vowel of its own
      {"AINDA", 2},  {"SAINDO", 3},  {"INCLUINDO", 6}, {"COIMBRA", 3}, {"QUINTA", 3},
      {"MUITO", 2},  {"CUIDADO", 5},
      // the falling diphthong after u keeps the stress; borrowed -son, -lton do not
      {"ESTADUAIS", 7}, {"IGUAIS", 4}, {"JASON", 2}, {"MILTON", 2}, {"BOSTON", 5},
      {"PARSONS", 5},   {"SON", 2},
      // an acute or circumflex wins over a tilde, which counts only in the
      // last syllable; a grave never marks the stress
      {"ÓRGÃOS", 1}, {"SÓTÃO", 2}, {"BÊNÇÃO", 2}, {"CÃOZINHO", 5}, {"IRMÃS", 4},
      {"PÕE", 2},    {"ÀQUELE", 4},
      // a final -ms is a final consonant; y before a consonant is a vowel;
      // an i before r and a consonant is one
      {"ADAMS", 3}, {"WORMS", 2}, {"KYLE", 2}, {"CAIRMOS", 3},
  };
  for (auto [word, pos] : cases) EXPECT_EQ(FindStressPosition(W(word)), pos) << word;
}

class Rules : public ::testing::Test {
 protected:
  static TPhonemeList Transcribe(const char* word, int stress) {
    TPhonemeList list;
    TranscribeWord(W(word), stress, list);
    return list;
  }
};

TEST_F(Rules, FileSyntaxCommentsAndSpreadKeys) {
  ASSERT_TRUE(LoadLetterToSound(WriteFile("spread.nrl",
                                          "; a comment line (A)=never\n"
                                          "(C)=k|first C rule\n"
                                          "(A)%=@|\n"
                                          "(S)=s\n"
                                          "(CH)=never reached: the plain C rule is first\n"
                                          "(Á)=a|accented key\n"
                                          "#(S)#=z|after the plain S rule, so never used\n"
                                          "(A)=a|second A rule, far from the first\n"
                                          "no parenthesis at all\n"
                                          "()=empty match is skipped\n"),
                                WriteFile("spread.exc", "KKKK=KKKK\n")));
  ASSERT_EQ(RulesFor('A').size(), 2u);
  EXPECT_EQ(RulesFor('A')[0].right, "%");
  EXPECT_EQ(RulesFor('A')[1].output, "a");
  EXPECT_EQ(RulesFor('C').size(), 2u);
  EXPECT_EQ(RulesFor(W("Á")[0]).size(), 1u);
  EXPECT_TRUE(RulesFor('\x10').empty());
  EXPECT_EQ(Transcribe("CASA", 2), (TPhonemeList{"k", ">a", "s", "@", ""}));
  EXPECT_EQ(Transcribe("CHÁ", 3), (TPhonemeList{"k", ">a", ""}));  // H has no rule: silent
}

TEST_F(Rules, OutputIsCutTo20WhenReadAnd11WhenApplied) {
  ASSERT_TRUE(LoadLetterToSound(WriteFile("long.nrl",
                                          "(B)=a&b&c&d&e&f&g&h|fifteen characters\n"
                                          "(C)=abcdefghijklmnopqrstuvwxyz\n"),
                                WriteFile("long.exc", "KKKK=KKKK\n")));
  EXPECT_EQ(RulesFor('C')[0].output, "abcdefghijklmnopqrst");
  EXPECT_EQ(Transcribe("B", 0), (TPhonemeList{"a", "b", "c", "d", "e", "f", ""}));
  EXPECT_EQ(Transcribe("C", 0), (TPhonemeList{"abcdefghijk", ""}));
}

TEST_F(Rules, MissingFilesFail) {
  EXPECT_FALSE(LoadLetterToSound(TestDir() + "/none.nrl", WriteFile("x.exc", "KKKK=KKKK\n")));
  EXPECT_TRUE(RulesFor('A').empty());
  EXPECT_FALSE(LoadLetterToSound(WriteFile("x.nrl", "(A)=a\n"), TestDir() + "/none.exc"));
  EXPECT_EQ(ExceptionCount(), 0u);
}

TEST(Exceptions, UpperCasedSortedAndFoundWithoutFinalSAndM) {
  ASSERT_TRUE(LoadLetterToSound(WriteFile("e.nrl", "(K)=k\n"),
                                WriteFile("e.exc",
                                          "porque=porquê|comment\n"
                                          "\n"
                                          "line without equals sign\n"
                                          "táxi=tácsi\n"
                                          "ab=xy\n")));
  EXPECT_EQ(ExceptionCount(), 4u) << "the line without \"=\" keeps its place";
  const std::pair<const char*, const char*> cases[] = {
      {"PORQUE", "PORQUÊ"},  {"TÁXIS", "TÁCSIS"}, {"ABSM", "XYSM"},
      {"PORQUES", "PORQUÊS"}, {"CASA", "CASA"},   {"S", "S"},
      {"LINE WITHOUT EQUALS SIGN", "LINE WITHOUT EQUALS SIGN"},
  };
  for (auto [word, result] : cases) {
    std::string w = W(word);
    ApplyEngineExceptions(w);
    EXPECT_EQ(cp1252::ToUtf8(w), result) << word;
  }
}

TEST(Exceptions, LinesWithoutEqualsCountTowardsTheLimit) {
  // Two broken lines, then 15000 entries: the last two entries are not read.
  std::string file = "broken\n=no word\n";
  for (int i = 0; i < 15000; ++i) file += "W" + std::to_string(100000 + i) + "=X\n";
  ASSERT_TRUE(LoadLetterToSound(WriteFile("cap.nrl", "(K)=k\n"), WriteFile("cap.exc", file)));
  EXPECT_EQ(ExceptionCount(), 15000u);
  const std::pair<const char*, const char*> cases[] = {
      {"W100000", "X"}, {"W114997", "X"}, {"W114998", "W114998"}, {"W114999", "W114999"},
  };
  for (auto [word, result] : cases) {
    std::string w = word;
    ApplyEngineExceptions(w);
    EXPECT_EQ(w, result) << word;
  }
}

}  // namespace

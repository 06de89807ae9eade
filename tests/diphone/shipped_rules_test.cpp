// SPDX-License-Identifier: GPL-3.0-or-later
// The rules and exceptions we ship, on words whose sound is well known.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cp1252.h"
#include "diphone/translator.h"

namespace {

const std::string DataDir = std::string(TECLORA_SOURCE_DIR) + "/data/diphone/";

class ShippedRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTranslatorRules(DataDir + "regras.rgr"));
    ASSERT_TRUE(LoadWordExceptions(DataDir + "portug.exc"));
  }
  void TearDown() override { FreeTranslatorRules(); }
};

TEST_F(ShippedRules, TheFileLoadsWithoutStrayRules) {
  const TRuleLoadReport report = LastRuleLoadReport();
  EXPECT_GT(report.rules, 150);
  // Every letter has a rule: no word falls back to recorded letters.
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string out = TranslateText(std::string("a") + c + "a");
    EXPECT_EQ(out.find("/_"), std::string::npos) << c << ": " << out;
  }
}

TEST_F(ShippedRules, PortugueseWords) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"casa", "[k/A/z/a]"},          {"casas", "[k/A/z/a/s]"},       {"papel", "[p/a/p/E/w]"},
      {"sol", "[s/O/w]"},             {"mar", "[m/a/r]"},             {"ele", "[E^/l/i]"},
      {"ela", "[E/l/a]"},             {"ainda", "[a/I~/d/a]"},        {"aqui", "[a/k/I]"},
      {"rainha", "[rr/a/I/nh/a]"},    {"cadeira", "[k/a/d/E^/y/r/a]"}, {"você", "[v/o^/s/E^]"},
      {"d'água", "[d/A/gw/a]"},       {"ação", "[a/s/A~w]"},          {"pão", "[p/A~w]"},
      {"mãe", "[m/A~y]"},             {"põe", "[p/O~y]"},             {"muito", "[m/U~/y/t/u]"},
      {"cama", "[k/A^/m/a]"},         {"campo", "[k/A~/p/u]"},        {"bem", "[b/e~y]"},
      {"também", "[t/a~/b/E~y]"},     {"falam", "[f/A/l/a~w]"},       {"gente", "[j/E~/tch/i]"},
      {"tia", "[tch/I/a]"},           {"cidade", "[s/i/d/A/dj/i]"},   {"noite", "[n/O^/y/tch/i]"},
      {"rato", "[rr/A/t/u]"},         {"carro", "[k/A/rr/u]"},        {"honra", "[/O~/rr/a]"},
      {"chave", "[x/A/v/i]"},         {"filho", "[f/I/lh/u]"},        {"ninho", "[n/I/nh/u]"},
      {"exame", "[e^/z/A^/m/i]"},     {"peixe", "[p/E^/y/x/i]"},      {"táxi", "[t/A/ks/i]"},
      {"texto", "[t/E^/s/t/u]"},      {"guerra", "[g/E/rr/a]"},      {"queijo", "[k/E^/y/j/u]"},
      {"quando", "[kw/A~/d/u]"},      {"nascer", "[n/a/s/E^/r]"},     {"pessoa", "[p/e^/s/O^/a]"},
      {"mesmo", "[m/E^/z/m/u]"},      {"hoje", "[/O^/j/i]"},          {"alto", "[A/w/t/u]"},
      {"trânsito", "[t/r/A~/z/i/t/u]"}, {"transitar", "[t/r/a~/z/i/t/A/r]"},
      {"após", "[a/p/O/s]"},          {"tecle", "[t/E/k/l/i]"},       {"digitação", "[dj/i/j/i/t/a/s/A~w]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(W(word)), expected) << word;
}

TEST_F(ShippedRules, KeyNamesAreSpokenTheBrazilianWay) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"enter", "[E~/t/e^/r]"},       {"esc", "[E/s/k/i]"},           {"escape", "[e^/s/k/E^/y/p/i]"},
      {"tab", "[t/E/b/i]"},           {"shift", "[x/I/f/tch/i]"},     {"backspace", "[b/E/k/i/s/p/e^/y/s/i]"},
      {"delete", "[dj/i/l/I/tch/i]"}, {"del", "[d/E/w]"},             {"home", "[rr/O^/w/m/i]"},
      {"end", "[E~/dj/i]"},           {"page", "[p/E^/y/j/i]"},       {"up", "[A/p/i]"},
      {"down", "[d/A~/w/n]"},         {"insert", "[i~/s/E/r/tch/i]"}, {"control", "[k/o~/t/r/O^/w]"},
      {"alt", "[A/w/tch/i]"},         {"caps", "[k/E/p/s]"},          {"lock", "[l/O/k/i]"},
      {"windows", "[w/I~/d/o^/w/s]"}, {"Enter", "[E~/t/e^/r]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(word), expected) << word;
  // One word group holding several words.
  EXPECT_EQ(TranslateText(W("Tecle enter após a digitação")),
            "[t/E/k/l/i][E~/t/e^/r][a/p/O/s][a][dj/i/j/i/t/a/s/A~w]");
}

TEST_F(ShippedRules, StressedEAndOAreOpenOrClosedAsInBrazil) {
  // E and O open, E^ and O^ closed; endings that make an open vowel, the
  // words that break them, plurals that open the vowel, and the closed
  // unstressed vowel after an accented one.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"pedra", "[p/E/d/r/a]"},
      {"terra", "[t/E/rr/a]"},
      {"quero", "[k/E/r/u]"},
      {"queres", "[k/E/r/is]"},
      {"quer", "[k/E/r]"},
      {"querem", "[k/E/r/e~y]"},
      {"poeta", "[p/o^/E/t/a]"},
      {"ela", "[E/l/a]"},
      {"perto", "[p/E/r/t/u]"},
      {"festa", "[f/E/s/t/a]"},
      {"ferro", "[f/E/rr/u]"},
      {"porta", "[p/O/r/t/a]"},
      {"nota", "[n/O/t/a]"},
      {"bola", "[b/O/l/a]"},
      {"roda", "[rr/O/d/a]"},
      {"forte", "[f/O/r/tch/i]"},
      {"janela", "[j/a/n/E/l/a]"},
      {"escola", "[e^/s/k/O/l/a]"},
      {"famosa", "[f/a^/m/O/z/a]"},
      {"famosos", "[f/a^/m/O/z/us]"},
      {"pacote", "[p/a/k/O/tch/i]"},
      {"devota", "[d/e^/v/O/t/a]"},
      {"aparece", "[a/p/a/r/E/s/i]"},
      {"projeto", "[p/r/o^/j/E/t/u]"},
      {"projetem", "[p/r/o^/j/E/t/e~y]"},
      {"amável", "[a^/m/A/v/e^/w]"},
      {"cobra", "[k/O/b/r/a]"},
      {"troca", "[t/r/O/k/a]"},
      {"perna", "[p/E/r/n/a]"},
      {"boca", "[b/O^/k/a]"},
      {"cebola", "[s/e^/b/O^/l/a]"},
      {"estrela", "[e^/s/t/r/E^/l/a]"},
      {"pela", "[p/E^/l/a]"},
      {"esposa", "[e^/s/p/O^/z/a]"},
      {"foram", "[f/O^/r/a~w]"},
      {"olhos", "[O/lh/us]"},
      {"olho", "[O^/lh/u]"},
      {"bolso", "[b/O^/w/s/u]"},
      {"solta", "[s/O/w/t/a]"},
      {"pérola", "[p/E/r/o^/l/a]"},
      {"época", "[E/p/o^/k/a]"},
      {"cátedra", "[k/A/t/e^/d/r/a]"},
      {"levam", "[l/E/v/a~w]"},
      {"aberta", "[a/b/E/r/t/a]"},
      {"gosta", "[g/O/s/t/a]"},
      {"pode", "[p/O/dj/i]"},
      {"nove", "[n/O/v/i]"},
      {"melhor", "[m/e^/lh/O/r]"},
      {"mulher", "[m/u/lh/E/r]"},
      {"ideia", "[i/d/E/y/a]"},
      {"bicicleta", "[b/i/s/i/k/l/E/t/a]"},
      {"guerra", "[g/E/rr/a]"},
      {"velho", "[v/E/lh/u]"},
      // an unstressed e or o is closed, whatever the letters after it
      {"número", "[n/U/m/e^/r/u]"},
      {"sequestro", "[s/e^/kw/E/s/t/r/u]"},
      // the strong past stems open the e; a regular verb keeps it closed
      {"fizer", "[f/i/z/E/r]"},
      {"souber", "[s/o^/w/b/E/r]"},
      {"tiveram", "[tch/i/v/E/r/a~w]"},
      {"pudesse", "[p/u/d/E/s/i]"},
      {"viesse", "[v/i/E/s/i]"},
      {"dizer", "[dj/i/z/E^/r]"},
      {"beberam", "[b/e^/b/E^/r/a~w]"},
      {"volte", "[v/O/w/tch/i]"},
      {"novos", "[n/O/v/us]"},
      {"próximo", "[p/r/O/s/i/m/u]"},
      // a plural in -eres or -ores keeps the closed vowel of its singular
      {"poderes", "[p/o^/d/E^/r/is]"},
      {"flores", "[f/l/O^/r/is]"},
      {"mulheres", "[m/u/lh/E/r/is]"},
      {"piores", "[p/i/O/r/is]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(W(word)), expected) << word;
}

TEST_F(ShippedRules, NamesAndLoansAsEspeakReadsThem) {
  // doubled consonants are one, a final ll is vocalized, ck is k, sh is x
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"jack", "[j/a/k]"},      {"bell", "[b/E/w]"},          {"flash", "[f/l/a/x]"},
      {"kevin", "[k/e^/v/In]"}, {"hífen", "[/I/f/e~y]"},      {"aguentar", "[a/gw/e~/t/A/r]"},
      {"pinguim", "[p/i~/gw/I~]"},     {"sequência", "[s/e^/kw/E~/s/i/a]"},
      // a final consonant Portuguese words do not end in takes the stress
      {"internet", "[i~/t/e^/r/n/E/tch]"}, {"closet", "[k/l/o^/z/E/tch]"},
      // English ee and oo, and the tch and nn of names
      {"street", "[s/t/r/I/tch]"},    {"book", "[b/U/k]"},          {"tchau", "[tch/A/w]"},
      {"johnny", "[j/o^//n/I]"},
      // the y of an oy stays a glide after an open o; after a consonant it is
      // an i that leaves t and d alone
      {"boy", "[b/o/y]"},             {"royal", "[rr/o/y/A/w]"},    {"city", "[s/i/t/I]"},
      {"andy", "[a~/d/I]"},           {"daddy", "[d/a/d/I]"},       {"patti", "[p/a/tch/I]"},
      // e before ll and a final ss is open; a double m or n keeps the nasal
      // vowel and its consonant; a double l before a consonant is u
      {"kelly", "[k/e/l/I]"},         {"stress", "[s/t/r/e/s]"},    {"jimmy", "[j/i~/m/m/I]"},
      {"jenny", "[j/e~y/n/I]"},       {"bills", "[b/i/w/s]"},       {"moon", "[m/U/n]"},
      {"peer", "[p/I/r]"},            {"xvi", "[s/v/i]"},           {"perón", "[p/e^/r/O/n]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(W(word)), expected) << word;
}

TEST_F(ShippedRules, ShortWordsAsTheyAreSaid) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      // a word of one vowel ends in a stressed closed o, but those that lean
      // on the next word
      {"so", "[s/O^]"},       {"sos", "[s/O^/s]"},      {"do", "[d/u]"},          {"nos", "[n/us]"},
      {"o", "[u]"},           {"os", "[us]"},           {"vos", "[v/us]"},        {"pro", "[p/r/u]"},
      // a word may start with its stressed vowel
      {"isto", "[I/s/t/u]"},  {"uso", "[U/z/u]"},
      // the verbs of one syllable, the comparatives, and ok
      {"ser", "[s/e^/r]"},    {"ter", "[t/e^/r]"},      {"maior", "[m/a/y/O/r]"}, {"ok", "[o/k/E^/y]"},
      // an unstressed e before a syllable-final l is open; vídeo ends in dio
      {"selvagem", "[s/e/w/v/A/j/e~y]"}, {"vídeo", "[v/I/dj/i/u]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(W(word)), expected) << word;
}

}  // namespace

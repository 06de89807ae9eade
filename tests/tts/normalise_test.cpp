// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/normalise.h"

#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "tts_files.h"

namespace {

// The abbreviation table is global state behind free functions, so this fixture loads it again
// before each of its tests. A test that replaces or empties the table therefore can't affect the
// ones here, whatever order they run in.
class Normalise : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a table
    // that did not load. The lines cover blanks around key and value, a key repeated in another
    // case, and lines that give no entry.
    ASSERT_TRUE(LoadAbbreviations(WriteFile("norm.abr",
                                            "; comment\n"
                                            "  sr = senhor  \n"
                                            "pág=página\n"
                                            "Sr=ignored, the first entry wins\n"
                                            "cpf=cadastro de pessoa física\n"
                                            "no equals sign here\n"
                                            "\n")));
  }
};

struct Case {
  const char* text;
  // Compared after conversion back to UTF-8, and to the last blank: the trailing and doubled
  // spaces are part of the expected result.
  const char* expected;
};

TEST_F(Normalise, RewritesEveryKindOfInput) {
  // Neighbouring rows differ in one detail that changes the reading. A dot before three digits
  // groups thousands ("1.500"), while "3.14" says "ponto". At most nine digits form one number, so
  // "1234567890" is read as 123456789 and then a separate 0. "Sr." expands before a blank or at
  // the end of the text, but not in "Sr.Silva".
  const Case cases[] = {
      {"-5", "menos cinco "},
      {"3,14", "três vírgula quatorze "},
      {"1.500", "mil e quinhentos "},
      {"1.500,25", "mil e quinhentos vírgula vinte e cinco "},
      {"3.14", "três ponto quatorze "},
      {"1º lugar", "primeiro  lugar"},
      {"2ª vez", "segunda  vez"},
      {"3os. colocados", "terceiros  colocados"},
      {"10a. casa", "décima  casa"},
      {"1o", "um o"},
      {"1234567890", "cento e vinte e três milhões quatrocentos e cinqüenta e seis mil e setecentos e "
                     "oitenta e nove zero "},
      {"CPF", " sêpêéfe"},
      {"PST!", "pêéssetê!"},
      {"?", "interrogação"},
      {"à", "A grave"},
      {"abc.def", "abc ponto def"},
      {"a - b", "a , bê"},  // a lone consonant is spelled out
      {"casa\tverde\r\nazul", "casa verde  azul"},
      {"#", "sustenido"},
      {"a#b", "a sustenido bê"},
      {"guarda-chuva", "guarda-chuva"},
      {"Fim... de", "Fim...  de"},
      {"Fim.", "Fim."},
      {"Ele disse \"sim.\"", "Ele disse  aspas sim. aspas "},
      {"5 ÷ 2", "cinco   dividido por  dois "},
      {"Sr. Silva", "senhor Silva"},
      {"o sr. e a pág. 3", "o senhor e a página três "},
      {"fale com o Sr.", "fale com o senhor"},
      {"cpf. cnpj", "cadastro de pessoa física  sêenepêjota"},
      {"Srx. Silva", "ésseérrexis. Silva"},
      {"Sr.Silva", "Sr ponto Silva"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp1252::ToUtf8(NormaliseText(W(c.text))), c.expected) << c.text;
}

TEST_F(Normalise, AbbreviationsAreFoundInUpperCaseAndInFileOrder) {
  EXPECT_EQ(FindAbbreviation("SR"), "senhor");
  EXPECT_EQ(FindAbbreviation("sR"), "senhor");
  // Upper-casing has to cover accented letters too, or "PÁG" would miss the entry written as
  // "pág".
  EXPECT_EQ(cp1252::ToUtf8(FindAbbreviation(W("PÁG"))), "página");
  // The whole key must match: "Srs" does not find "sr", and an empty string is the answer for no
  // match.
  EXPECT_EQ(FindAbbreviation("Srs"), "");
  EXPECT_EQ(FindAbbreviation(""), "");
}

TEST(Abbreviations, MissingFileFailsAndEmptiesTheTable) {
  ASSERT_TRUE(LoadAbbreviations(WriteFile("one.abr", "dr=doutor\n")));
  EXPECT_EQ(FindAbbreviation("dr"), "doutor");
  // The first load puts "dr" in the table, so the empty answer below shows that a failed load
  // drops the old entries instead of keeping them.
  EXPECT_FALSE(LoadAbbreviations(TestDir() + "/absent.abr"));
  EXPECT_EQ(FindAbbreviation("dr"), "");
}

TEST(CardinalToWords, Examples) {
  // The last three digits are joined with "e" whatever their size, but millions and thousands are
  // joined by a blank alone. When nothing follows "mil" or "milhões", that blank stays at the end,
  // as in "mil ".
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "zero"},
      {1, "um"},
      {15, "quinze"},
      {21, "vinte e um"},
      {50, "cinqüenta"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {200, "duzentos"},
      {19, "dezenove"},
      {90, "noventa"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {101000, "cento e um mil "},
      {1000001, "um milhão e um"},
      // Only a leading "um mil" loses its "um".
      {1001001, "um milhão um mil e um"},
      {21000000, "vinte e um milhões "},
      {100100100, "cem milhões cem mil e cem"},
      {1234, "mil e duzentos e trinta e quatro"},
      {2500, "dois mil e quinhentos"},
      {1200005, "um milhão duzentos mil e cinco"},
      {1000000, "um milhão "},
      {2000000, "dois milhões "},
      {999999999, "novecentos e noventa e nove milhões novecentos e noventa e nove mil e "
                  "novecentos e noventa e nove"},
  };
  for (auto [value, words] : cases) EXPECT_EQ(cp1252::ToUtf8(CardinalToWords(value)), words) << value;
}

// Each decimal place gives its own ordinal word, and all of them take the gender: 123 is
// "centésima vigésima terceira". At 2000 the expected words are the cardinal ones, with their
// trailing blank.
TEST(OrdinalToWords, Examples) {
  const struct {
    uint64_t value;
    TGender gender;
    const char* words;
  } cases[] = {
      {0, TGender::Masculine, "zero"},
      {1, TGender::Masculine, "primeiro"},
      {2, TGender::Feminine, "segunda"},
      {10, TGender::Feminine, "décima"},
      {123, TGender::Masculine, "centésimo vigésimo terceiro"},
      {123, TGender::Feminine, "centésima vigésima terceira"},
      {21, TGender::Masculine, "vigésimo primeiro"},
      {200, TGender::Feminine, "ducentésima"},
      {1000, TGender::Feminine, "milésima"},
      {1010, TGender::Masculine, "milésimo décimo"},
      {1999, TGender::Masculine, "milésimo nongentésimo nonagésimo nono"},
      {2000, TGender::Masculine, "dois mil "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp1252::ToUtf8(OrdinalToWords(c.value, c.gender)), c.words) << c.value;
}

TEST(CharacterName, NamesEveryRange) {
  // Codes without a name give " código " and a number in words. For 0xFD and 0xFF that number is
  // 0x20 lower: 253 - 32 = 221 and 255 - 32 = 223. Accented small letters likewise get the
  // capital's name (0xE7), but plain ones keep their own, "jota" beside "jóta".
  const std::pair<unsigned char, const char*> cases[] = {
      {0x20, "espaço"},          {0x43, " sê"},      {0x4A, "jóta"},
      {0x6A, "jota"},            {0x4E, "êne"},      {0x6E, "ene"},
      {0x7E, "til"},             {0xA1, "exclamação reversa"},
      {0xBF, "interrogação reversa"},                {0xC0, "A grave"},
      {0xDC, "U com trema"},     {0xE7, "Cê cedilha"},
      {0xF8, "Ó cortado"},       {0x09, " código nove"},
      {0x7F, " código cento e vinte e sete"},       {0xA0, " código cento e sessenta"},
      {0xDD, " código duzentos e vinte e um"},     {0xFD, " código duzentos e vinte e um"},
      {0xFF, " código duzentos e vinte e três"},
  };
  // The cast makes a failure print the code as a number; an unsigned char would be streamed as a
  // raw character.
  for (auto [code, name] : cases) EXPECT_EQ(cp1252::ToUtf8(CharacterName(code)), name) << int(code);
}

}  // namespace

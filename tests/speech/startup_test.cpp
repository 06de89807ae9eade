// SPDX-License-Identifier: GPL-3.0-or-later
// Speech start-up and shut-down: opening the diphone voice, the two error
// lines, the directories, the system voice, and a restart at another level.
#include "speech_fixture.h"

#include "console/screen.h"

namespace {

using SpeechStartup = SpeechTest;

// The separator a path of this machine is joined with.
#ifdef _WIN32
const std::string Sep = "\\";
#else
const std::string Sep = "/";
#endif

std::string ScreenRow(int row) {
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Settings naming a small diphone database (no units, empty rules) that
// opens, with one set of numbered keys per level.
std::string VoiceSettings(const std::filesystem::path& root, const std::string& extra = "") {
  std::string ini = "[TRADUTOR]\ndirLetras=" + (root / "letras").string() +
                    "\nDIRDIFONES=" + (root / "difones").string() + "\nDIRLETRAS=" +
                    (root / "letras").string() + "\nVELOCIDADE=2\n" + extra + "\n[SINTETIZADOR]\n";
  for (int level = 1; level <= 5; ++level) {
    const std::string n = std::to_string(level);
    ini += "DIFONES" + n + "=VOZ" + n + "\nPAUSAPONTO" + n + "=" + std::to_string(100 * level) + "\n";
  }
  return ini;
}

class VoiceFiles : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    std::filesystem::create_directories(root_ / "difones");
    for (int level = 1; level <= 5; ++level) WriteSilentVoice("VOZ" + std::to_string(level));
    WriteSmallRules();
  }
  void TearDown() override {
    DiphoneClose();
    SpeechTest::TearDown();
  }
};

TEST_F(SpeechStartup, AVoiceThatCannotOpenEndsTheProgramAfterTwoLinesAndEnter) {
  WriteSettings("[TRADUTOR]\ndirLetras=" + Path("nowhere") + "\n[SINTETIZADOR]\nDIFONES3=portugues\n");
  Script("wait 100\n\"abc\"\nwait 100\nEnter\n");
  // A program that could not start its voice did not do its job: exit 1.
  EXPECT_EQ(ExitCodeOf([] { SpeechStart(0, ""); }), 1);
  EXPECT_EQ(ScreenRow(1), W("Erro de inicialização: 1"));
  EXPECT_EQ(ScreenRow(2), "Banco de dados de voz: portugue");
  // Then what is missing, as this machine names it.
  EXPECT_EQ(ScreenRow(3).substr(0, 6), "Falta ");
  // It waited for the Enter key, not for any key.
  EXPECT_GE(plat::headless::Now(), 200u);
}

TEST_F(SpeechStartup, MissingRulesAreError2) {
  std::filesystem::create_directories(root_ / "difones");
  WriteSilentVoice("VOZ2");
  WriteSettings(VoiceSettings(root_));
  Script("wait 10\nEnter\n");
  EXPECT_EQ(ExitCodeOf([] { SpeechStart(0, ""); }), 1);
  EXPECT_EQ(ScreenRow(1), W("Erro de inicialização: 2"));
  EXPECT_EQ(ScreenRow(2), "Banco de dados de voz: VOZ2");
  EXPECT_EQ((ScreenRow(3) + ScreenRow(4)).substr(0, 28 + Path("difones").size()), W("Falta o arquivo: ") + Path("difones") + Sep + "regras.rgr");
}

TEST_F(VoiceFiles, StartSetsTheDirectoriesAndTheLevelsKeys) {
  WriteSettings(VoiceSettings(root_));
  SpeechStart(0, Path("palavras"));
  EXPECT_EQ(diphone::State.DiphoneBaseName, "VOZ2");
  EXPECT_EQ(speech_core::State.PeriodPause, 200);
  EXPECT_EQ(speech_core::State.WordsDir, Path("palavras") + "\\");
  EXPECT_EQ(speech_core::State.LettersDir, Path("letras") + "\\");
  EXPECT_FALSE(speech_core::State.SystemVoiceActive);

  // A character wave is found through the directories the settings give.
  WriteFile("letras/_65.wav", ToneWave(300));
  SpeakChar('A');
  EXPECT_EQ(plat::headless::Waves().size(), 1u);
}

TEST_F(VoiceFiles, ASpeedChangeRestartsAtTheNewLevel) {
  WriteSettings(VoiceSettings(root_));
  SpeechStart(0, "");
  EXPECT_EQ(speech_core::State.WordsDir, "");
  EXPECT_EQ(diphone::State.DiphoneBaseName, "VOZ2");
  for (int level : {5, 1, 4}) {
    SpeechEnd();
    SpeechStart(level, "");
    EXPECT_EQ(diphone::State.DiphoneBaseName, "VOZ" + std::to_string(level));
    EXPECT_EQ(speech_core::State.PeriodPause, 100 * level);
    // Still speaking after the restart.
    WriteFile("letras/_46.wav", ToneWave(300));
    const size_t before = plat::headless::Waves().size();
    SpeakText(".");
    EXPECT_EQ(plat::headless::Waves().size(), before + 1);
  }
}

TEST_F(VoiceFiles, SpeechEndLetsTheSoundFinish) {
  WriteSettings(VoiceSettings(root_));
  SpeechStart(0, "");
  PlayWaveBuffer(ToneWave(11025));
  SpeechEnd();
  ASSERT_EQ(plat::headless::Waves().size(), 1u);
  EXPECT_FALSE(plat::headless::Waves()[0].cut);
  EXPECT_GE(plat::headless::Now(), 1000u);
}

struct RecordedStart {
  static inline std::vector<int> args;
  static inline bool result = true;
  static inline int ends = 0;
};

TEST_F(VoiceFiles, TheSystemVoiceIsAskedForWithItsSettings) {
  static TSystemVoice table;
  table.start = [](int voice, int speed, int pitch, TVoiceType type) {
    RecordedStart::args = {voice, speed, pitch, VoiceTypeNumber(type)};
    return RecordedStart::result;
  };
  table.end = [] { ++RecordedStart::ends; };
  speech_core::State.SystemVoice = &table;
  struct Case {
    const char* sapi;
    const char* type;
    const char* speed;
    bool started;
    std::vector<int> args;
  };
  const Case cases[] = {
      {"S", "5", "15", true, {2, 0, 7, 5}},
      {"1", "4", "15", true, {2, 15, 7, 4}},
      {"sim", "3", "8", true, {2, 8, 7, 3}},
      {"N", "5", "5", false, {}},
      {"nao", "5", "5", false, {}},
      {"", "5", "5", false, {}},
  };
  for (const auto& c : cases) {
    RecordedStart::args.clear();
    WriteSettings(VoiceSettings(root_, std::string("SAPI=") + c.sapi) + "[SERVFALA]\nVOZ=2\nTOM=7\nTIPOSAPI=" +
                  c.type + "\nVELOCIDADE=" + c.speed + "\n");
    SpeechStart(0, "");
    EXPECT_EQ(speech_core::State.SystemVoiceActive, c.started) << c.sapi;
    EXPECT_EQ(RecordedStart::args, c.args) << c.sapi;
    const int ends = RecordedStart::ends;
    SpeechEnd();
    EXPECT_FALSE(speech_core::State.SystemVoiceActive);
    EXPECT_EQ(RecordedStart::ends, ends + (c.started ? 1 : 0)) << c.sapi;
  }

  // Only numbers each voice can take: a pitch the engine's library refuses
  // or a rate beyond a service's scale would silence it.
  struct Bound {
    const char* type;
    const char* key;
    const char* value;
    int arg;  // index into voice, speed, pitch
    int expected;
  };
  const Bound bounds[] = {
      {"3", "TOM", "1000", 2, 11},         {"3", "TOM", "-50", 2, -10},         {"3", "TOM", "abc", 2, 0},
      {"3", "VELOCIDADE", "-1", 1, 0},     {"3", "VELOCIDADE", "2147483648", 1, 0},
      {"5", "VELOCIDADE", "-1", 1, -1},    {"5", "VELOCIDADE", "-100", 1, -10},
      {"4", "VELOCIDADE", "-1", 1, 0},     {"4", "VELOCIDADE", "100000000000000000000", 1, 18},
      {"4", "TOM", "-1", 2, 0},            {"4", "TOM", "100000000000000000000", 2, 20},
      {"5", "VOZ", "-1", 0, 0},            {"5", "VOZ", "100000000000000000000", 0, 9999},
  };
  for (const Bound& b : bounds) {
    SCOPED_TRACE(std::string(b.type) + " " + b.key + "=" + b.value);
    RecordedStart::args.clear();
    WriteSettings(VoiceSettings(root_, "SAPI=S") + "[SERVFALA]\nTIPOSAPI=" + b.type + "\n" + b.key + "=" + b.value +
                  "\n");
    SpeechStart(0, "");
    ASSERT_EQ(RecordedStart::args.size(), 4u);
    EXPECT_EQ(RecordedStart::args[b.arg], b.expected);
    SpeechEnd();
  }

  // A start that fails leaves the built-in voice, but the type is kept.
  RecordedStart::result = false;
  WriteSettings(VoiceSettings(root_, "SAPI=S") + "[SERVFALA]\nTIPOSAPI=5\n");
  SpeechStart(0, "");
  EXPECT_FALSE(speech_core::State.SystemVoiceActive);
  EXPECT_EQ(speech_core::State.SystemVoiceType, TVoiceType::Sapi5);
  RecordedStart::result = true;
  speech_core::State.SystemVoiceType = TVoiceType::Sapi4;
}

// A number that names no voice starts the version-4 service, but only that
// service's own number keeps a rate above 10, and the report of a failed
// start shows the number as the settings wrote it.
TEST_F(VoiceFiles, AnUnknownTypeNumberIsTheVersion4Service) {
  static TSystemVoice table;
  table.start = [](int voice, int speed, int pitch, TVoiceType type) {
    RecordedStart::args = {voice, speed, pitch, VoiceTypeNumber(type)};
    return false;
  };
  table.end = [] {};
  speech_core::State.SystemVoice = &table;
  struct Case {
    const char* type;
    int speed;
    TVoiceType kind;
  };
  const Case cases[] = {{"4", 15, TVoiceType::Sapi4}, {"7", 0, TVoiceType::Sapi4}, {"-2", 0, TVoiceType::Sapi4},
                        {"abc", 0, TVoiceType::Sapi4}, {"3", 0, TVoiceType::Engine}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ForgetVoiceFailure();
    RecordedStart::args.clear();
    WriteSettings(VoiceSettings(root_, "SAPI=S") + "[SERVFALA]\nVOZ=1\nTIPOSAPI=" + c.type + "\nVELOCIDADE=15\n");
    testing::internal::CaptureStderr();
    SpeechStart(0, "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(RecordedStart::args, (std::vector<int>{1, c.speed, 0, VoiceTypeNumber(c.kind)}));
    EXPECT_EQ(speech_core::State.SystemVoiceType, c.kind);
    EXPECT_NE(err.find("(TIPOSAPI=" + std::to_string(LeadingNumber(c.type)) + ")"), std::string::npos) << err;
    SpeechEnd();
  }
}

}  // namespace

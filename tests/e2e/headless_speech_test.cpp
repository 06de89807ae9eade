// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program run headless, heard from outside: its recorded timeline
// is searched for each word and sign of a line, rendered on its own by
// teclora-say or taken from its recorded wave. A line that "sounds" has
// every part in order, at full level, with short gaps between words, the
// punctuation pauses between groups and no long silent holes.
#include "e2e/sound_match.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Build = TECLORA_BUILD_DIR;
const std::string Letters = Build + "/drive_c/kvsys/som/letras/";

using Event = TimedEvent;

struct ProgramRun {
  int code = -1;
  std::string screen;
  std::vector<Event> events;
  std::vector<float> audio;  // 11025 Hz
};

bool HasEventStarting(const std::vector<Event>& events, const std::string& prefix) {
  for (const Event& e : events)
    if (e.what.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

double Ms(long samples) { return 1000.0 * static_cast<double>(samples) / e2e::kRate; }

class HeadlessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("teclora_e2e_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Parameterised names hold a slash.
    std::string name = dir_.filename().string();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = dir_.parent_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs build/teclora --headless with these keys; env is prefixed to the
  // command ("NAME=value ...").
  ProgramRun RunProgram(const std::string& keys, const std::string& env = "",
                        const std::string& program = Build + "/teclora") {
    std::ofstream(dir_ / "keys") << keys;
    const std::string cmd = "cd '" + Build + "' && env " + env + " '" + program + "' --headless '" +
                            (dir_ / "keys").string() + "' --events '" + (dir_ / "events").string() +
                            "' --audio-out '" + (dir_ / "sound.wav").string() + "' >'" +
                            (dir_ / "screen").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
    ProgramRun r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = ReadFile(dir_ / "screen");
    r.events = TimedEvents(ReadFile(dir_ / "events"));
    e2e::Sound s;
    if (e2e::ReadWave((dir_ / "sound.wav").string(), s)) r.audio = e2e::To11025(s);
    return r;
  }

  // A text spoken by the diphone voice alone, as teclora-say renders it.
  std::vector<float> Rendered(const std::string& utf8) {
    const fs::path out = dir_ / ("say" + std::to_string(said_++) + ".wav");
    const std::string cmd = "cd '" + Build + "' && ./teclora-say --wav '" + out.string() + "' '" + utf8 + "'";
    e2e::Sound s;
    if (std::system(cmd.c_str()) != 0 || !e2e::ReadWave(out.string(), s)) return {};
    return s.samples;
  }

  static std::vector<float> Letter(const std::string& name) {
    e2e::Sound s;
    e2e::ReadWave(Letters + name + ".wav", s);
    return s.samples;
  }

  fs::path dir_;
  int said_ = 0;
};

// One part of a spoken line: a word group (rendered) or a recorded wave,
// and the silence allowed between the end of the part heard before it and
// its start (maxGapMs < 0: not checked).
struct Part {
  const char* label;
  const char* letterWave;  // null: render `label`
  int minGapMs, maxGapMs;
};
constexpr int Unchecked[2] = {0, -1};

// Words inside a group sit a word gap apart; a comma or period followed by a
// blank adds its pause; the recorded signs follow their word at once.
constexpr int WordGap[2] = {20, 120};
constexpr int Sign[2] = {0, 30};
constexpr int Pause[2] = {100, 320};

struct Line {
  const char* name;
  std::vector<Part> parts;
};

const std::vector<Line>& CourseStart() {
  static const std::vector<Line> lines = {
      {"TECLORA,",
       {{"TECLORA", nullptr, Unchecked[0], Unchecked[1]}, {",", "_44", Sign[0], Sign[1]}}},
      {"Versão 1.0",
       {{"Versão", nullptr, Pause[0], Pause[1]},
        {"1", "_um", Sign[0], Sign[1]},
        {".", "_46", Sign[0], Sign[1]},
        {"0", "_zero", Sign[0], Sign[1]}}},
      {"Para reconhecer e treinar o teclado, tecle enter.",
       {{"Para", nullptr, Unchecked[0], Unchecked[1]},
        {"reconhecer", nullptr, WordGap[0], WordGap[1]},
        {"e", nullptr, WordGap[0], WordGap[1]},
        {"treinar", nullptr, WordGap[0], WordGap[1]},
        {"o", nullptr, WordGap[0], WordGap[1]},
        {"teclado", nullptr, WordGap[0], WordGap[1]},
        {",", "_44", Sign[0], Sign[1]},
        {"tecle", nullptr, Pause[0], Pause[1]},
        {"enter", nullptr, WordGap[0], WordGap[1]},
        {".", "_46", Sign[0], Sign[1]}}},
      // After Esc at the prompt.
      {"Fim de programa / Vexilor agradece!",
       {{"Fim de programa", nullptr, Unchecked[0], Unchecked[1]},
        {"Vexilor agradece", nullptr, 0, WordGap[1]},
        {"!", "_33", Sign[0], Sign[1]}}},
  };
  return lines;
}

struct Found {
  long start = 0, end = 0;  // samples at 11025 Hz
};

// The whole course start as the user hears it: greeting, first prompt, Esc,
// farewell.
TEST_F(HeadlessProgram, GreetingPromptAndFarewellAreHeardWordByWord) {
  const ProgramRun run = RunProgram("Esc\n");
  ASSERT_EQ(run.code, 0) << ReadFile(dir_ / "stderr");
  ASSERT_FALSE(run.audio.empty()) << "no --audio-out recording";

  long searchFrom = 0;
  std::vector<std::pair<const Line*, std::vector<Found>>> heard;
  for (const Line& line : CourseStart()) {
    SCOPED_TRACE(line.name);
    std::vector<Found> found;
    for (const Part& part : line.parts) {
      SCOPED_TRACE(part.label);
      const std::vector<float> ref = part.letterWave ? Letter(part.letterWave) : Rendered(part.label);
      ASSERT_FALSE(ref.empty()) << "no reference sound";
      const e2e::Match m = e2e::FirstMatch(run.audio, ref, searchFrom, 0.95);
      ASSERT_GE(m.at, 0) << "not heard after " << Ms(searchFrom) << " ms";
      const Found f{m.at, m.at + static_cast<long>(ref.size())};
      if (part.maxGapMs >= 0) {
        const double gap = Ms(f.start - searchFrom);
        EXPECT_GE(gap, part.minGapMs) << "starts too soon after the part before";
        EXPECT_LE(gap, part.maxGapMs) << "a hole before it";
      }
      // Correlation does not see level: the recording must carry the part
      // as loud as its source, neither faded nor doubled.
      const double gain = e2e::Rms(run.audio, static_cast<size_t>(f.start), ref.size()) /
                          e2e::Rms(ref, 0, ref.size());
      EXPECT_NEAR(gain, 1.0, 0.2) << "at " << Ms(f.start) << " ms";
      found.push_back(f);
      searchFrom = f.end;
    }
    heard.emplace_back(&line, found);
  }

  // The prompt line as a whole: it starts as its first block is queued and
  // ends as its last one is done, and inside it no silence lasts longer
  // than a pause; most of it is voiced.
  const std::vector<Found>& prompt = heard[2].second;
  const long lineStart = prompt.front().start, lineEnd = prompt.back().end;
  auto nearEvent = [&](const std::string& what, double ms) {
    for (const Event& e : run.events)
      if (e.what.compare(0, what.size(), what) == 0 && std::abs(e.ms - ms) <= 10) return true;
    return false;
  };
  EXPECT_TRUE(nearEvent("wave queued", Ms(lineStart))) << "line heard at " << Ms(lineStart) << " ms";
  EXPECT_TRUE(nearEvent("wave done", Ms(lineEnd))) << "line ends at " << Ms(lineEnd) << " ms";
  const std::vector<float> env = e2e::Envelope(run.audio, 110, 110);  // 10 ms frames
  int hole = 0, longestHole = 0, voiced = 0, frames = 0;
  for (long f = lineStart / 110; f < lineEnd / 110; ++f, ++frames) {
    const double db = e2e::Db(env[static_cast<size_t>(f)]);
    hole = db < -50 ? hole + 1 : 0;
    longestHole = std::max(longestHole, hole);
    if (db > -35) ++voiced;
  }
  EXPECT_LE(longestHole * 10, Pause[1]) << "a silent hole in the line";
  EXPECT_GT(voiced, frames / 2) << voiced << " of " << frames << " frames voiced";

  // After the farewell's last sign nothing sounds, and the run ends there.
  const long farewellEnd = heard[3].second.back().end;
  EXPECT_LT(e2e::Rms(run.audio, static_cast<size_t>(farewellEnd), run.audio.size()), 1e-4);
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.back().what, "exit 0");
  EXPECT_NEAR(static_cast<double>(run.events.back().ms), Ms(farewellEnd), 10);
}

// A voice that cannot be opened: the two lines, then what is missing and
// where it was looked for, on the screen and on standard error; said aloud
// when another voice opens, silent when none does; Enter ends it with 1.
enum class Breakage { SettingsNameMissingDatabase, DrivesWithoutDatabase, NothingBesideTheProgram };

struct MissingVoiceCase {
  const char* name;
  Breakage breakage;
  const char* keys;
  int wantCode;
  const char* database;
  bool spoken;
};

class MissingVoice : public HeadlessProgram, public ::testing::WithParamInterface<MissingVoiceCase> {
 protected:
  // A settings file whose speed-3 database does not exist.
  std::string SettingsNamingNothing() {
    fs::create_directories(dir_ / "windows");
    std::string ini = ReadFile(Build + "/drive_c/windows/KORAVI.INI");
    const size_t at = ini.find("DIFONES3=KVVOZ");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) ini.replace(at, 14, "DIFONES3=KVNADA");
    std::ofstream(dir_ / "windows" / "KORAVI.INI", std::ios::binary) << ini;
    wantLines_ = {"Falta o arquivo: " + (fs::path(Build) / "drive_c/kvsys/som/difones/KVNADA.IND").string(),
                  "Falta o arquivo: " + (fs::path(Build) / "drive_c/kvsys/som/difones/KVNADA.DIF").string(),
                  "Configurações lidas de: " + (dir_ / "windows" / "KORAVI.INI").string()};
    return "TECLORA_CONFIG_DIR='" + (dir_ / "windows").string() + "'";
  }
  // A drive c: with everything but the database the settings name.
  std::string DrivesWithoutIt() {
    const fs::path src = Build + "/drive_c";
    const fs::path c = dir_ / "drives" / "drive_c";
    fs::create_directories(c / "kvsys" / "som" / "difones");
    fs::create_directory_symlink(src / "kvsys" / "som" / "letras", c / "kvsys" / "som" / "letras");
    for (const auto& e : fs::directory_iterator(src / "kvsys" / "som" / "difones"))
      if (e.path().stem() != "KVVOZ") fs::create_symlink(e.path(), c / "kvsys" / "som" / "difones" / e.path().filename());
    wantLines_ = {"Falta o arquivo: " + (c / "kvsys/som/difones/KVVOZ.IND").string(),
                  "Falta o arquivo: " + (c / "kvsys/som/difones/KVVOZ.DIF").string(),
                  "Configurações lidas de: " + Build + "/drive_c/windows/KORAVI.INI"};
    return "TECLORA_DRIVES='" + (dir_ / "drives").string() + "'";
  }
  // The program alone in a folder: no settings, no voice, no lessons.
  std::string NothingBesideIt() {
    fs::create_directories(dir_ / "bin");
    fs::copy_file(Build + "/teclora", dir_ / "bin" / "teclora");
    program_ = (dir_ / "bin" / "teclora").string();
    const fs::path c = dir_ / "bin" / "drive_c";
    wantLines_ = {"Falta a pasta das letras: " + (c / "kvsys/som/letras").string(),
                  "Falta a pasta da voz: " + (c / "kvsys/som/difones").string(),
                  "Nenhum banco de dados de voz na chave DIFONES3 da seção SINTETIZADOR.",
                  "Nenhum arquivo de configurações encontrado. Procurado em:",
                  "  " + (c / "windows/KORAVI.INI").string(), "  " + Build + "/KORAVI.INI"};
    return "-u TECLORA_CONFIG_DIR -u TECLORA_DRIVES HOME='" + dir_.string() + "' XDG_CONFIG_HOME=";
  }
  std::vector<std::string> wantLines_;
  std::string program_ = Build + "/teclora";
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST_P(MissingVoice, SaysWhatIsMissingAndWhereItLooked) {
  const MissingVoiceCase& c = GetParam();
  const std::string env = c.breakage == Breakage::SettingsNameMissingDatabase ? SettingsNamingNothing()
                          : c.breakage == Breakage::DrivesWithoutDatabase      ? DrivesWithoutIt()
                                                                               : NothingBesideIt();
  const ProgramRun run = RunProgram(c.keys, env, program_);
  const std::string err = ReadFile(dir_ / "stderr");
  EXPECT_EQ(run.code, c.wantCode) << err;
  // The screen, long paths wrapped at 80 columns, joined back.
  std::vector<std::string> want = {"Erro de inicialização: 1", std::string("Banco de dados de voz: ") + c.database};
  if (want[1].back() == ' ') want[1].pop_back();
  want.insert(want.end(), wantLines_.begin(), wantLines_.end());
  want.push_back("Tecle enter.");
  // Each line wrapped into rows of 80 columns (not bytes: the screen comes
  // as UTF-8); a line of exactly 80 fills its row and the next begins below.
  std::string wantScreen;
  for (const std::string& line : want) {
    size_t columns = 0;
    for (char ch : line) {
      const bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      if (starts && columns == 80) {
        wantScreen += "\n";
        columns = 0;
      }
      wantScreen += ch;
      if (starts) ++columns;
    }
    wantScreen += "\n";
  }
  std::string screen;
  for (const std::string& row : SplitLines(run.screen)) screen += row + "\n";
  EXPECT_EQ(screen, wantScreen);
  // Standard error has every line but the prompt.
  for (size_t i = 0; i + 1 < want.size(); ++i)
    EXPECT_NE(err.find("teclora: " + want[i]), std::string::npos) << want[i] << "\nin:\n" << err;
  double peak = 0;
  for (float s : run.audio) peak = std::max(peak, static_cast<double>(std::abs(s)));
  EXPECT_EQ(HasEventStarting(run.events, "wave queued"), c.spoken);
  EXPECT_EQ(peak > 0.1, c.spoken) << peak;
  for (const char* sound : {"tone start", "message beep"}) EXPECT_FALSE(HasEventStarting(run.events, sound)) << sound;
  EXPECT_EQ(HasEventStarting(run.events, "key down Enter"), c.wantCode == 1);
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.back().what, "exit " + std::to_string(c.wantCode));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, MissingVoice,
    ::testing::Values(
        MissingVoiceCase{"SettingsNoKeys", Breakage::SettingsNameMissingDatabase, "", 3, "KVNADA", true},
        MissingVoiceCase{"SettingsEnter", Breakage::SettingsNameMissingDatabase, "Enter\n", 1, "KVNADA", true},
        MissingVoiceCase{"DrivesEnter", Breakage::DrivesWithoutDatabase, "Enter\n", 1, "KVVOZ", true},
        MissingVoiceCase{"NothingNoKeys", Breakage::NothingBesideTheProgram, "", 3, "", false},
        MissingVoiceCase{"NothingEnter", Breakage::NothingBesideTheProgram, "Enter\n", 1, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

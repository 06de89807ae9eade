// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, headless, with each system voice chosen and broken the
// ways a user's machine breaks it: the service or its library missing, its
// data missing, the service dying part way through the course. The built-in voice always
// speaks the lines that follow, and the screen and standard error say once
// which voice failed and why.
// Linux only: the services are espeak-ng and speech-dispatcher there.
#ifndef _WIN32
#include "fake_speechd.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Runs the built program once for each row of a table, each row breaking a system voice in one
// way, and checks what the user is told. The voice type and the kind of breakage together pick the
// environment, the extra engine settings and, for some rows, a fake speech service. The fixture
// then writes the settings, runs the program through the shell and reads back its exit code,
// standard error, event log and screen as text for the checks. A fake service must be listening
// before the program starts and must live until it has finished.
const std::string Build = TECLORA_BUILD_DIR;

// The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The order matters: the test turns these into the numbers 0 to 4 to choose its set-up, so a new
// kind belongs at the end.
enum class Break { ServiceMissing, DataMissing, DiesMidCourse, NeverFinishes, LibraryMissing };

struct Case {
  const char* name;
  // Written to the settings as TIPOSAPI, and the tens digit of the number the test switches on.
  int type;
  Break breakage;
  // In the LibraryMissing rows a text that starts with "/" is also the library path handed to the
  // program.
  const char* why;  // part of the reason given (UTF-8)
};

// These names must match the program's own message byte for byte, since the checks search for
// them. Type 4 takes the default.
const char* VoiceName(int type) {
  switch (type) {
    case 3: return "o motor de fala";
    case 5: return "speech-dispatcher";
    default: return "espeak-ng";
  }
}

class VoiceFailureCourse : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The process id and row name keep rows run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("teclora_voice_failure_" + std::to_string(getpid()) + "_" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The shipped settings with the system voice chosen, and extra lines for
  // the engine's section.
  void Settings(int type, const std::string& engine) {
    // A pattern that finds nothing leaves the text as it was. The leading line break in the
    // patterns keeps "SAPI=N" from matching inside a longer key, and means a key on the very first
    // line is not found.
    std::string ini = ReadFile(Build + "/drive_c/windows/KORAVI.INI");
    ini = std::regex_replace(ini, std::regex("\nSAPI=N"), "\nSAPI=S");
    ini = std::regex_replace(ini, std::regex("\nTIPOSAPI=\\d+"), "\nTIPOSAPI=" + std::to_string(type));
    if (!engine.empty()) ini = std::regex_replace(ini, std::regex("\\[LIRAFONTTS\\]"), "[LIRAFONTTS]\n" + engine);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(dir_ / "config" / "KORAVI.INI", std::ios::binary) << ini;
  }

  // espeak-ng's data without its Portuguese dictionary.
  fs::path EspeakDataWithoutDictionary() {
    const fs::path from = "/usr/lib/x86_64-linux-gnu/espeak-ng-data";
    const fs::path to = dir_ / "espeak-ng-data";
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
      const std::string name = e.path().filename().string();
      // Drops the dictionaries of all languages, not one alone: pt_dict is skipped, phontab is
      // linked. The length test comes first because size() - 5 would wrap round on a shorter name
      // and substr would throw.
      if (name.size() > 5 && name.substr(name.size() - 5) == "_dict") continue;
      // Links save copying the data, and remove_all in TearDown deletes the links without touching
      // the installed files.
      fs::create_symlink(e.path(), to / name);
    }
    return to;
  }

  struct Run {
    int code = -1;
    std::string err, events, screen;
  };

  Run Teclora(const std::string& environment) {
    std::ofstream(dir_ / "keys.txt") << "Esc\n";
    // The environment text goes in front of the command as shell assignments, so it reaches this
    // run alone, and its values must already be quoted where they need it. A run that hangs is
    // ended by timeout after 120 seconds with exit code 124, which fails the check for 0.
    const std::string cmd = "cd '" + Build + "' && " + environment + " TECLORA_CONFIG_DIR='" +
                            (dir_ / "config").string() + "' timeout 120 ./teclora --headless '" +
                            (dir_ / "keys.txt").string() + "' --events '" + (dir_ / "events.txt").string() +
                            "' > '" + (dir_ / "screen.txt").string() + "' 2> '" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    Run r;
    // system() returns a wait status, not the exit code: an exit code of 1 arrives as 256. A shell
    // ended by a signal has no exit code and gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(dir_ / "err.txt");
    r.events = ReadFile(dir_ / "events.txt");
    r.screen = ReadFile(dir_ / "screen.txt");
    return r;
  }

  fs::path dir_;
};

TEST_P(VoiceFailureCourse, TheBuiltInVoiceSpeaksOnAndTheFailureIsToldOnce) {
  const Case& c = GetParam();
  std::string env, engine;
  // Declared outside the switch so that the service outlives the case that makes it and is still
  // there while the program runs.
  std::unique_ptr<FakeSpeechd> service;
  const std::string socket = (dir_ / "speechd.sock").string();
  // Voice type in the tens, breakage in the units: speech-dispatcher (5) with NeverFinishes (3)
  // gives 53.
  switch (c.type * 10 + static_cast<int>(c.breakage)) {
    case 30: env = "TECLORA_MBROLA_LIB=/nowhere/libkvmbrola.so"; break;
    case 31:
      fs::create_directories(dir_ / "empty");
      engine = "DIR=" + (dir_ / "empty").string() + "/";
      break;
    case 32: env = std::string("TECLORA_MBROLA_LIB='") + FAKE_MBROLA + "' FAKE_MBROLA_FAIL_AT=60"; break;
    case 40:
      fs::create_directories(dir_ / "empty");
      env = "ESPEAK_DATA_PATH='" + (dir_ / "empty").string() + "'";
      break;
    case 41: env = "ESPEAK_DATA_PATH='" + EspeakDataWithoutDictionary().string() + "'"; break;
    // Two rows share this number. The one whose reason is a path points at a library that is not
    // there; the other loads the fake MBROLA library, which opens but has no espeak_Initialize.
    case 44:
      // The library is opened only when the voice is chosen: a machine
      // without it, or with another library under its name, still runs.
      env = c.why[0] == '/' ? std::string("TECLORA_ESPEAK_LIB=") + c.why
                            : std::string("TECLORA_ESPEAK_LIB='") + FAKE_MBROLA + "'";
      break;
    case 50: env = "SPEECHD_ADDRESS=unix_socket:" + (dir_ / "nowhere.sock").string(); break;
    case 54: env = std::string("TECLORA_SPEECHD_LIB=") + c.why; break;
    // The service answers but its list of voices is empty, so what fails is the choice of a voice
    // and not the connection.
    case 51:
      service = std::make_unique<FakeSpeechd>(socket, FakeSpeechd::Mode::Speaks, 0, std::vector<std::string>{});
      env = "SPEECHD_ADDRESS=unix_socket:" + socket;
      break;
    case 52:
      service = std::make_unique<FakeSpeechd>(socket, FakeSpeechd::Mode::DiesAtText, 2,
                                              std::vector<std::string>{"Ana"});
      env = "SPEECHD_ADDRESS=unix_socket:" + socket;
      break;
    case 53:
      service = std::make_unique<FakeSpeechd>(socket, FakeSpeechd::Mode::NeverEnds, 0,
                                              std::vector<std::string>{"Ana"});
      env = "SPEECHD_ADDRESS=unix_socket:" + socket;
      break;
    default: FAIL() << "no such case";
  }
  if (service) {
    // Stops here if the socket is not open; otherwise the run would report a missing service
    // instead of the breakage wanted.
    ASSERT_TRUE(service->Listening());
  }
  Settings(c.type, engine);
  const Run run = Teclora(env);
  const std::string why = "stderr:\n" + run.err + "\nevents:\n" + run.events;
  EXPECT_EQ(run.code, 0) << why;
  // Chooses between the two wordings, "stopped speaking" and "could not be started". espeak-ng
  // without dictionaries counts as started, while missing data for types 3 and 5 counts as a
  // failed start.
  const bool started = c.breakage == Break::DiesMidCourse || c.breakage == Break::NeverFinishes ||
                       (c.type == 4 && c.breakage == Break::DataMissing);
  const std::string told = std::string("A voz escolhida, ") + VoiceName(c.type) + " (TIPOSAPI=" +
                           std::to_string(c.type) + "), " +
                           (started ? "parou de falar" : "não pôde ser iniciada") + ": ";
  EXPECT_EQ(Occurrences(run.err, "teclora: " + told), 1u) << why;
  EXPECT_NE(run.err.find(c.why), std::string::npos) << why;
  // On the screen: a screen recorded when it was cleared, or the last one.
  const std::string shown = std::string("A voz escolhida, ") + VoiceName(c.type);
  EXPECT_EQ(Occurrences(run.events, shown) + Occurrences(run.screen, shown), 1u) << why << "\nscreen:\n" << run.screen;
  // Said aloud once, and the lines after it spoken by the built-in voice to
  // the farewell.
  EXPECT_EQ(Occurrences(run.events, "say group A voz escolhida"), 1u) << why;
  // The checks below look only from this point on: a voice that dies part way may well have system
  // lines before it, but none may follow.
  const size_t failed = run.events.find("say group A voz escolhida");
  ASSERT_NE(failed, std::string::npos) << why;
  EXPECT_NE(run.events.find("say group Vexilor agradece", failed), std::string::npos) << why;
  EXPECT_EQ(run.events.find("say system", failed), std::string::npos) << why;
}

// The first field ends up in both the test name and the scratch directory, so it must be unique
// and hold only letters, digits or underscores, as GoogleTest requires.
const Case Cases[] = {
    {"EngineLibraryMissing", 3, Break::ServiceMissing, "/nowhere/libkvmbrola.so"},
    {"EngineDataMissing", 3, Break::DataMissing, "portug.nrl"},
    {"EngineLibraryBreaks", 3, Break::DiesMidCourse, "biblioteca"},
    {"EspeakDataMissing", 4, Break::ServiceMissing, "espeak-ng não encontrou os seus dados"},
    {"EspeakDictionaryMissing", 4, Break::DataMissing, "espeak-ng não produziu som com a voz"},
    {"EspeakLibraryMissing", 4, Break::LibraryMissing, "/nowhere/libespeak-ng.so.1"},
    {"EspeakLibraryLacksAFunction", 4, Break::LibraryMissing, "falta a função espeak_Initialize"},
    {"SpeechdMissing", 5, Break::ServiceMissing, "não pôde ser contatado"},
    {"SpeechdWithoutVoices", 5, Break::DataMissing, "nenhuma voz"},
    {"SpeechdDies", 5, Break::DiesMidCourse, "fechou a conexão"},
    {"SpeechdNeverFinishes", 5, Break::NeverFinishes, "não o terminou de falar"},
    {"SpeechdLibraryMissing", 5, Break::LibraryMissing, "/nowhere/libspeechd.so.2"},
};

INSTANTIATE_TEST_SUITE_P(Voices, VoiceFailureCourse, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif

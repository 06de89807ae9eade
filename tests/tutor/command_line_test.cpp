// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: help and version on standard output, a bad
// flag named on one line of standard error with exit code 2, and
// --settings pointing at another settings file.
#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

class CommandLine : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("teclora_cli_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Run(const std::string& args) {
    const std::string cmd = "cd '" + dir_.string() + "' && '" TECLORA_BUILD_DIR "/teclora' " + args + " >'" +
                            (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "out"), ReadFile(dir_ / "err")};
  }
};

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome r = Run(flag);
    EXPECT_EQ(r.code, 0) << flag;
    EXPECT_EQ(r.out.rfind("Uso: teclora", 0), 0u) << r.out;
    for (const char* option : {"--settings", "--headless", "--audio-out", "--events", "--clock", "--version", "--progress", "--report"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
  }
  const Outcome v = Run("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "teclora 1.0\n");
  EXPECT_EQ(v.err, "");
}

TEST_F(CommandLine, ABadCommandLineIsNamedOnOneLine) {
  fs::create_directories(dir_ / "folder");
  struct Case {
    const char* args;
    const char* named;  // what the one line must contain
  };
  const Case cases[] = {
      {"--no-such-flag", "--no-such-flag"},
      {"-x", "-x"},
      {"extra", "extra"},
      {"--headless", "--headless"},
      {"--settings", "--settings"},
      {"--settings=", "--settings"},
      {"--events e.txt", "--headless"},
      {"--settings missing.ini", "missing.ini: arquivo não encontrado"},
      {"--settings folder", "folder: não é um arquivo"},
      {"--clock '2024-01-15 09:00'", "--headless"},
      {"--headless k.txt --clock", "--clock precisa de uma data e hora"},
      // Not a time: the wrong shape, a day or an hour that does not exist.
      {"--headless k.txt --clock '2024-1-15 09:00'", "--clock: 2024-1-15 09:00"},
      {"--headless k.txt --clock '2023-02-29 09:00'", "--clock: 2023-02-29"},
      {"--headless k.txt --clock '2024-04-31 09:00'", "--clock: 2024-04-31"},
      {"--headless k.txt --clock '2024-01-15 24:00'", "--clock: 2024-01-15 24:00"},
      {"--headless k.txt --clock '2024-01-15 09:60'", "--clock: 2024-01-15 09:60"},
      {"--headless k.txt --clock '2024-01-15T09:00'", "--clock: 2024-01-15T09:00"},
  };
  for (const Case& c : cases) {
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_EQ(r.err.rfind("teclora: ", 0), 0u) << r.err;
  }
}

TEST_F(CommandLine, SettingsPointsAtAnotherFile) {
  // A file whose speed-3 voice does not exist: the report names it, so the
  // file was the one read, in either spelling of the option.
  std::ofstream(dir_ / "outro.ini") << "[SINTETIZADOR]\nDIFONES3=KVOUTRA\n";
  std::ofstream(dir_ / "keys") << "";
  for (const char* form : {"--settings outro.ini", "--settings=outro.ini"}) {
    const Outcome r = Run(std::string(form) + " --headless keys");
    EXPECT_EQ(r.code, 3) << form << r.err;
    EXPECT_NE(r.out.find("Banco de dados de voz: KVOUTRA"), std::string::npos) << form << r.out;
    EXPECT_NE(r.out.find("Configurações lidas de: " + (dir_ / "outro.ini").string()), std::string::npos)
        << form << r.out;
  }
}

}  // namespace

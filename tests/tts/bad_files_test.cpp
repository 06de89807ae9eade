// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's five data files, each spoiled the ways a user's copy can
// be: the loaders fail with the stage the engine names, the prosody loader
// says its message, and nothing aborts or waits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "tts/prosody.h"
#include "tts/text_file.h"
#include "tts/text_to_phonemes.h"
#include "tts_files.h"

namespace fs = std::filesystem;

namespace {

enum class Spoil { Folder, Empty, Garbage, Truncated, Dangling, Pipe };

struct Cell {
  const char* file;
  Spoil spoil;
  TEngineDataResult result;
  const char* message;  // what the prosody loader says (UTF-8); "*": something; "": nothing checked
};

std::vector<std::string> Told;

// Bytes no text file holds.
std::string Garbage(size_t n) {
  std::string g;
  uint32_t x = 777;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const uint8_t b = static_cast<uint8_t>(x >> 16);
    g += static_cast<char>(b < 0x80 ? (b % 9) : b);
  }
  return g;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using R = TEngineDataResult;
const char* const NotFound = "Configuração da prosódia não foi achada";
const char* const NoDurations = "Duração dos difones errada ou ausente";
const char* const NotText = "Configuração da prosódia ilegível";

const Cell Cells[] = {
    {"portug.nrl", Spoil::Folder, R::RulesFailed, ""},
    {"portug.nrl", Spoil::Empty, R::RulesFailed, ""},
    {"portug.nrl", Spoil::Garbage, R::RulesFailed, ""},
    {"portug.nrl", Spoil::Truncated, R::Ok, ""},
    {"portug.nrl", Spoil::Dangling, R::RulesFailed, ""},
    {"portug.nrl", Spoil::Pipe, R::RulesFailed, ""},
    {"portug.exc", Spoil::Folder, R::RulesFailed, ""},
    {"portug.exc", Spoil::Empty, R::RulesFailed, ""},
    {"portug.exc", Spoil::Garbage, R::RulesFailed, ""},
    {"portug.exc", Spoil::Truncated, R::Ok, ""},
    {"portug.exc", Spoil::Dangling, R::RulesFailed, ""},
    {"portug.exc", Spoil::Pipe, R::RulesFailed, ""},
    {"portug.abr", Spoil::Folder, R::AbbreviationsFailed, ""},
    {"portug.abr", Spoil::Empty, R::AbbreviationsFailed, ""},
    {"portug.abr", Spoil::Garbage, R::AbbreviationsFailed, ""},
    {"portug.abr", Spoil::Truncated, R::Ok, ""},
    {"portug.abr", Spoil::Dangling, R::AbbreviationsFailed, ""},
    {"portug.abr", Spoil::Pipe, R::AbbreviationsFailed, ""},
    {"portug.pro", Spoil::Folder, R::ProsodyFailed, NotFound},
    {"portug.pro", Spoil::Empty, R::ProsodyFailed, NoDurations},
    {"portug.pro", Spoil::Garbage, R::ProsodyFailed, NotText},
    // Where the cut falls decides which of its messages (a broken line, a missing section).
    {"portug.pro", Spoil::Truncated, R::ProsodyFailed, "*"},
    {"portug.pro", Spoil::Dangling, R::ProsodyFailed, NotFound},
    {"portug.pro", Spoil::Pipe, R::ProsodyFailed, NotFound},
    {"portug.dfn", Spoil::Folder, R::ProsodyFailed, ""},
    {"portug.dfn", Spoil::Empty, R::ProsodyFailed, ""},
    {"portug.dfn", Spoil::Garbage, R::ProsodyFailed, ""},
    {"portug.dfn", Spoil::Truncated, R::Ok, ""},
    {"portug.dfn", Spoil::Dangling, R::ProsodyFailed, ""},
    {"portug.dfn", Spoil::Pipe, R::ProsodyFailed, ""},
};

TEST(EngineDataFiles, SpoiledFilesFailTheirStage) {
  const fs::path built = BuiltDataDir();
  if (!fs::exists(built / "portug.nrl")) GTEST_SKIP() << "the engine data is not built";
  SetProsodyMessageSink([](const std::string& text, const std::string&) { Told.push_back(text); });
  const fs::path dir = fs::path(TestDir()) / "spoiled";
  int n = 0;
  for (const Cell& c : Cells) {
    SCOPED_TRACE(std::string(c.file) + " spoil " + std::to_string(++n));
#ifdef _WIN32
    // No named pipes in Windows' file system, and links need a privilege.
    if (c.spoil == Spoil::Pipe || c.spoil == Spoil::Dangling) continue;
#endif
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"})
      fs::copy_file(built / f, dir / f);
    const fs::path t = dir / c.file;
    const std::string whole = ReadAll(t);
    fs::remove(t);
    switch (c.spoil) {
      case Spoil::Folder: fs::create_directory(t); break;
      case Spoil::Empty: std::ofstream(t, std::ios::binary).flush(); break;
      case Spoil::Garbage: std::ofstream(t, std::ios::binary) << Garbage(3000); break;
      // Cut where a copy that stopped part way would be.
      case Spoil::Truncated: std::ofstream(t, std::ios::binary) << whole.substr(0, whole.size() * 3 / 5); break;
      case Spoil::Dangling: fs::create_symlink(dir / "nowhere", t); break;
#ifndef _WIN32
      case Spoil::Pipe: ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); break;
#else
      case Spoil::Pipe: break;
#endif
    }
    Told.clear();
    EXPECT_EQ(LoadEngineData(dir.string(), "portug"), c.result);
    if (std::string(c.message) == "*") {
      EXPECT_EQ(Told.size(), 1u);
    } else if (*c.message) {
      // Its words, naming the file.
      ASSERT_EQ(Told.size(), 1u);
      EXPECT_EQ(Told[0].rfind(W(c.message), 0), 0u) << Told[0];
    }
    if (!Told.empty()) {
      EXPECT_NE(Told.back().find(c.file), std::string::npos) << Told.back();
    }
    // The engine's reason names the file too.
    if (c.result != R::Ok) {
      EXPECT_NE(text_file::State.TextFileProblem.find(c.file), std::string::npos) << text_file::State.TextFileProblem;
    }
  }
  SetProsodyMessageSink(nullptr);
  fs::remove_all(dir);
}

// What another kind of file copied over each one looks like: every byte
// value, 64 KB of them, and the same file saved by an editor as UTF-8.
TEST(EngineDataFiles, RandomBytesAreNoDataFileAndUtf8CopiesRead) {
  const fs::path built = BuiltDataDir();
  if (!fs::exists(built / "portug.nrl")) GTEST_SKIP() << "the engine data is not built";
  SetProsodyMessageSink([](const std::string& text, const std::string&) { Told.push_back(text); });
  const fs::path dir = fs::path(TestDir()) / "random";
  const char* files[] = {"portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"};
  std::string random;
  uint32_t x = 2024;
  for (size_t i = 0; i < 65536; ++i) {
    x = x * 1103515245u + 12345u;
    random += static_cast<char>(x >> 24);
  }
  for (const char* spoiled : files) {
    SCOPED_TRACE(spoiled);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : files) fs::copy_file(built / f, dir / f);
    std::ofstream(dir / spoiled, std::ios::binary | std::ios::trunc) << random;
    Told.clear();
    EXPECT_NE(LoadEngineData(dir.string(), "portug"), TEngineDataResult::Ok);
    EXPECT_NE(text_file::State.TextFileProblem.find(spoiled), std::string::npos) << text_file::State.TextFileProblem;
  }
  // Every file re-saved as UTF-8 reads as the shipped one does.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : files) std::ofstream(dir / f, std::ios::binary) << cp1252::ToUtf8(ReadAll(built / f));
  Told.clear();
  EXPECT_EQ(LoadEngineData(dir.string(), "portug"), TEngineDataResult::Ok) << text_file::State.TextFileProblem;
  EXPECT_TRUE(Told.empty());
  SetProsodyMessageSink(nullptr);
  fs::remove_all(dir);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program reads, spoiled the ways a user's copy can be (a
// folder in its place, empty, garbage, cut short, a link to nothing, a
// pipe), through the real program run headless: it never aborts or hangs,
// and says what is wrong in the words it has for that file.
#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Build = TECLORA_BUILD_DIR;

void WriteText(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

enum class Reader { Index, Data, Rules, Exceptions, Letter, Lesson, Settings, KeyFile, EngineRules, EngineExceptions,
                    EngineAbbreviations, EngineProsody, EngineDiphones };
enum class Spoil { Folder, Empty, Garbage, Truncated, Dangling, Pipe, Huge, Utf8, Half };

// What the program must do.
enum class Outcome {
  Runs,           // the voice opens; Esc at the first prompt says goodbye (exit 0)
  VoiceError1,    // "Erro de inicialização: 1", the database named, Enter ends (exit 0)
  VoiceError2,    // the same with 2
  NoDatabase,     // "Erro de inicialização: 1" with no database named
  LetterSilent,   // the lesson's lone consonant and its echo are silent; the course goes on
  LessonMissing,  // "Erro de entrada e saída: arquivo DIGITA1.DAT não encontrado." (exit 2)
  LessonFolder,   // "Erro de entrada e saída: DIGITA1.DAT é uma pasta, não um arquivo." (exit 2)
  LessonUnreadable,  // "Erro de entrada e saída: arquivo DIGITA1.DAT não pode ser lido." (exit 2)
  LessonEmpty,    // the phase's title lines, then the menu again (exit 3)
  LessonSaid,     // the phase says the file's first line and waits for it (exit 3)
  LessonTooLarge, // "Erro de entrada e saída: arquivo DIGITA1.DAT grande demais para uma lição." (exit 2)
  LessonUtf8,     // the file's accented item is said as it is written and can be typed (exit 3)
  SettingsTooLarge,  // as NoDatabase, and the report says the file is too large
  SettingsUtf8,   // the settings read as the shipped ones: the course runs (exit 0)
  EngineFails,    // the engine chosen cannot start: the built-in voice says so, naming the file, and runs the course
  EngineRuns,     // the engine chosen starts and speaks the course
  KeysUnreadable, // "cannot read the key file" (exit 2)
  KeysMalformed,  // the line that is wrong (exit 2)
  KeysNone,       // nothing pressed: the program waits at its first prompt (exit 3)
};

struct Cell {
  Reader reader;
  Spoil spoil;
  Outcome outcome;
};

const char* ReaderName(Reader r) {
  switch (r) {
    case Reader::Index: return "Index";
    case Reader::Data: return "Data";
    case Reader::Rules: return "Rules";
    case Reader::Exceptions: return "Exceptions";
    case Reader::Letter: return "Letter";
    case Reader::Lesson: return "Lesson";
    case Reader::Settings: return "Settings";
    case Reader::KeyFile: return "KeyFile";
    case Reader::EngineRules: return "EngineRules";
    case Reader::EngineExceptions: return "EngineExceptions";
    case Reader::EngineAbbreviations: return "EngineAbbreviations";
    case Reader::EngineProsody: return "EngineProsody";
    case Reader::EngineDiphones: return "EngineDiphones";
  }
  return "";
}

const char* SpoilName(Spoil s) {
  switch (s) {
    case Spoil::Folder: return "Folder";
    case Spoil::Empty: return "Empty";
    case Spoil::Garbage: return "Garbage";
    case Spoil::Truncated: return "Truncated";
    case Spoil::Dangling: return "DanglingLink";
    case Spoil::Pipe: return "Pipe";
    case Spoil::Huge: return "Huge";
    case Spoil::Utf8: return "Utf8";
    case Spoil::Half: return "CutInHalf";
  }
  return "";
}

// Bytes no text file holds: what a file of another kind copied over this
// one looks like.
std::string Garbage(size_t n) {
  std::string g;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const uint8_t b = static_cast<uint8_t>(x >> 16);
    g += static_cast<char>(b < 0x80 ? (b % 9) : b);
  }
  return g;
}

// Windows-1252 text as UTF-8 (the shipped settings use no sign of 0x80..0x9F).
std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class BadFile : public ::testing::TestWithParam<Cell> {
 protected:
  void SetUp() override {
    const Cell& c = GetParam();
    root_ = fs::temp_directory_path() /
            ("teclora_bad_files_" + std::to_string(getpid()) + "_" + ReaderName(c.reader) + SpoilName(c.spoil));
    fs::remove_all(root_);
    const fs::path src = fs::path(Build) / "drive_c";
    som_ = root_ / "drives" / "drive_c" / "kvsys" / "som";
    fs::create_directories(som_);
    // Everything is the build's data, linked; the folder of the file under
    // test is a folder of links, so that the file itself can be replaced.
    for (const char* sub : {"letras", "difones"}) {
      const bool own = (c.reader == Reader::Letter) == (std::string(sub) == "letras") &&
                       (c.reader == Reader::Letter || c.reader == Reader::Index || c.reader == Reader::Data ||
                        c.reader == Reader::Rules || c.reader == Reader::Exceptions);
      if (!own) {
        fs::create_directory_symlink(src / "kvsys" / "som" / sub, som_ / sub);
        continue;
      }
      fs::create_directories(som_ / sub);
      for (const auto& e : fs::directory_iterator(src / "kvsys" / "som" / sub))
        fs::create_symlink(e.path(), som_ / sub / e.path().filename());
    }
    // The engine's folder likewise: of links when one of its files is spoiled.
    const fs::path engine = root_ / "drives" / "drive_c" / "kvsys" / "lirafontts";
    if (IsEngine(c.reader)) {
      fs::create_directories(engine);
      for (const auto& e : fs::directory_iterator(src / "kvsys" / "lirafontts"))
        fs::create_symlink(e.path(), engine / e.path().filename());
    } else {
      fs::create_directory_symlink(src / "kvsys" / "lirafontts", engine);
    }
    fs::create_directories(root_ / "config");
    fs::copy_file(src / "windows" / "KORAVI.INI", root_ / "config" / "KORAVI.INI");
    if (IsEngine(c.reader)) {
      // The engine chosen as the voice of every line.
      std::string ini = ReadFile(root_ / "config" / "KORAVI.INI");
      ini.replace(ini.find("\nSAPI=N"), 7, "\nSAPI=S");
      WriteText(root_ / "config" / "KORAVI.INI", ini);
    }
    fs::create_directories(root_ / "cwd");
    for (int n = 1; n <= 5; ++n) {
      const std::string name = "DIGITA" + std::to_string(n) + ".DAT";
      fs::copy_file(fs::path(Build) / name, root_ / "cwd" / name);
    }
    // A lesson of one lone consonant: the translator spells it out with the
    // recorded letter, and typing it echoes the same recording.
    if (c.reader == Reader::Letter) WriteText(root_ / "cwd" / "DIGITA1.DAT", "s\r\n");
    WriteText(root_ / "keys.txt", Keys(c.outcome));
  }

  void TearDown() override { fs::remove_all(root_); }

  static std::string ToMenu() { return "Enter\nEsc\nEnter\n"; }

  static std::string Keys(Outcome o) {
    switch (o) {
      case Outcome::Runs: return "Esc\n";
      case Outcome::VoiceError1:
      case Outcome::VoiceError2:
      case Outcome::NoDatabase: return "Enter\n";
      case Outcome::LetterSilent: return ToMenu() + "\"1\"\n\"s\"\nEnter\nEsc\n";
      case Outcome::LessonMissing:
      case Outcome::LessonFolder:
      case Outcome::LessonUnreadable: return ToMenu() + "\"1\"\nEnter\n";
      case Outcome::LessonSaid:
      case Outcome::LessonEmpty: return ToMenu() + "\"1\"\n";
      case Outcome::LessonTooLarge: return ToMenu() + "\"1\"\nEnter\n";
      case Outcome::LessonUtf8: return ToMenu() + "\"1\"\n\"ação\"\nEnter\n";
      case Outcome::SettingsTooLarge: return "Enter\n";
      case Outcome::SettingsUtf8: return "Esc\n";
      case Outcome::EngineFails:
      case Outcome::EngineRuns: return "Esc\n";
      default: return "Esc\n";
    }
  }

  static bool IsEngine(Reader r) {
    return r == Reader::EngineRules || r == Reader::EngineExceptions || r == Reader::EngineAbbreviations ||
           r == Reader::EngineProsody || r == Reader::EngineDiphones;
  }

  fs::path Target(Reader r) const {
    const fs::path engine = root_ / "drives" / "drive_c" / "kvsys" / "lirafontts";
    switch (r) {
      case Reader::EngineRules: return engine / "portug.nrl";
      case Reader::EngineExceptions: return engine / "portug.exc";
      case Reader::EngineAbbreviations: return engine / "portug.abr";
      case Reader::EngineProsody: return engine / "portug.pro";
      case Reader::EngineDiphones: return engine / "portug.dfn";
      case Reader::Index: return som_ / "difones" / "KVVOZ.IND";
      case Reader::Data: return som_ / "difones" / "KVVOZ.DIF";
      case Reader::Rules: return som_ / "difones" / "regras.rgr";
      case Reader::Exceptions: return som_ / "difones" / "portug.exc";
      case Reader::Letter: return som_ / "letras" / "_115.wav";
      case Reader::Lesson: return root_ / "cwd" / "DIGITA1.DAT";
      case Reader::Settings: return root_ / "config" / "KORAVI.INI";
      case Reader::KeyFile: return root_ / "keys.txt";
    }
    return {};
  }

  // A truncated copy: cut where a copy that stopped part way would be.
  static std::string Cut(Reader r, const std::string& whole) {
    switch (r) {
      case Reader::Index: return whole.substr(0, 14);  // not one whole entry
      case Reader::KeyFile: return "Enter\n\"abc";     // the quote never closes
      case Reader::Lesson: return "casa\r\nbo";        // the last line without its end
      case Reader::Letter: return whole.substr(0, 100);
      case Reader::Settings: return whole.substr(0, whole.find("DIFONES3="));  // before the speed-3 keys
      default: return whole.substr(0, whole.size() * 4 / 5);
    }
  }

  void SpoilTarget() {
    const Cell& c = GetParam();
    const fs::path t = Target(c.reader);
    const std::string whole = ReadFile(t);
    fs::remove(t);
    switch (c.spoil) {
      case Spoil::Folder:
        fs::create_directory(t);
        WriteText(t / "inside.txt", whole.substr(0, 100));
        break;
      case Spoil::Empty: WriteText(t, ""); break;
      case Spoil::Garbage: WriteText(t, Garbage(4000)); break;
      case Spoil::Truncated: WriteText(t, Cut(c.reader, whole)); break;
      case Spoil::Dangling: fs::create_symlink(root_ / "nowhere" / t.filename(), t); break;
      case Spoil::Pipe: ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); break;
      case Spoil::Huge:
        // Larger than any such file could be; sparse, so it costs no disk.
        WriteText(t, whole);
        fs::resize_file(t, 200u << 20);
        break;
      case Spoil::Half: WriteText(t, whole.substr(0, whole.size() / 30 * 15)); break;  // whole entries
      case Spoil::Utf8:
        // What an editor of today saves: the same text as UTF-8 (a lesson of
        // one accented word).
        WriteText(t, c.reader == Reader::Lesson ? "a\xC3\xA7\xC3\xA3o\r\n" : Latin1ToUtf8(whole));
        break;
    }
  }

  struct Run {
    int code = -1;
    std::string screen, err;
  };

  Run RunProgram() {
    const std::string cmd = "cd '" + (root_ / "cwd").string() + "' && TECLORA_CONFIG_DIR='" +
                            (root_ / "config").string() + "' TECLORA_DRIVES='" + (root_ / "drives").string() +
                            "' timeout 60 '" + Build + "/teclora' --headless '" + (root_ / "keys.txt").string() +
                            "' > '" + (root_ / "out").string() + "' 2> '" + (root_ / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    Run r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = ReadFile(root_ / "out");
    r.err = ReadFile(root_ / "err");
    return r;
  }

  fs::path root_, som_;
};

std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_P(BadFile, IsToldAndNeverAbortsOrHangs) {
  const Cell& c = GetParam();
  SpoilTarget();
  const Run run = RunProgram();
  const std::vector<std::string> screen = ScreenLines(run.screen);
  const std::string why = "stderr:\n" + run.err + "screen:\n" + run.screen;
  ASSERT_NE(run.code, 124) << "the program hung\n" << why;
  EXPECT_FALSE(Contains(run.err, "terminate called")) << why;
  const std::vector<std::string> farewell = {"Fim de programa", "Vexilor agradece!"};
  auto tail = [&](size_t n) {
    return std::vector<std::string>(screen.end() - std::min(n, screen.size()), screen.end());
  };
  switch (c.outcome) {
    case Outcome::Runs:
      EXPECT_EQ(run.code, 0) << why;
      EXPECT_EQ(tail(2), farewell) << why;
      break;
    case Outcome::SettingsTooLarge:
      EXPECT_TRUE(Contains(run.screen, "grande demais")) << why;
      [[fallthrough]];
    case Outcome::VoiceError1:
    case Outcome::VoiceError2:
    case Outcome::NoDatabase: {
      const std::string n = c.outcome == Outcome::VoiceError2 ? "2" : "1";
      const std::string name =
          c.outcome == Outcome::NoDatabase || c.outcome == Outcome::SettingsTooLarge ? "" : " KVVOZ";
      // Nothing could be done: the end after Enter says so by its code.
      EXPECT_EQ(run.code, 1) << why;
      ASSERT_GE(screen.size(), 2u) << why;
      EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 2),
                (std::vector<std::string>{"Erro de inicialização: " + n, "Banco de dados de voz:" + name}))
          << why;
      // The run's log says which file.
      EXPECT_TRUE(Contains(run.err, "teclora: ")) << why;
      if (c.outcome != Outcome::NoDatabase) {
        EXPECT_TRUE(Contains(run.err, Target(c.reader).filename().string())) << why;
      }
      break;
    }
    case Outcome::LetterSilent:
      EXPECT_EQ(run.code, 0) << why;
      EXPECT_EQ(tail(2), farewell) << why;
      break;
    case Outcome::LessonMissing:
    case Outcome::LessonFolder:
    case Outcome::LessonUnreadable: {
      EXPECT_EQ(run.code, 2) << why;
      const char* report = c.outcome == Outcome::LessonMissing
                               ? "Erro de entrada e saída: arquivo DIGITA1.DAT não encontrado."
                           : c.outcome == Outcome::LessonFolder
                               ? "Erro de entrada e saída: DIGITA1.DAT é uma pasta, não um arquivo."
                               : "Erro de entrada e saída: arquivo DIGITA1.DAT não pode ser lido.";
      EXPECT_EQ(tail(2), (std::vector<std::string>{report, "Tecle enter."})) << why;
      // A file that is there is never "not found".
      if (c.outcome != Outcome::LessonMissing) {
        EXPECT_FALSE(Contains(run.screen, "encontrado")) << why;
      }
      break;
    }
    case Outcome::LessonEmpty:
      EXPECT_EQ(run.code, 3) << why;
      EXPECT_EQ(tail(6), (std::vector<std::string>{"Fase 1.", " escreva as palavras que eu falar:",
                                                  "PARA REPETIR A PALAVRA, TECLE enter.",
                                                  "Escolha a fase que quer treinar,", "De  1  a  5",
                                                  "Tecle Esc para sair."}))
          << why;
      break;
    case Outcome::LessonTooLarge:
      EXPECT_EQ(run.code, 2) << why;
      EXPECT_TRUE(Contains(run.screen, "Erro de entrada e saída: arquivo DIGITA1.DAT grande demais para uma lição."))
          << why;
      break;
    case Outcome::LessonUtf8:
      // Said as written, typed once and taken: the phase is over and the
      // menu waits again.
      EXPECT_EQ(run.code, 3) << why;
      EXPECT_TRUE(Contains(run.screen, "ação")) << why;
      EXPECT_FALSE(Contains(run.screen, "Ã")) << why;
      EXPECT_NE(tail(1), std::vector<std::string>{"Tecle enter após a digitação."}) << why;
      break;
    case Outcome::SettingsUtf8:
      EXPECT_EQ(run.code, 0) << why;
      EXPECT_EQ(tail(2), farewell) << why;
      break;
    case Outcome::EngineFails:
      EXPECT_EQ(run.code, 0) << why;
      EXPECT_EQ(tail(2), farewell) << why;
      EXPECT_TRUE(Contains(run.err, "teclora: A voz escolhida, o motor de fala (TIPOSAPI=3), não pôde ser iniciada"))
          << why;
      EXPECT_TRUE(Contains(run.err, Target(c.reader).string())) << why;
      break;
    case Outcome::EngineRuns:
      EXPECT_EQ(run.code, 0) << why;
      EXPECT_EQ(tail(2), farewell) << why;
      EXPECT_FALSE(Contains(run.err, "A voz escolhida")) << why;
      break;
    case Outcome::LessonSaid:
      EXPECT_EQ(run.code, 3) << why;
      EXPECT_EQ(tail(1), std::vector<std::string>{"Tecle enter após a digitação."}) << why;
      break;
    case Outcome::KeysUnreadable:
      EXPECT_EQ(run.code, 2) << why;
      EXPECT_TRUE(Contains(run.err, "cannot read the key file")) << why;
      break;
    case Outcome::KeysMalformed:
      EXPECT_EQ(run.code, 2) << why;
      EXPECT_TRUE(Contains(run.err, "line ")) << why;
      break;
    case Outcome::KeysNone:
      EXPECT_EQ(run.code, 3) << why;
      EXPECT_EQ(tail(2), (std::vector<std::string>{"Para reconhecer e treinar o teclado, tecle enter.",
                                                  "Para sair, tecle Esc"}))
          << why;
      break;
  }
}

using R = Reader;
using S = Spoil;
using O = Outcome;

// Root reads every file, whatever its mode, so the unreadable column is a
// link to nothing and a pipe (which must not hold the program at its open).
const Cell Cells[] = {
    {R::Index, S::Folder, O::VoiceError1},       {R::Index, S::Empty, O::VoiceError1},
    {R::Index, S::Garbage, O::VoiceError1},      {R::Index, S::Truncated, O::VoiceError1},
    {R::Index, S::Dangling, O::VoiceError1},     {R::Index, S::Pipe, O::VoiceError1},
    {R::Data, S::Folder, O::VoiceError1},        {R::Data, S::Empty, O::VoiceError1},
    // A data file of other bytes, or one cut short, is a damaged database;
    // so is an index cut in half at an entry's end.
    {R::Data, S::Garbage, O::VoiceError1},       {R::Data, S::Truncated, O::VoiceError1},
    {R::Index, S::Half, O::VoiceError1},
    {R::Data, S::Dangling, O::VoiceError1},      {R::Data, S::Pipe, O::VoiceError1},
    {R::Rules, S::Folder, O::VoiceError2},       {R::Rules, S::Empty, O::VoiceError2},
    {R::Rules, S::Garbage, O::VoiceError2},      {R::Rules, S::Truncated, O::Runs},
    {R::Rules, S::Dangling, O::VoiceError2},     {R::Rules, S::Pipe, O::VoiceError2},
    {R::Exceptions, S::Folder, O::VoiceError2},  {R::Exceptions, S::Empty, O::VoiceError2},
    {R::Exceptions, S::Garbage, O::VoiceError2}, {R::Exceptions, S::Truncated, O::Runs},
    {R::Exceptions, S::Dangling, O::VoiceError2}, {R::Exceptions, S::Pipe, O::VoiceError2},
    // A recorded wave that cannot be played is never an error: nothing sounds.
    {R::Letter, S::Folder, O::LetterSilent},     {R::Letter, S::Empty, O::LetterSilent},
    {R::Letter, S::Garbage, O::LetterSilent},    {R::Letter, S::Truncated, O::LetterSilent},
    {R::Letter, S::Dangling, O::LetterSilent},   {R::Letter, S::Pipe, O::LetterSilent},
    {R::Lesson, S::Folder, O::LessonFolder},     {R::Lesson, S::Empty, O::LessonEmpty},
    {R::Lesson, S::Garbage, O::LessonSaid},      {R::Lesson, S::Truncated, O::LessonSaid},
    {R::Lesson, S::Dangling, O::LessonMissing},  {R::Lesson, S::Pipe, O::LessonUnreadable},
    {R::Lesson, S::Huge, O::LessonTooLarge},     {R::Lesson, S::Utf8, O::LessonUtf8},
    // Settings that cannot be read are no settings: nothing names a database.
    {R::Settings, S::Folder, O::NoDatabase},     {R::Settings, S::Empty, O::NoDatabase},
    {R::Settings, S::Garbage, O::NoDatabase},    {R::Settings, S::Truncated, O::NoDatabase},
    {R::Settings, S::Dangling, O::NoDatabase},   {R::Settings, S::Pipe, O::NoDatabase},
    {R::Settings, S::Huge, O::SettingsTooLarge}, {R::Settings, S::Utf8, O::SettingsUtf8},
    // The engine's files, with the engine chosen: a file it cannot use
    // leaves the built-in voice speaking, which says which file; a copy cut
    // short still serves.
    {R::EngineRules, S::Folder, O::EngineFails},       {R::EngineRules, S::Empty, O::EngineFails},
    {R::EngineRules, S::Garbage, O::EngineFails},      {R::EngineRules, S::Truncated, O::EngineRuns},
    {R::EngineRules, S::Dangling, O::EngineFails},     {R::EngineRules, S::Pipe, O::EngineFails},
    {R::EngineExceptions, S::Garbage, O::EngineFails}, {R::EngineExceptions, S::Empty, O::EngineFails},
    {R::EngineAbbreviations, S::Garbage, O::EngineFails}, {R::EngineAbbreviations, S::Folder, O::EngineFails},
    {R::EngineProsody, S::Garbage, O::EngineFails},    {R::EngineProsody, S::Empty, O::EngineFails},
    {R::EngineProsody, S::Utf8, O::EngineRuns},        {R::EngineRules, S::Utf8, O::EngineRuns},
    {R::EngineDiphones, S::Garbage, O::EngineFails},   {R::EngineDiphones, S::Dangling, O::EngineFails},
    {R::KeyFile, S::Folder, O::KeysUnreadable},  {R::KeyFile, S::Empty, O::KeysNone},
    {R::KeyFile, S::Garbage, O::KeysMalformed},  {R::KeyFile, S::Truncated, O::KeysMalformed},
    {R::KeyFile, S::Dangling, O::KeysUnreadable}, {R::KeyFile, S::Pipe, O::KeysUnreadable},
};

// Lengths no one could want, in the shipped settings: the course still
// speaks and ends, in bounded time and memory.
TEST(BadSettings, HugeGapsAndPausesAreKeptInBounds) {
  const fs::path root = fs::temp_directory_path() / ("teclora_bad_settings_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "config");
  std::string ini = ReadFile(fs::path(Build) / "drive_c" / "windows" / "KORAVI.INI");
  for (const char* key : {"INTERPAL3=", "PAUSAPONTO3=", "PAUSAVIRG3=", "CORTEFON3=", "SOBRAFON3="}) {
    const size_t at = ini.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    ini.replace(at, ini.find('\n', at) - at, std::string(key) + "2147483647");
  }
  WriteText(root / "config" / "KORAVI.INI", ini);
  WriteText(root / "keys.txt", "Esc\n");
  const std::string cmd = "cd '" + Build + "' && TECLORA_CONFIG_DIR='" + (root / "config").string() +
                          "' timeout 60 ./teclora --headless '" + (root / "keys.txt").string() + "' --audio-out '" +
                          (root / "sound.wav").string() + "' > '" + (root / "out").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(root / "out");
  EXPECT_TRUE(Contains(ReadFile(root / "out"), "Vexilor agradece!"));
  // A few seconds of 22050 Hz 16-bit sound, not gigabytes.
  EXPECT_LT(fs::file_size(root / "sound.wav"), 20u << 20);
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(E2e, BadFile, ::testing::ValuesIn(Cells), [](const auto& info) {
  return std::string(ReaderName(info.param.reader)) + SpoilName(info.param.spoil);
});

}  // namespace

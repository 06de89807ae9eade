// SPDX-License-Identifier: GPL-3.0-or-later
// The history file: runs written and read back whole, and a file that is
// not a sound history set aside without losing a byte of it. A build
// without SQLite keeps no history and has nothing here to test.
#include "platform/cp1252.h"
#include "platform/headless_fixture.h"
#include "tutor/progress_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef TECLORA_NO_SQLITE
#include <sqlite3.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Puts the run history through its public calls against a real SQLite file in a temporary folder.
// The History fixture points the environment into that folder, so that HistoryAppend, HistoryRead
// and HistoryRecentTallies work on file_. MakeRun supplies the runs to append, and Write plants
// content that is no history. The tests then compare what the calls return with what is left on
// disk: Bytes reads a file whole and Aside lists what was moved out of the way.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Numbers derived from phase and items make two runs easy to tell apart: phase 1 with 10 items
// gives started "2026-03-01 10:00:00", firstTry 9 and keys 41. The phase must be a single digit,
// because a "0" is put before it to make the day.
TPhaseRun MakeRun(int phase, const std::string& lesson, int items, TKeyTallies tallies) {
  TPhaseRun r;
  r.started = "2026-03-0" + std::to_string(phase) + " 10:00:00";
  r.phase = phase;
  r.lesson = lesson;
  r.items = items;
  r.firstTry = items - 1;
  r.wrong = 2;
  r.keys = 40 + phase;
  r.ms = 61234;
  r.typingMs = 30500;
  r.tallies = std::move(tallies);
  return r;
}

// Gives a test a folder of its own and points both variables that decide the history's place into
// it, so that the user's real history is never touched. The old values come back in TearDown,
// since the environment belongs to the whole process.
class History : public HeadlessTest {
 protected:
  // The process id keeps test programs running side by side apart, and the test's name keeps the
  // tests of one program apart.
  fs::path root_ = fs::temp_directory_path() /
                   ("teclora_history_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Must agree with the path HistoryPath builds from XDG_DATA_HOME; the first test checks that it
  // does.
  fs::path file_ = root_ / "data" / "teclora" / "progresso.sqlite";
  std::string oldXdg_, oldHome_;
  // These flags tell a variable that was unset from one that was set but empty, so that TearDown
  // can put back either state.
  bool hadXdg_ = false, hadHome_ = false;

  void SetUp() override {
    HeadlessTest::SetUp();
    // A run that was broken off may have left a folder under the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The value is copied into a string because setenv below may invalidate the pointer getenv
    // returned. The comma keeps both assignments under the if.
    if (const char* v = std::getenv("XDG_DATA_HOME")) hadXdg_ = true, oldXdg_ = v;
    if (const char* v = std::getenv("HOME")) hadHome_ = true, oldHome_ = v;
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    // HOME is redirected as well, since it is the fallback when XDG_DATA_HOME cannot be used.
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override {
    if (hadXdg_) setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (hadHome_) setenv("HOME", oldHome_.c_str(), 1); else unsetenv("HOME");
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(root_, ec);
  }

  // The files beside the history whose names begin with its own, but it.
  std::vector<fs::path> Aside() const {
    // The result is in no particular order, because directory_iterator promises none; a caller
    // that expects more than one entry must sort.
    std::vector<fs::path> out;
    // directory_iterator would throw on a missing folder, and a test may ask before anything has
    // made it.
    if (!fs::is_directory(file_.parent_path())) return out;
    for (const auto& e : fs::directory_iterator(file_.parent_path())) {
      const std::string name = e.path().filename().string();
      // rfind with position 0 looks at the start of the name alone, so this is a test for the
      // prefix.
      if (name.rfind("progresso.sqlite.danificado-", 0) == 0) out.push_back(e.path());
    }
    return out;
  }

  // Makes the folder too, since no history call may have run yet. The stream is a temporary,
  // closed at the end of the statement, so the bytes are in the file before the next call opens
  // it.
  void Write(const std::string& bytes) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << bytes;
  }
};

// Two runs, one with accents in its lesson and its keys, must come back equal field by field and
// in the order they were appended.
TEST_F(History, RunsComeBackAsTheyWereWritten) {
  EXPECT_EQ(HistoryPath(), file_.string());
  const TPhaseRun a = MakeRun(1, "DIGITA1.DAT", 10, {{'a', {12, 1}}, {static_cast<uint8_t>(W("ç")[0]), {4, 3}}});
  const TPhaseRun b = MakeRun(DrillPhaseNumber, W("LIÇÃO.DAT"), 20, {{' ', {8, 2}}});
  ASSERT_TRUE(HistoryAppend(a).ok);
  const THistoryResult second = HistoryAppend(b);
  ASSERT_TRUE(second.ok);
  // An ordinary append to a sound history has nothing to tell the user.
  EXPECT_TRUE(second.messages.empty());
  std::vector<TPhaseRun> runs;
  ASSERT_TRUE(HistoryRead(runs).ok);
  ASSERT_EQ(runs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TPhaseRun& want = i == 0 ? a : b;
    const TPhaseRun& got = runs[i];
    EXPECT_EQ(got.started, want.started);
    EXPECT_EQ(got.phase, want.phase);
    EXPECT_EQ(got.lesson, want.lesson);
    EXPECT_EQ(got.items, want.items);
    EXPECT_EQ(got.firstTry, want.firstTry);
    EXPECT_EQ(got.wrong, want.wrong);
    EXPECT_EQ(got.keys, want.keys);
    EXPECT_EQ(got.ms, want.ms);
    EXPECT_EQ(got.typingMs, want.typingMs);
    // Equal sizes rule out extra keys, and the loop below then finds the wanted ones. It stops the
    // test here because at() throws on a missing key.
    ASSERT_EQ(got.tallies.size(), want.tallies.size());
    for (const auto& [key, t] : want.tallies) {
      EXPECT_EQ(got.tallies.at(key).expected, t.expected);
      EXPECT_EQ(got.tallies.at(key).errors, t.errors);
    }
  }
  // What another tool sees: our schema's version, the journal, the texts in UTF-8.
  sqlite3* db = nullptr;
  // Opened read-only, so that looking cannot create or change the file.
  ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Gives the first column of the first row as text. A statement that fails or finds no row gives
  // "", which then fails the comparison; finalizing a null statement does nothing.
  auto Text = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  };
  EXPECT_EQ(Text("PRAGMA user_version"), "1");
  // WAL mode is recorded in the database file itself, so a fresh connection sees it.
  EXPECT_EQ(Text("PRAGMA journal_mode"), "wal");
  // Phase 6 is run b, made with DrillPhaseNumber.
  EXPECT_EQ(Text("SELECT lesson FROM runs WHERE phase = 6"), "LIÇÃO.DAT");
  EXPECT_EQ(Text("SELECT errors FROM key_tallies WHERE key = 'ç'"), "3");
  sqlite3_close(db);
}

TEST_F(History, NoFileIsAnEmptyHistoryAndReadingMakesNone) {
  // Starts with one run in it, as tallies below starts with one key, so that the empty results
  // prove the calls clear what they are given.
  std::vector<TPhaseRun> runs{TPhaseRun()};
  const THistoryResult r = HistoryRead(runs);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(runs.empty());
  TKeyTallies tallies{{'a', {1, 1}}};
  EXPECT_TRUE(HistoryRecentTallies(10, tallies).ok);
  EXPECT_TRUE(tallies.empty());
  // Not even the folder may appear: reading leaves the disk as it was.
  EXPECT_FALSE(fs::exists(file_.parent_path()));
}

// Three kinds of bad file go through the same steps: the append succeeds, the old bytes survive
// under another name, and the new history holds just the new run.
TEST_F(History, AFileThatIsNoSoundHistoryIsSetAsideAndANewOneMade) {
  // A fixed seed makes the noise the same on each run, so a failure can be repeated.
  std::mt19937 random(23);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string foreign;  // a sound SQLite file, but not ours
  {
    const fs::path other = root_ / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    foreign = Bytes(other);
  }
  // A real history cut short: its first page with nothing after it.
  ASSERT_TRUE(HistoryAppend(MakeRun(1, "DIGITA1.DAT", 3, {{'a', {3, 1}}})).ok);
  ASSERT_TRUE(HistoryAppend(MakeRun(2, "DIGITA2.DAT", 3, {{'b', {3, 1}}})).ok);
  // 1500 bytes keep the 100-byte SQLite header, so the piece still begins like a database although
  // most of it is gone.
  const std::string cut = Bytes(file_).substr(0, 1500);
  fs::remove(file_);

  struct Case {
    const char* name;
    std::string bytes;
    bool journal;  // a journal beside it, which belongs to it and not to the new file
  } cases[] = {{"random bytes", noise, true}, {"another program's database", foreign, false}, {"cut short", cut, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty place, so that Aside counts what this case moved and nothing from the
    // case before.
    fs::remove_all(file_.parent_path());
    Write(c.bytes);
    // SQLite looks for a database's journal under this very name, so one left behind would lie
    // beside the new file as if it were its own.
    if (c.journal) std::ofstream(file_.string() + "-wal", std::ios::binary) << "old journal";
    const THistoryResult r = HistoryAppend(MakeRun(3, "DIGITA3.DAT", 5, {{'k', {5, 2}}}));
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_NE(r.messages[0].find("danificado"), std::string::npos) << r.messages[0];
    std::vector<fs::path> aside = Aside();
    ASSERT_EQ(aside.size(), c.journal ? 2u : 1u);
    // A name sorts before the same name with "-wal" added, so the database comes first and its
    // journal second.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(Bytes(aside[0]), c.bytes);
    if (c.journal) {
      EXPECT_EQ(aside[1].string(), aside[0].string() + "-wal");
    }
    // A "-wal" file may well exist, since the new history uses that journal mode too; it must not
    // hold the old content.
    EXPECT_FALSE(fs::exists(file_.string() + "-wal") && Bytes(file_.string() + "-wal") == "old journal");
    std::vector<TPhaseRun> runs;
    ASSERT_TRUE(HistoryRead(runs).ok);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].phase, 3);
  }
}

TEST_F(History, AFolderWhereTheFileShouldBeIsMovedAside) {
  // Makes a folder with the history's own name and something in it, so that the test can see the
  // content move along.
  fs::create_directories(file_ / "inside");
  const THistoryResult r = HistoryAppend(MakeRun(1, "DIGITA1.DAT", 3, {}));
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_NE(r.messages[0].find("pasta"), std::string::npos);
  const std::vector<fs::path> aside = Aside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
  EXPECT_TRUE(fs::is_regular_file(file_));
}

// Reading reports a bad file but does not repair it: the bytes stay the same and nothing is set
// aside. Setting aside is left to HistoryAppend, which needs the place for a new file.
TEST_F(History, ADamagedFileIsReportedOnReadingAndLeftAlone) {
  Write("this is not a database, only some text of a good length to read as one page of it");
  const std::string before = Bytes(file_);
  std::vector<TPhaseRun> runs;
  const THistoryResult r = HistoryRead(runs);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(Bytes(file_), before);
  EXPECT_TRUE(Aside().empty());
  TKeyTallies tallies;
  EXPECT_FALSE(HistoryRecentTallies(5, tallies).ok);
}

TEST_F(History, AHistoryOfANewerProgramIsNeitherWrittenNorMoved) {
  ASSERT_TRUE(HistoryAppend(MakeRun(1, "DIGITA1.DAT", 3, {})).ok);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  // The program writes version 1, as the first test shows, so 7 stands for a later schema.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closing the last connection brings the journal's content into the main file, so the bytes
  // taken next already carry version 7.
  sqlite3_close(db);
  const std::string before = Bytes(file_);
  const THistoryResult r = HistoryAppend(MakeRun(2, "DIGITA2.DAT", 3, {}));
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find(W("mais nova")), std::string::npos) << cp1252::ToUtf8(r.messages[0]);
  EXPECT_EQ(Bytes(file_), before);
  EXPECT_TRUE(Aside().empty());
}

TEST_F(History, TheDrillCountsOnlyTheNewestRuns) {
  for (int n = 1; n <= 4; ++n) {
    // Run n has a key of its own with n errors: run 3 tallies 'c' as 10 expected and 3 errors. The
    // key 'z' is in all four runs with 1 and 1.
    const uint8_t key = static_cast<uint8_t>('a' + n - 1);  // a, b, c, d
    ASSERT_TRUE(HistoryAppend(MakeRun(n, "DIGITA.DAT", 2, {{key, {10, n}}, {'z', {1, 1}}})).ok);
  }
  TKeyTallies tallies;
  // The newest two are runs 3 and 4, so 'a' and 'b' are absent, and 'z' adds up to 1 + 1 = 2
  // expected and 2 errors.
  ASSERT_TRUE(HistoryRecentTallies(2, tallies).ok);
  EXPECT_EQ(tallies.count('a'), 0u);
  EXPECT_EQ(tallies.count('b'), 0u);
  EXPECT_EQ(tallies.at('c').errors, 3);
  EXPECT_EQ(tallies.at('d').errors, 4);
  EXPECT_EQ(tallies.at('z').errors, 2);
  EXPECT_EQ(tallies.at('z').expected, 2);
}

TEST_F(History, NoHomeNoHistoryAndTheUserIsTold) {
  // With both variables gone there is no place for a history: the path is empty and the append
  // fails with one message. TearDown puts the variables back.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(HistoryPath(), "");
  const THistoryResult r = HistoryAppend(MakeRun(1, "DIGITA1.DAT", 3, {}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages.size(), 1u);
  // A relative XDG_DATA_HOME is not used either: HOME's default is.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", (root_ / "home").c_str(), 1);
  EXPECT_EQ(HistoryPath(), (root_ / "home" / ".local" / "share" / "teclora" / "progresso.sqlite").string());
}

}  // namespace

#endif

// SPDX-License-Identifier: GPL-3.0-or-later
// The progress option in the whole program, run headless: the summary said
// at the end of a phase with the numbers of the keys typed, the row in the
// history, the drill, --progress, --report read by a browser, and, with the
// option off, the very run the course gave before the option existed.
//
// Every run gets its own XDG_DATA_HOME and HOME in a temporary folder: no
// test writes in the user's real home.
#include "platform/cp1252.h"
#include "tutor/drill.h"
#include "tutor/progress.h"
#include "text_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One item of the lesson and the answers typed for it ("" is Enter on an
// empty field: the item said again).
struct TTyped {
  const char* item;
  std::vector<const char*> answers;
};

// The numbers the summary must give for these answers, counted here from
// the key file's own answers.
struct TExpected {
  int items = 0, firstTry = 0, wrong = 0, keys = 0;
  std::map<char, int> errors, expected;
};

TExpected Count(const std::vector<TTyped>& lesson) {
  TExpected e;
  for (const TTyped& t : lesson) {
    bool first = true;
    for (const std::string answer : t.answers) {
      if (answer.empty()) continue;  // a request to hear it again
      e.keys += static_cast<int>(answer.size());
      for (char c : std::string(t.item)) ++e.expected[c];
      if (answer == t.item) {
        ++e.items;
        if (first) ++e.firstTry;
      } else {
        ++e.wrong;
        // The lessons below differ from their item in one replaced letter.
        for (size_t i = 0; i < answer.size(); ++i)
          if (answer[i] != t.item[i]) ++e.errors[t.item[i]];
      }
      first = false;
    }
  }
  return e;
}

// Five items, one right at once, six wrong answers: s missed three
// times, a twice, l once.
const std::vector<TTyped> kLesson = {
    {"sala", {"xala", "sala"}},
    {"fala", {"fela", "", "fala"}},
    {"casa", {"caxa", "cada", "casa"}},
    {"lado", {"ledo", "rado", "lado"}},
    {"asa", {"asa"}},
};

struct TRun {
  int exitCode = -1;
  std::string out, err, events;
};

int Runs = 0;

class ProgressCourse : public ::testing::Test {
 protected:
  // Short: the settings keep only 79 characters of a voice folder's path.
  fs::path dir_ = fs::temp_directory_path() / ("tcl_progress_" + std::to_string(getpid()) + "_" + std::to_string(++Runs));
  fs::path data_ = dir_ / "data";
  fs::path history_ = data_ / "teclora" / "progresso.sqlite";

  // A silent voice (the real translator files, a database of one unit no
  // text asks for) so the course runs alike whatever voice data is built.
  void SetUp() override {
    fs::remove_all(dir_);
    for (const char* sub : {"config", "letras", "difones", "home"}) fs::create_directories(dir_ / sub);
    const fs::path src = fs::path(TECLORA_SOURCE_DIR) / "data" / "diphone";
    fs::copy_file(src / "regras.rgr", dir_ / "difones" / "regras.rgr");
    fs::copy_file(src / "portug.exc", dir_ / "difones" / "portug.exc");
    std::ofstream(dir_ / "difones" / "MUDA.IND", std::ios::binary)
        << std::string("\001#\0\0\0\0\0\0\0\001\0\0\0\0\0", 15);
    std::ofstream(dir_ / "difones" / "MUDA.DIF", std::ios::binary) << '\200';
    std::string lesson;
    for (const TTyped& t : kLesson) lesson += std::string(t.item) + "\r\n";
    std::ofstream(dir_ / "DIGITA1.DAT", std::ios::binary) << lesson;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // setting: the [TECLORA] section's PROGRESSO line, or none at all.
  void Settings(const char* progresso) {
    std::ofstream ini(dir_ / "config" / "KORAVI.INI", std::ios::binary);
    ini << "[TRADUTOR]\r\nDIRLETRAS=" << (dir_ / "letras").string() << "/\r\nDIRDIFONES=" << (dir_ / "difones").string()
        << "\r\nVELOCIDADE=3\r\n[SINTETIZADOR]\r\nDIFONES3=MUDA\r\n";
    if (progresso) ini << "[TECLORA]\r\nPROGRESSO=" << progresso << "\r\n";
  }

  TRun Teclora(const std::string& args, const std::string& program = TECLORA_BUILD_DIR "/teclora") {
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    const std::string cmd = "cd '" + dir_.string() + "' && TECLORA_CONFIG_DIR='" + (dir_ / "config").string() +
                            "' XDG_DATA_HOME='" + data_.string() + "' HOME='" + (dir_ / "home").string() + "' '" +
                            program + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    TRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out.string());
    r.err = ReadFile(err.string());
    return r;
  }

  TRun Course(const std::string& keys, const std::string& program = TECLORA_BUILD_DIR "/teclora") {
    const fs::path keyFile = dir_ / "keys.txt", events = dir_ / "events.txt";
    std::ofstream(keyFile, std::ios::binary) << keys;
    fs::remove(events);
    TRun r = Teclora("--headless '" + keyFile.string() + "' --events '" + events.string() + "'", program);
    r.events = ReadFile(events.string());
    return r;
  }

  // sqlite3 on the history; the first column of the first row.
  std::string Query(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(history_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
          sqlite3_column_text(st, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
  }

  // Every file under the folder, as paths relative to it.
  static std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    if (fs::exists(root))
      for (const auto& e : fs::recursive_directory_iterator(root)) files.push_back(fs::relative(e.path(), root).string());
    return files;
  }
};

// To the menu: Enter at the first prompt, Esc in the exploration, Enter
// after the number row.
const char kToMenu[] = "Enter\nEsc\nEnter\n";

std::string TypedKeys(const std::vector<TTyped>& lesson) {
  std::string keys;
  for (const TTyped& t : lesson)
    for (const std::string answer : t.answers) keys += (answer.empty() ? "" : "\"" + answer + "\"\n") + "Enter\n";
  return keys;
}

// Phase 1 typed, the screen written into the events at the menu, Esc.
std::string PhaseOneKeys() { return std::string(kToMenu) + "1\n" + TypedKeys(kLesson) + "screen\nEsc\n"; }

// The rows of the last "screen" dump of the events.
std::vector<std::string> LastScreen(const std::string& events) {
  std::vector<std::string> rows;
  const std::regex row("^[0-9]+ screen ([0-9]+) (.*)$");
  int last = 0;
  for (const std::string& line : Lines(events)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    const int n = std::stoi(m[1]);
    if (n <= last) rows.clear();
    last = n;
    rows.push_back(m[2]);
  }
  return rows;
}

// The virtual time of the first event line matching the pattern, from the
// line index start on (its index in at), or -1.
long TimeOf(const std::vector<std::string>& lines, const std::string& pattern, size_t start, size_t* at = nullptr) {
  const std::regex re(pattern);
  for (size_t i = start; i < lines.size(); ++i)
    if (std::regex_search(lines[i], re)) {
      if (at) *at = i;
      return std::stol(lines[i]);
    }
  return -1;
}

bool Has(const std::vector<std::string>& rows, const std::string& text) {
  return std::find(rows.begin(), rows.end(), text) != rows.end();
}

TEST_F(ProgressCourse, APhaseEndsWithItsSummaryAndARowInTheHistory) {
  Settings("S");
  const TRun r = Course(PhaseOneKeys());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const TExpected e = Count(kLesson);
  ASSERT_EQ(e.items, 5);
  ASSERT_EQ(e.firstTry, 1);
  ASSERT_EQ(e.errors.at('s'), 3);
  ASSERT_EQ(e.errors.at('a'), 2);
  ASSERT_EQ(e.errors.at('l'), 1);

  // The summary as the screen shows it, before the menu.
  const std::vector<std::string> rows = LastScreen(r.events);
  auto at = std::find(rows.begin(), rows.end(), "Fim da fase 1.");
  ASSERT_NE(at, rows.end()) << r.events.substr(r.events.size() - std::min<size_t>(3000, r.events.size()));
  ASSERT_GE(rows.end() - at, 9);
  EXPECT_EQ(at[1], std::to_string(e.items) + " palavras, " + std::to_string(e.firstTry) +
                       (e.firstTry == 1 ? " certa" : " certas") + " na primeira vez.");
  EXPECT_EQ(at[4], "Teclas mais erradas: s, a e l.");
  // Then the menu, which offers the drill.
  EXPECT_EQ(at[5], "Escolha a fase que quer treinar,");
  EXPECT_EQ(at[7], "Tecle 6 para treinar as teclas difíceis");
  EXPECT_EQ(at[8], "Tecle Esc para sair.");

  // Said as written: the letters of the spoken word groups from the
  // summary's first to the menu are those of the five lines (digits are
  // said from recorded numbers, marks as pauses).
  {
    const std::vector<std::string> lines = Lines(r.events);
    size_t from = 0, to = 0;
    ASSERT_GE(TimeOf(lines, " say group Fim da fase", 0, &from), 0);
    ASSERT_GE(TimeOf(lines, " say group Escolha a fase", from, &to), 0);
    auto Letters = [](const std::string& utf8) {
      std::string out;
      for (unsigned char c : cp1252::FromUtf8(utf8))
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192) out += static_cast<char>(c);
      return out;
    };
    std::string spoken, written;
    for (size_t i = from; i < to; ++i) {
      const size_t g = lines[i].find(" say group ");
      if (g != std::string::npos) spoken += Letters(lines[i].substr(g + 11));
    }
    for (int k = 0; k < 5; ++k) written += Letters(at[k]);
    EXPECT_EQ(cp1252::ToUtf8(spoken), cp1252::ToUtf8(written));
  }

  // The time: from the first item said to the last Enter.
  const std::vector<std::string> lines = Lines(r.events);
  size_t phase = 0;
  ASSERT_GE(TimeOf(lines, " say group Fase ", 0, &phase), 0);
  const long begin = TimeOf(lines, " say group sala", phase);
  size_t summary = 0;
  ASSERT_GE(TimeOf(lines, " say group Fim da fase", phase, &summary), 0);
  long end = -1;
  for (size_t i = phase; i < summary; ++i)
    if (lines[i].find(" key down Enter") != std::string::npos) end = std::stol(lines[i]);
  ASSERT_GT(begin, 0);
  ASSERT_GT(end, begin);
  const std::smatch time = [&] {
    std::smatch m;
    static const std::regex re("^Tempo: (([0-9]+) minutos? e )?([0-9]+) segundos?\\.$");
    std::regex_match(at[2], m, re);
    return m;
  }();
  ASSERT_FALSE(time.empty()) << at[2];
  const long said = (time[2].matched ? std::stol(time[2]) * 60 : 0) + std::stol(time[3]);
  EXPECT_NEAR(static_cast<double>(said), (end - begin) / 1000.0, 0.6) << at[2];

  // The row: the same numbers, and the speed said is the one of its typing time.
  EXPECT_EQ(Query("SELECT count(*) FROM runs"), "1");
  EXPECT_EQ(Query("SELECT phase || ' ' || lesson || ' ' || items || ' ' || first_try || ' ' || wrong || ' ' || keys"
                  " FROM runs"),
            "1 DIGITA1.DAT " + std::to_string(e.items) + " " + std::to_string(e.firstTry) + " " +
                std::to_string(e.wrong) + " " + std::to_string(e.keys));
  EXPECT_NEAR(std::stod(Query("SELECT seconds FROM runs")), (end - begin) / 1000.0, 0.1);
  const double typing = std::stod(Query("SELECT typing_seconds FROM runs"));
  EXPECT_GT(typing, 0);
  EXPECT_LT(typing, (end - begin) / 1000.0);
  EXPECT_EQ(at[3], "Velocidade: " + std::to_string(KeysPerMinute(e.keys, std::llround(typing * 1000))) +
                       " toques por minuto.");
  for (const auto& [key, n] : e.expected) {
    const std::string where = " FROM key_tallies WHERE key = '" + std::string(1, key) + "'";
    EXPECT_EQ(Query("SELECT expected" + where), std::to_string(n)) << key;
    EXPECT_EQ(Query("SELECT errors" + where), std::to_string(e.errors.count(key) ? e.errors.at(key) : 0)) << key;
  }
  EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");

  // --progress lists it.
  const TRun list = Teclora("--progress");
  EXPECT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> table = Lines(list.out);
  ASSERT_EQ(table.size(), 2u) << list.out;
  EXPECT_EQ(table[0].rfind("Início", 0), 0u);
  EXPECT_TRUE(std::regex_search(table[1], std::regex("^2[0-9-]+ [0-9:]+ +1  DIGITA1\\.DAT +" +
                                                     std::to_string(e.items) + " +" + std::to_string(e.firstTry) +
                                                     " +" + std::to_string(e.wrong) + " +" + std::to_string(e.keys) +
                                                     " ")))
      << table[1];
}

TEST_F(ProgressCourse, OffTheCourseIsTheOneBeforeTheOptionAndWritesNothing) {
  // The run of these keys by the program as it was before the option: its
  // events file, recorded once (see RecordTheRunBeforeTheOption below).
  const std::string before = ReadFile(TECLORA_SOURCE_DIR "/tests/tutor/progress_off.events");
  ASSERT_FALSE(before.empty());
  for (const char* setting : {static_cast<const char*>(nullptr), "N", "n", ""}) {
    SCOPED_TRACE(setting ? std::string("PROGRESSO=") + setting : "no [TECLORA] section");
    Settings(setting);
    const TRun r = Course(PhaseOneKeys());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.events == before) << "the events differ from progress_off.events; first differing line: " << [&] {
      const std::vector<std::string> a = Lines(r.events), b = Lines(before);
      for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
          return std::to_string(i + 1) + ": \"" + (i < a.size() ? a[i] : "") + "\" instead of \"" +
                 (i < b.size() ? b[i] : "") + "\"";
      return std::string("none");
    }();
    EXPECT_TRUE(FilesUnder(data_).empty());
    EXPECT_TRUE(FilesUnder(dir_ / "home").empty());
    // '6' is phase 1 there, as it always was.
    const TRun six = Course(std::string(kToMenu) + "6\nscreen\n");
    EXPECT_TRUE(Has(LastScreen(six.events), "Fase 1."));
  }
}

// Not a test of the program: records progress_off.events with the program
// named by TECLORA_PROGRAM_BEFORE (a build of the commit before the option,
// placed in this build folder so that it finds the same data).
TEST_F(ProgressCourse, RecordTheRunBeforeTheOption) {
  const char* program = std::getenv("TECLORA_PROGRAM_BEFORE");
  if (!program) GTEST_SKIP() << "TECLORA_PROGRAM_BEFORE is not set";
  Settings(nullptr);
  const TRun r = Course(PhaseOneKeys(), program);
  ASSERT_EQ(r.exitCode, 0);
  std::ofstream(TECLORA_SOURCE_DIR "/tests/tutor/progress_off.events", std::ios::binary) << r.events;
}

TEST_F(ProgressCourse, TheDrillDictatesTheMissedKeys) {
  Settings("S");
  // With no history yet, 6 says so and the menu comes back.
  TRun r = Course(std::string(kToMenu) + "6\nscreen\nEsc\n");
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> rows = LastScreen(r.events);
  auto none = std::find(rows.begin(), rows.end(), "Ainda não há teclas difíceis para treinar.");
  ASSERT_NE(none, rows.end());
  ASSERT_LT(none + 1, rows.end());
  EXPECT_EQ(none[1], "Escolha a fase que quer treinar,");

  ASSERT_EQ(Course(PhaseOneKeys()).exitCode, 0);
  // The drill the history asks for, typed right; the test makes the items
  // from the tallies the phase left.
  TKeyTallies tallies;
  for (const auto& [key, n] : Count(kLesson).expected) tallies[static_cast<uint8_t>(key)].expected = n;
  for (const auto& [key, n] : Count(kLesson).errors) tallies[static_cast<uint8_t>(key)].errors = n;
  const std::vector<std::string> items = DrillItems(tallies);
  ASSERT_EQ(items.size(), 20u);
  std::string keys = std::string(kToMenu) + "6\n";
  for (const std::string& item : items) {
    EXPECT_EQ(item.find_first_not_of("sal"), std::string::npos) << item;  // the missed keys
    keys += "\"" + item + "\"\nEnter\n";
  }
  r = Course(keys + "screen\nEsc\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.events);
  size_t title = 0;
  ASSERT_GE(TimeOf(lines, " say group Treino das teclas difíceis", 0, &title), 0);
  // Dictated in order, each once (all typed right at once).
  size_t from = title;
  for (const std::string& item : items) {
    size_t found = 0;
    ASSERT_GE(TimeOf(lines, " say group " + item + " ?$", from, &found), 0) << item;
    from = found + 1;
  }
  rows = LastScreen(r.events);
  auto end = std::find(rows.begin(), rows.end(), "Fim do treino.");
  ASSERT_NE(end, rows.end());
  EXPECT_EQ(end[1], "20 palavras, 20 certas na primeira vez.");
  EXPECT_EQ(end[4], "Nenhuma tecla errada.");
  EXPECT_EQ(Query("SELECT count(*) FROM runs"), "2");
  EXPECT_EQ(Query("SELECT phase || '/' || lesson || '/' || items FROM runs ORDER BY id DESC"), "6//20");
}

TEST_F(ProgressCourse, ADamagedHistoryIsSetAsideAndThePhaseStillEnds) {
  Settings("S");
  std::mt19937 random(2323);
  std::string noise(4096 * 3, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  fs::create_directories(history_.parent_path());
  std::ofstream(history_, std::ios::binary) << noise;
  const TRun r = Course(PhaseOneKeys());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> rows = LastScreen(r.events);
  auto summary = std::find(rows.begin(), rows.end(), "Fim da fase 1.");
  ASSERT_NE(summary, rows.end());
  // Said after the summary, before the menu.
  ASSERT_GE(rows.end() - summary, 9);
  EXPECT_EQ(summary[5], "O histórico de progresso estava danificado: o arquivo não é um histórico válido.");
  EXPECT_EQ(summary[6], "Ele foi guardado à parte, na mesma pasta,");
  EXPECT_EQ(summary[7], "e um histórico novo foi começado.");
  EXPECT_EQ(summary[8], "Escolha a fase que quer treinar,");
  EXPECT_NE(r.err.find("progresso.sqlite: não é um banco de dados SQLite; guardado como "), std::string::npos)
      << r.err;
  // The damaged bytes are kept whole beside the new history, which has the phase.
  std::vector<std::string> files = FilesUnder(history_.parent_path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "progresso.sqlite");
  EXPECT_EQ(files[1].rfind("progresso.sqlite.danificado-", 0), 0u);
  EXPECT_EQ(ReadFile((history_.parent_path() / files[1]).string()), noise);
  EXPECT_EQ(Query("SELECT count(*) FROM runs"), "1");
  // Reading a damaged history is an error of --progress.
  std::ofstream(history_, std::ios::binary | std::ios::trunc) << noise;
  const TRun list = Teclora("--progress");
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find("progresso.sqlite"), std::string::npos);
}

TEST_F(ProgressCourse, AnEmptyHistoryIsSaidSo) {
  const TRun list = Teclora("--progress");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, "O histórico está vazio: nenhuma fase foi feita com o progresso ligado.\n");
  EXPECT_TRUE(FilesUnder(data_).empty());
  const TRun bad = Teclora("--report");
  EXPECT_EQ(bad.exitCode, 2);
  const TRun unwritable = Teclora("--report '" + (dir_ / "no" / "such" / "r.html").string() + "'");
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("r.html"), std::string::npos);
}

// The teacher's page in a real browser: drawn, and its tables read back
// from the document the browser built.
TEST_F(ProgressCourse, TheReportReadsInABrowser) {
  std::string chromium;
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(name, X_OK) == 0) chromium = name;
  if (chromium.empty()) GTEST_SKIP() << "no chromium";
  Settings("S");
  ASSERT_EQ(Course(PhaseOneKeys()).exitCode, 0);
  ASSERT_EQ(Course(PhaseOneKeys()).exitCode, 0);
  const fs::path page = dir_ / "relatorio.html", shot = dir_ / "relatorio.png", dom = dir_ / "dom.html";
  const TRun r = Teclora("--report '" + page.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string browser = "cd '" + dir_.string() + "' && HOME='" + (dir_ / "home").string() + "' timeout 60 " +
                              chromium + " --headless=new --no-sandbox --disable-gpu --hide-scrollbars --no-first-run"
                              " --user-data-dir='" + (dir_ / "browser").string() + "'";
  ASSERT_EQ(std::system((browser + " --window-size=1000,1700 --screenshot='" + shot.string() + "' 'file://" +
                         page.string() + "' >/dev/null 2>&1").c_str()),
            0);
  ASSERT_EQ(std::system((browser + " --dump-dom 'file://" + page.string() + "' >'" + dom.string() + "' 2>/dev/null")
                            .c_str()),
            0);
  if (const char* keep = std::getenv("TECLORA_KEEP_REPORT")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);

  // Drawn: the charts' blue and the deep shade of s, the key missed most
  // (ImageMagick counts the colours of the picture).
  const fs::path colours = dir_ / "colours.txt";
  ASSERT_EQ(std::system(("convert '" + shot.string() + "' -format %c histogram:info:- >'" + colours.string() + "'")
                            .c_str()),
            0);
  const std::string histogram = ReadFile(colours.string());
  EXPECT_NE(histogram.find("#1F4E9C"), std::string::npos) << "no chart line drawn";
  EXPECT_NE(histogram.find("#FF4030"), std::string::npos) << "no key shaded as the most missed";

  // Read back: the runs' table and the keys' table, row by row.
  const std::string doc = ReadFile(dom.string());
  EXPECT_NE(doc.find("<html lang=\"pt-BR\">"), std::string::npos);
  auto TableRows = [&](const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    const size_t start = doc.find("<table id=\"" + id + "\">");
    const size_t stop = doc.find("</table>", start);
    if (start == std::string::npos || stop == std::string::npos) return rows;
    const std::string table = doc.substr(start, stop - start);
    const std::regex row("<tr>(.*?)</tr>"), cell("<t[dh][^>]*>(.*?)</t[dh]>");
    for (std::sregex_iterator r(table.begin(), table.end(), row), e; r != e; ++r) {
      const std::string cells = (*r)[1];
      std::vector<std::string> values;
      for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != e; ++c) values.push_back((*c)[1]);
      rows.push_back(values);
    }
    return rows;
  };
  const auto runs = TableRows("fases");
  const TExpected e = Count(kLesson);
  ASSERT_EQ(runs.size(), 3u);  // the headings and two runs
  EXPECT_EQ(runs[0][0], "Nº");
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_EQ(runs[i].size(), 11u);
    EXPECT_EQ(runs[i][0], std::to_string(i));
    EXPECT_EQ(runs[i][2], "1");
    EXPECT_EQ(runs[i][3], "DIGITA1.DAT");
    EXPECT_EQ(runs[i][4], std::to_string(e.items));
    EXPECT_EQ(runs[i][5], std::to_string(e.firstTry));
    EXPECT_EQ(runs[i][6], "20");  // 1 of 5 right at the first try
    EXPECT_EQ(runs[i][7], std::to_string(e.wrong));
    EXPECT_EQ(runs[i][8], std::to_string(e.keys));
  }
  const auto keys = TableRows("teclas");
  ASSERT_GE(keys.size(), 2u);
  // S first: wrong in half of its tries, in both runs.
  EXPECT_EQ(keys[1][0], "S");
  EXPECT_EQ(keys[1][1], std::to_string(2 * e.expected.at('s')));
  EXPECT_EQ(keys[1][2], std::to_string(2 * e.errors.at('s')));
  EXPECT_NE(doc.find("<caption>Cada fase feita, da mais antiga à mais nova</caption>"), std::string::npos);
}

}  // namespace

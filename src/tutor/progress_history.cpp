// SPDX-License-Identifier: GPL-3.0-or-later
// The history in SQLite. Texts are kept in UTF-8 there, so that the file
// reads right in any SQLite tool; they are Windows-1252 everywhere else.
#include "tutor/progress_history.h"

#include "platform/cp1252.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>

std::string HistoryPath() {
  const std::string dir = plat::UserDataDirectory();
  return dir.empty() ? std::string() : (std::filesystem::path(dir) / "progresso.sqlite").string();
}

#ifdef TECLORA_NO_SQLITE

bool HistoryAvailable() { return false; }

namespace {
THistoryResult NoHistory() {
  std::fprintf(stderr, "teclora: esta versão do programa não guarda o histórico de progresso\n");
  return {false, {W("Esta versão do programa não guarda o histórico de progresso.")}};
}
}  // namespace

THistoryResult HistoryAppend(const TPhaseRun&) { return NoHistory(); }
THistoryResult HistoryRead(std::vector<TPhaseRun>& runs) {
  runs.clear();
  return NoHistory();
}
THistoryResult HistoryRecentTallies(int, TKeyTallies& tallies) {
  tallies.clear();
  return NoHistory();
}

#else

#include <sqlite3.h>

#include <cmath>
#include <map>

namespace fs = std::filesystem;

namespace {

// The schema's version, in PRAGMA user_version: a later program that
// changes the tables raises it and converts older files.
constexpr int SchemaVersion = 1;

const char Schema[] =
    "CREATE TABLE runs("
    " id INTEGER PRIMARY KEY,"
    " started TEXT NOT NULL,"          // local time, AAAA-MM-DD HH:MM:SS
    " phase INTEGER NOT NULL,"         // 1 to 5; 6 is the drill
    " lesson TEXT NOT NULL,"           // the lesson file, empty for the drill
    " items INTEGER NOT NULL,"
    " first_try INTEGER NOT NULL,"     // items right at the first try
    " wrong INTEGER NOT NULL,"         // wrong answers
    " keys INTEGER NOT NULL,"          // characters typed
    " seconds REAL NOT NULL,"          // the phase, first item said to last typed
    " typing_seconds REAL NOT NULL);"  // in the answer field
    "CREATE TABLE key_tallies("
    " run INTEGER NOT NULL REFERENCES runs(id),"
    " key TEXT NOT NULL,"              // the character expected
    " expected INTEGER NOT NULL,"      // times it was to be typed
    " errors INTEGER NOT NULL,"        // times it was typed wrong
    " PRIMARY KEY(run, key));"
    "PRAGMA user_version = 1;";

// One open history, closed when it goes out of scope.
struct TDatabase {
  sqlite3* db = nullptr;
  ~TDatabase() {
    if (db) sqlite3_close(db);
  }
};

struct TStatement {
  sqlite3_stmt* st = nullptr;
  ~TStatement() {
    if (st) sqlite3_finalize(st);
  }
};

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// What went wrong: SQLite's own words for the log, ours for the user (UTF-8).
struct TWhy {
  std::string log, said;
};

TWhy Why(sqlite3* db) {
  const char* said;
  switch (db ? sqlite3_errcode(db) & 0xFF : SQLITE_NOMEM) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: said = "o arquivo está em uso por outro programa"; break;
    case SQLITE_READONLY:
    case SQLITE_PERM: said = "o arquivo não pode ser gravado"; break;
    case SQLITE_FULL: said = "o disco está cheio"; break;
    case SQLITE_CANTOPEN: said = "o arquivo não pode ser aberto"; break;
    case SQLITE_IOERR: said = "houve um erro ao ler ou gravar o disco"; break;
    case SQLITE_NOMEM: said = "falta memória"; break;
    default: said = "o arquivo não é um histórico válido"; break;
  }
  return {ErrorText(db), said};
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The file's state once opened: usable, damaged (it goes aside), or not to
// be touched (locked, read-only, written by a newer program).
enum class TOpenState { Ready, Damaged, Refused };

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_CANTOPEN;
}

// An int from a one-value query; false when it fails (code says why).
bool QueryInt(sqlite3* db, const char* sql, int& value, int& code) {
  TStatement s;
  code = sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr);
  if (code != SQLITE_OK) return false;
  code = sqlite3_step(s.st);
  if (code != SQLITE_ROW) return false;
  value = sqlite3_column_int(s.st, 0);
  code = SQLITE_OK;
  return true;
}

std::string QueryText(sqlite3* db, const char* sql, int& code) {
  TStatement s;
  code = sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr);
  if (code != SQLITE_OK) return std::string();
  code = sqlite3_step(s.st);
  if (code != SQLITE_ROW) return std::string();
  const unsigned char* text = sqlite3_column_text(s.st, 0);
  code = SQLITE_OK;
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Checks an open file: ours, whole, of a version we know. An empty file is
// given the schema when create is set. why tells what is wrong.
TOpenState Check(sqlite3* db, bool create, TWhy& why) {
  sqlite3_busy_timeout(db, 2000);
  int code = SQLITE_OK;
  const std::string check = QueryText(db, "PRAGMA quick_check", code);
  if (code != SQLITE_OK) {
    why = Why(db);
    return IsDamage(code) ? TOpenState::Damaged : TOpenState::Refused;
  }
  if (check != "ok") {
    why = {"quick_check: " + check, "o arquivo está danificado"};
    return TOpenState::Damaged;
  }
  int version = 0, tables = 0;
  if (!QueryInt(db, "PRAGMA user_version", version, code) ||
      !QueryInt(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('runs','key_tallies')", tables, code)) {
    why = Why(db);
    return IsDamage(code) ? TOpenState::Damaged : TOpenState::Refused;
  }
  if (version > SchemaVersion) {
    why = {"esquema " + std::to_string(version) + ", mais novo que o " + std::to_string(SchemaVersion) + " deste programa",
           "ele é de uma versão mais nova do programa"};
    return TOpenState::Refused;
  }
  if (version == SchemaVersion && tables == 2) return TOpenState::Ready;
  int objects = 0;
  if (!QueryInt(db, "SELECT count(*) FROM sqlite_master", objects, code)) {
    why = Why(db);
    return IsDamage(code) ? TOpenState::Damaged : TOpenState::Refused;
  }
  if (version == 0 && objects == 0) {
    if (!create) return TOpenState::Ready;  // an empty history
    // WAL: a reader of the history never waits for the tutor writing it.
    if (Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "BEGIN IMMEDIATE") && Exec(db, Schema) &&
        Exec(db, "COMMIT"))
      return TOpenState::Ready;
    why = Why(db);
    Exec(db, "ROLLBACK");
    return TOpenState::Refused;
  }
  why = {"tabelas de outro programa", "o arquivo não é um histórico deste programa"};
  return TOpenState::Damaged;
}

std::string AsideName(const std::string& path) {
  const plat::LocalTime t = plat::GetLocalTime();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, ".danificado-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string aside = path + stamp;
  std::error_code ec;
  for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n)
    aside = path + stamp + "-" + std::to_string(n);
  return aside;
}

// Moves the file (and the journal beside it, which belongs to it and must
// never be replayed into a new file) out of the way.
bool SetAside(const std::string& path, std::string& aside, std::string& why) {
  aside = AsideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", aside + "-wal", ec);
  fs::remove(path + "-shm", ec);
  return true;
}

// A file that does not begin as every SQLite file does is damaged without
// asking SQLite, which would otherwise tidy away the journal beside it.
bool ForeignHeader(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size == 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char header[16] = {};
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  return got != sizeof header || std::string(header, sizeof header) != std::string("SQLite format 3\0", 16);
}

// The log line on standard error; the sentence (UTF-8) for the user.
void Report(THistoryResult& r, const std::string& log, const std::string& said) {
  std::fprintf(stderr, "teclora: %s\n", log.c_str());
  r.messages.push_back(cp1252::FromUtf8(said));
}

// Opens the history to write, making the folder and the file as needed. A
// damaged file is set aside and a new one made, once.
bool OpenToWrite(TDatabase& d, THistoryResult& r) {
  const std::string path = HistoryPath();
  if (path.empty()) {
    Report(r, "não há pasta para o histórico de progresso (nem XDG_DATA_HOME nem HOME definidos)",
           "O histórico de progresso não foi gravado: não há pasta para ele.");
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    TWhy why;
    TOpenState state;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
      why = {"não é um arquivo comum", "no lugar do arquivo há uma pasta"};
      state = TOpenState::Damaged;
    } else if (ForeignHeader(path)) {
      why = {"não é um banco de dados SQLite", "o arquivo não é um histórico válido"};
      state = TOpenState::Damaged;
    } else {
      const int code = sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      if (code != SQLITE_OK) {
        why = Why(d.db);
        state = IsDamage(code) && fs::exists(path, ec) ? TOpenState::Damaged : TOpenState::Refused;
      } else {
        state = Check(d.db, true, why);
      }
    }
    // In WAL mode NORMAL keeps the file sound and spares a disk flush at
    // every phase's end; a power cut may cost the last phase, nothing more.
    if (state == TOpenState::Ready) {
      Exec(d.db, "PRAGMA synchronous=NORMAL");
      return true;
    }
    if (d.db) sqlite3_close(d.db);
    d.db = nullptr;
    if (state == TOpenState::Refused || attempt > 0) {
      Report(r, path + ": " + why.log, "O histórico de progresso não foi gravado: " + why.said + ".");
      return false;
    }
    std::string aside, moveError;
    if (!SetAside(path, aside, moveError)) {
      Report(r, path + ": " + why.log + "; não pôde ser posto de lado: " + moveError,
             "O histórico de progresso está danificado, " + why.said + ".");
      r.messages.push_back(W("Ele não pôde ser posto de lado, e esta fase não foi gravada."));
      return false;
    }
    // The file's name is on standard error; said, it would be a string of numbers.
    Report(r, path + ": " + why.log + "; guardado como " + aside + ", e começado um novo",
           "O histórico de progresso estava danificado: " + why.said + ".");
    r.messages.push_back(W("Ele foi guardado à parte, na mesma pasta,"));
    r.messages.push_back(W("e um histórico novo foi começado."));
  }
  return false;
}

// Opens the history to read. A missing file is an empty history (db stays
// null); a damaged one is reported and left alone.
bool OpenToRead(TDatabase& d, THistoryResult& r) {
  const std::string path = HistoryPath();
  std::error_code ec;
  if (path.empty() || fs::symlink_status(path, ec).type() == fs::file_type::not_found) return true;
  TWhy why;
  TOpenState state = TOpenState::Damaged;
  if (!fs::is_regular_file(path, ec)) {
    why = {"não é um arquivo comum", "no lugar do arquivo há uma pasta"};
  } else if (ForeignHeader(path)) {
    why = {"não é um banco de dados SQLite", "o arquivo não é um histórico válido"};
  } else {
    // Read-only only when it must be: SQLite opens a WAL file read-only only
    // while its shared-memory index is there.
    int code = sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE, nullptr);
    if (code != SQLITE_OK) {
      sqlite3_close(d.db);
      d.db = nullptr;
      code = sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (code != SQLITE_OK) {
      why = Why(d.db);
      state = TOpenState::Refused;
    } else {
      state = Check(d.db, false, why);
    }
  }
  if (state == TOpenState::Ready) return true;
  if (d.db) sqlite3_close(d.db);
  d.db = nullptr;
  Report(r, path + ": " + why.log, "O histórico de progresso não pôde ser lido: " + why.said + ".");
  return false;
}

std::string ColumnText(sqlite3_stmt* st, int column) {
  const unsigned char* text = sqlite3_column_text(st, column);
  return text ? cp1252::FromUtf8(reinterpret_cast<const char*>(text)) : std::string();
}

// The one Windows-1252 character a key column holds, or false.
bool ColumnKey(sqlite3_stmt* st, int column, uint8_t& key) {
  const std::string text = ColumnText(st, column);
  if (text.size() != 1) return false;
  key = static_cast<uint8_t>(text[0]);
  return true;
}

THistoryResult Failed(TDatabase& d, THistoryResult& r, const char* what) {
  const TWhy why = Why(d.db);
  Report(r, HistoryPath() + ": " + what + ": " + why.log, "O histórico de progresso não pôde ser lido: " + why.said + ".");
  r.ok = false;
  return r;
}

// Opens the history to read its runs: false when there is nothing to read,
// r.ok telling a missing or empty history (true) from a failure.
bool OpenWithRuns(TDatabase& d, THistoryResult& r) {
  if (!OpenToRead(d, r)) return false;
  r.ok = true;
  if (!d.db) return false;
  int version = 0, code = 0;
  return QueryInt(d.db, "PRAGMA user_version", version, code) && version != 0;
}

}  // namespace

bool HistoryAvailable() { return true; }

THistoryResult HistoryAppend(const TPhaseRun& run) {
  THistoryResult r;
  TDatabase d;
  if (!OpenToWrite(d, r)) return r;
  bool ok = Exec(d.db, "BEGIN IMMEDIATE");
  {
    TStatement s;
    ok = ok &&
         sqlite3_prepare_v2(d.db,
                            "INSERT INTO runs(started, phase, lesson, items, first_try, wrong, keys, seconds,"
                            " typing_seconds) VALUES(?,?,?,?,?,?,?,?,?)",
                            -1, &s.st, nullptr) == SQLITE_OK;
    if (ok) {
      const std::string lesson = cp1252::ToUtf8(run.lesson);
      sqlite3_bind_text(s.st, 1, run.started.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s.st, 2, run.phase);
      sqlite3_bind_text(s.st, 3, lesson.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s.st, 4, run.items);
      sqlite3_bind_int(s.st, 5, run.firstTry);
      sqlite3_bind_int(s.st, 6, run.wrong);
      sqlite3_bind_int(s.st, 7, run.keys);
      sqlite3_bind_double(s.st, 8, static_cast<double>(run.ms) / 1000.0);
      sqlite3_bind_double(s.st, 9, static_cast<double>(run.typingMs) / 1000.0);
      ok = sqlite3_step(s.st) == SQLITE_DONE;
    }
  }
  const sqlite3_int64 id = sqlite3_last_insert_rowid(d.db);
  {
    TStatement s;
    ok = ok &&
         sqlite3_prepare_v2(d.db, "INSERT INTO key_tallies(run, key, expected, errors) VALUES(?,?,?,?)", -1, &s.st,
                            nullptr) == SQLITE_OK;
    for (auto it = run.tallies.begin(); ok && it != run.tallies.end(); ++it) {
      const std::string key = cp1252::ToUtf8(std::string(1, static_cast<char>(it->first)));
      sqlite3_reset(s.st);
      sqlite3_bind_int64(s.st, 1, id);
      sqlite3_bind_text(s.st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(s.st, 3, it->second.expected);
      sqlite3_bind_int(s.st, 4, it->second.errors);
      ok = sqlite3_step(s.st) == SQLITE_DONE;
    }
  }
  ok = ok && Exec(d.db, "COMMIT");
  if (!ok) {
    const TWhy why = Why(d.db);
    Exec(d.db, "ROLLBACK");
    Report(r, HistoryPath() + ": " + why.log, "O histórico de progresso não foi gravado: " + why.said + ".");
    return r;
  }
  r.ok = true;
  return r;
}

THistoryResult HistoryRead(std::vector<TPhaseRun>& runs) {
  runs.clear();
  THistoryResult r;
  TDatabase d;
  if (!OpenWithRuns(d, r)) return r;
  std::map<int64_t, size_t> ids;  // run id -> its place in runs
  {
    TStatement s;
    if (sqlite3_prepare_v2(d.db,
                           "SELECT id, started, phase, lesson, items, first_try, wrong, keys, seconds,"
                           " typing_seconds FROM runs ORDER BY id",
                           -1, &s.st, nullptr) != SQLITE_OK)
      return Failed(d, r, "runs");
    int step;
    while ((step = sqlite3_step(s.st)) == SQLITE_ROW) {
      TPhaseRun run;
      ids[sqlite3_column_int64(s.st, 0)] = runs.size();
      run.started = ColumnText(s.st, 1);
      run.phase = sqlite3_column_int(s.st, 2);
      run.lesson = ColumnText(s.st, 3);
      run.items = sqlite3_column_int(s.st, 4);
      run.firstTry = sqlite3_column_int(s.st, 5);
      run.wrong = sqlite3_column_int(s.st, 6);
      run.keys = sqlite3_column_int(s.st, 7);
      run.ms = std::llround(sqlite3_column_double(s.st, 8) * 1000.0);
      run.typingMs = std::llround(sqlite3_column_double(s.st, 9) * 1000.0);
      runs.push_back(run);
    }
    if (step != SQLITE_DONE) return Failed(d, r, "runs");
  }
  TStatement s;
  if (sqlite3_prepare_v2(d.db, "SELECT run, key, expected, errors FROM key_tallies", -1, &s.st, nullptr) !=
      SQLITE_OK)
    return Failed(d, r, "key_tallies");
  int step;
  while ((step = sqlite3_step(s.st)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(s.st, 0);
    uint8_t key;
    if (!ColumnKey(s.st, 1, key)) continue;
    const auto at = ids.find(id);
    if (at == ids.end()) continue;
    TKeyTally& t = runs[at->second].tallies[key];
    t.expected += sqlite3_column_int(s.st, 2);
    t.errors += sqlite3_column_int(s.st, 3);
  }
  if (step != SQLITE_DONE) return Failed(d, r, "key_tallies");
  return r;
}

THistoryResult HistoryRecentTallies(int lastRuns, TKeyTallies& tallies) {
  tallies.clear();
  THistoryResult r;
  TDatabase d;
  if (!OpenWithRuns(d, r)) return r;
  TStatement s;
  if (sqlite3_prepare_v2(d.db,
                         "SELECT key, sum(expected), sum(errors) FROM key_tallies WHERE run >="
                         " (SELECT min(id) FROM (SELECT id FROM runs ORDER BY id DESC LIMIT ?)) GROUP BY key",
                         -1, &s.st, nullptr) != SQLITE_OK)
    return Failed(d, r, "key_tallies");
  sqlite3_bind_int(s.st, 1, lastRuns);
  int step;
  while ((step = sqlite3_step(s.st)) == SQLITE_ROW) {
    uint8_t key;
    if (!ColumnKey(s.st, 0, key)) continue;
    tallies[key] = {sqlite3_column_int(s.st, 1), sqlite3_column_int(s.st, 2)};
  }
  if (step != SQLITE_DONE) return Failed(d, r, "key_tallies");
  return r;
}

#endif

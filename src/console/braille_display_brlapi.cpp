// SPDX-License-Identifier: GPL-3.0-or-later
// The Braille display through the screen reader's server (BrlAPI): the
// address from BRLAPI_HOST or the server's default. Text goes out in
// UTF-8 and the server writes it in the user's own text table, so accents
// follow the user's Braille code. A thread only waits for the server's
// socket to be readable and hands the reading to the program's thread.
#include "console/braille_display.h"

#ifdef _WIN32

// Windows has no such server: the setting says it is not available.
const TBrailleDriver* ServerBrailleDriver() { return nullptr; }

#else

#include "platform/cp1252.h"
#include "platform/platform.h"

#include <brlapi.h>
#include <poll.h>
#include <csignal>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The library, opened when a display is first asked for: most runs have
// none.
struct TBrlapiLibrary {
  decltype(&brlapi_readKey) readKey;
  decltype(&brlapi_strerror) strerror;
  decltype(&brlapi_error_location) error_location;
  decltype(&brlapi_strexception) strexception;
  decltype(&brlapi_setExceptionHandler) setExceptionHandler;
  decltype(&brlapi_openConnection) openConnection;
  decltype(&brlapi_getDisplaySize) getDisplaySize;
  decltype(&brlapi_closeConnection) closeConnection;
  decltype(&brlapi_enterTtyModeWithPath) enterTtyModeWithPath;
  decltype(&brlapi_ignoreKeys) ignoreKeys;
  decltype(&brlapi_acceptKeys) acceptKeys;
  decltype(&brlapi_leaveTtyMode) leaveTtyMode;
  decltype(&brlapi_write) write;
};
TBrlapiLibrary Brl;

// Why the library cannot be used; empty once it is loaded.
const std::string& BrlapiUnloaded() {
  static const std::string why = [] {
    TBrlapiLibrary& l = Brl;
    return plat::LoadSystemLibrary("libbrlapi.so.0.8", "TECLORA_BRLAPI_LIB",
                                   {plat::Symbol("brlapi_readKey", l.readKey),
                                    plat::Symbol("brlapi_strerror", l.strerror),
                                    plat::Symbol("brlapi_error_location", l.error_location),
                                    plat::Symbol("brlapi_strexception", l.strexception),
                                    plat::Symbol("brlapi_setExceptionHandler", l.setExceptionHandler),
                                    plat::Symbol("brlapi_openConnection", l.openConnection),
                                    plat::Symbol("brlapi_getDisplaySize", l.getDisplaySize),
                                    plat::Symbol("brlapi_closeConnection", l.closeConnection),
                                    plat::Symbol("brlapi_enterTtyModeWithPath", l.enterTtyModeWithPath),
                                    plat::Symbol("brlapi_ignoreKeys", l.ignoreKeys),
                                    plat::Symbol("brlapi_acceptKeys", l.acceptKeys),
                                    plat::Symbol("brlapi_leaveTtyMode", l.leaveTtyMode),
                                    plat::Symbol("brlapi_write", l.write)});
  }();
  return why;
}

struct TServerConnection {
  int fd = -1;
  int cells = 0;
  bool lost = false;
  std::thread watcher;
  int stopPipe[2] = {-1, -1};
  std::mutex mutex;
  std::condition_variable read;
  bool pending = false;  // a read was handed over and has not run yet
  bool stopping = false;
  // A program that ends without its exit procedures still stops the
  // watcher: a thread left running would abort the end.
  ~TServerConnection();
};
TServerConnection Server;

// The keys the program answers; every other key stays with the server.
const brlapi_keyCode_t OwnCommands[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT,
                                        BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT};

void Lose(const char* what) {
  if (Server.lost) return;
  Server.lost = true;
  std::fprintf(stderr, "teclora: linha braille: %s\n", what);
}

// The library's default ends the process on a server's error report.
void BRLAPI_STDCALL OnServerError(int error, brlapi_packetType_t type, const void* packet, size_t size) {
  char text[256];
  Brl.strexception(text, sizeof text, error, type, packet, size);
  std::fprintf(stderr, "teclora: linha braille: %s\n", text);
}

void DoneReading() {
  std::lock_guard<std::mutex> lock(Server.mutex);
  Server.pending = false;
  Server.read.notify_all();
}

// On the program's thread, from the message pump.
void ReadKeys(uintptr_t) {
  if (Server.fd < 0 || Server.lost) {
    DoneReading();
    return;
  }
  brlapi_keyCode_t code = 0;
  for (;;) {
    const int got = Brl.readKey(0, &code);
    if (got < 0) {
      Lose(Brl.strerror(Brl.error_location()));
      break;
    }
    if (got == 0) break;
    if ((code & BRLAPI_KEY_TYPE_MASK) != BRLAPI_KEY_TYPE_CMD) continue;
    const brlapi_keyCode_t command = code & BRLAPI_KEY_CODE_MASK;
    const brlapi_keyCode_t block = command & BRLAPI_KEY_CMD_BLK_MASK;
    if (command == BRLAPI_KEY_CMD_FWINLT)
      BrailleDisplayKey(TBrailleKey::PanLeft, 0);
    else if (command == BRLAPI_KEY_CMD_FWINRT)
      BrailleDisplayKey(TBrailleKey::PanRight, 0);
    else if (block == BRLAPI_KEY_CMD_ROUTE)
      BrailleDisplayKey(TBrailleKey::Route, static_cast<int>(command & BRLAPI_KEY_CMD_ARG_MASK) + 1);
  }
  DoneReading();
}

void ServerGone(uintptr_t) { Lose("the server closed the connection"); }

void Watch() {
  for (;;) {
    pollfd fds[2] = {{Server.fd, POLLIN, 0}, {Server.stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      plat::PostCall(ServerGone, 0);
      return;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    std::unique_lock<std::mutex> lock(Server.mutex);
    Server.pending = true;
    plat::PostCall(ReadKeys, 0);
    Server.read.wait(lock, [] { return !Server.pending || Server.stopping; });
    if (Server.stopping) return;
  }
}

void StopWatching() {
  if (!Server.watcher.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(Server.mutex);
    Server.stopping = true;
    Server.read.notify_all();
  }
  const char stop = 1;
  if (write(Server.stopPipe[1], &stop, 1) < 0) {
  }
  Server.watcher.join();
}

TServerConnection::~TServerConnection() { StopWatching(); }

bool ServerOpen(int& cells, std::string& error) {
  if (!BrlapiUnloaded().empty()) {
    error = BrlapiUnloaded();
    return false;
  }
  Brl.setExceptionHandler(OnServerError);
  // A write to a server that has just gone would end the program: the
  // failed write is reported instead, and the voice goes on.
  std::signal(SIGPIPE, SIG_IGN);
  brlapi_connectionSettings_t settings = {nullptr, nullptr};
  const int fd = Brl.openConnection(&settings, &settings);
  if (fd < 0) {
    error = Brl.strerror(Brl.error_location());
    return false;
  }
  unsigned int x = 0, y = 0;
  if (Brl.getDisplaySize(&x, &y) < 0 || x == 0) {
    error = x == 0 ? "the server has no display" : Brl.strerror(Brl.error_location());
    Brl.closeConnection();
    return false;
  }
  if (pipe(Server.stopPipe) < 0) {
    error = "no pipe for the key watcher";
    Brl.closeConnection();
    return false;
  }
  Server.fd = fd;
  Server.cells = static_cast<int>(x);
  Server.lost = false;
  Server.pending = Server.stopping = false;
  Server.watcher = std::thread(Watch);
  cells = Server.cells;
  return true;
}

void ServerClose() {
  StopWatching();
  if (Server.fd >= 0) Brl.closeConnection();
  for (int& p : Server.stopPipe) {
    if (p >= 0) close(p);
    p = -1;
  }
  Server.fd = -1;
}

bool ServerTake() {
  if (Server.fd < 0 || Server.lost) return false;
  // The terminal the program runs in, as the server names it (the
  // session's WINDOWPATH); with none, the server's default.
  if (Brl.enterTtyModeWithPath(nullptr, 0, nullptr) < 0) {
    Lose(Brl.strerror(Brl.error_location()));
    return false;
  }
  Brl.ignoreKeys(brlapi_rangeType_all, nullptr, 0);
  Brl.acceptKeys(brlapi_rangeType_code, OwnCommands, sizeof OwnCommands / sizeof OwnCommands[0]);
  const brlapi_keyCode_t route = BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_ROUTE;
  Brl.acceptKeys(brlapi_rangeType_command, &route, 1);
  return true;
}

void ServerGive() {
  if (Server.fd < 0 || Server.lost) return;
  if (Brl.leaveTtyMode() < 0) Lose(Brl.strerror(Brl.error_location()));
}

void ServerShow(const std::string& cells, int cursor) {
  if (Server.fd < 0 || Server.lost) return;
  const std::string text = cp1252::ToUtf8(cells);
  std::vector<unsigned char> dots(cells.size(), 0);
  if (cursor >= 1 && cursor <= static_cast<int>(dots.size())) dots[cursor - 1] = BRLAPI_DOT7 | BRLAPI_DOT8;
  brlapi_writeArguments_t args = BRLAPI_WRITEARGUMENTS_INITIALIZER;
  args.regionBegin = 1;
  args.regionSize = static_cast<int>(cells.size());
  args.text = text.c_str();
  args.textSize = static_cast<int>(text.size());
  args.charset = "UTF-8";
  args.orMask = dots.data();
  args.cursor = BRLAPI_CURSOR_OFF;
  if (Brl.write(&args) < 0) Lose(Brl.strerror(Brl.error_location()));
}

const TBrailleDriver Driver = {"BrlAPI", ServerOpen, ServerClose, ServerTake, ServerGive, ServerShow};

}  // namespace

const TBrailleDriver* ServerBrailleDriver() { return &Driver; }

#endif

// SPDX-License-Identifier: GPL-3.0-or-later
// The core of the platform layer: which backend runs, and the services only
// a backend can give (time, clipboard, shell, message boxes, the record of
// events), passed through to it.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace plat {

namespace {

// Outside the record, constant-initialised: a backend registers as the
// program loads, before this file's own initialisation may have run, and
// what the program was linked with is no state to reset.
BackendOpener DesktopOpener = nullptr;

// Start() sets every field afresh.
struct TState {
  const BackendOps* ops = nullptr;
  std::thread::id mainThread;
};
TState S;

}  // namespace

const BackendOps& Ops() {
  if (!S.ops) {
    std::fprintf(stderr, "teclora: a plataforma foi usada antes de Start()\n");
    std::abort();
  }
  return *S.ops;
}

const BackendOps* RunningOps() { return S.ops; }

bool OnMainThread() { return std::this_thread::get_id() == S.mainThread; }

bool Start(const StartOptions& options) {
  S.mainThread = std::this_thread::get_id();
  ResetKeys();
  if (options.backend == Backend::Headless) {
    S.ops = HeadlessBackend(options);
  } else if (DesktopOpener) {
    S.ops = DesktopOpener(options);
  } else {
    std::fprintf(stderr, "teclora: este programa foi compilado sem a janela do ambiente gráfico\n");
    S.ops = nullptr;
  }
  return S.ops != nullptr;
}

void RegisterDesktopBackend(BackendOpener open) { DesktopOpener = open; }

// ---------------------------------------------------------------- time

void Sleep(unsigned ms) { Ops().sleep(ms); }
uint64_t TickCount() { return Ops().tickCount(); }
bool VirtualClock() { return std::string(Ops().name) == "headless"; }
LocalTime GetLocalTime() { return Ops().localTime(); }

// ---------------------------------------------------------------- services

bool ClipboardSetText(const std::string& text) { return Ops().clipboardSet(text); }
bool ClipboardGetText(std::string& text, bool& hasText) {
  text.clear();
  hasText = false;
  return Ops().clipboardGet(text, hasText);
}
bool ShellOpen(const std::string& target) { return Ops().shellOpen(target); }
bool ShellExecute(const std::string& program, const std::string& parameter,
                  const std::string& directory) {
  return Ops().shellExecute(program, parameter, directory);
}
void MessageBox(const std::string& text, const std::string& caption) { Ops().messageBox(text, caption); }

void TraceEvent(const std::string& line) {
  if (S.ops && S.ops->trace) S.ops->trace(line);
}

}  // namespace plat

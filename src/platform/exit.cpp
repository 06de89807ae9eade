// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program: exit procedures, the backend's last words, the
// process end.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {

struct TState {
  std::vector<ExitProc> exitProcs;
  ExitHook exitHook = nullptr;
};
TState S;

}  // namespace

void ResetExit() { S = TState{}; }

void AddExitProc(ExitProc p) { S.exitProcs.push_back(p); }

void SetExitHook(ExitHook hook) { S.exitHook = hook; }

void Exit(int code) {
  while (!S.exitProcs.empty()) {
    ExitProc p = S.exitProcs.back();
    S.exitProcs.pop_back();
    p();
  }
  const BackendOps* ops = RunningOps();
  if (ops && ops->finish) ops->finish(code);
  if (ops && ops->exitCode) code = ops->exitCode(code);
  std::fflush(stdout);
  std::fflush(stderr);
  if (S.exitHook) S.exitHook(code);
  EndOfProcessChecks();
  std::_Exit(code);
}

}  // namespace plat

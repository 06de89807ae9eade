// teclora: the talking typing tutor. Without arguments it opens its window
// on the desktop; --headless runs it from a key file (for tests and CI).
#include "console/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tutor/run_trace.h"
#include "tutor/tutor.h"
#include "voices/voice_list.h"
#include "voices/dispatch.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: teclora\n"
               "       teclora --list-voices\n"
               "       teclora --headless KEYFILE [--audio-out FILE.wav] [--events FILE]\n");
}

}  // namespace

int main(int argc, char** argv) {
  plat::StartOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--list-voices") {
      PrintSystemVoices();
      return 0;
    }
    if (arg == "--headless") {
      options.backend = plat::Backend::Headless;
      ok = value(options.keyFile);
    } else if (arg == "--audio-out") {
      ok = value(options.audioOutFile);
    } else if (arg == "--events") {
      ok = value(options.eventsFile);
    } else {
      ok = false;
    }
    if (!ok) {
      Usage();
      return 1;
    }
  }
  if (options.backend != plat::Backend::Headless &&
      (!options.audioOutFile.empty() || !options.eventsFile.empty())) {
    Usage();
    return 1;
  }
  if (!plat::Start(options)) {
    std::fprintf(stderr, "teclora: the %s backend could not start\n",
                 options.backend == plat::Backend::Headless ? "headless" : "desktop");
    return options.backend == plat::Backend::Headless ? plat::headless::ExitBadScript : 1;
  }
  if (options.backend == plat::Backend::Headless) TraceRunToEvents();
  ConsoleStartup();
  VoicesStartup();
  TutorMain();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// teclora: the talking typing tutor. Without arguments it opens its window
// on the desktop; --headless runs it from a key file (for tests and CI).
#include "console/settings.h"
#include "platform/platform.h"
#include "tutor/progress_report.h"
#include "tutor/run_trace.h"
#include "tutor/tutor.h"
#include "voices/dispatch.h"
#include "voices/voice_list.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef TECLORA_VERSION
// Reads the command line, then starts the platform, the console, the voices and the tutor, in that
// order. Options that only print something end the run as soon as the argument loop meets them;
// options with a value are stored through one shared pointer and checked together after the loop.
// A command line that cannot be understood leaves through BadArguments before anything is started.
#define TECLORA_VERSION "1.0"
#endif

namespace {

// Exit code of a command line that could not be understood.
constexpr int BadUsage = 2;

// The users read Portuguese: so does the program's help. UTF-8 here, as the
// terminal shows it.
const char Usage[] =
    "Uso: teclora [--settings ARQUIVO]\n"
    "     teclora --list-voices\n"
    "     teclora --progress | --report PÁGINA.html\n"
    "     teclora --headless ARQUIVO_DE_TECLAS [--audio-out SOM.wav] [--events EVENTOS]\n"
    "             [--clock \"AAAA-MM-DD HH:MM\"]\n"
    "\n"
    "Curso de digitação falado: cada linha é dita em voz alta e cada tecla é\n"
    "respondida por som. Sem opções, abre a sua janela.\n"
    "\n"
    "  --settings ARQUIVO   lê as configurações deste arquivo em vez do KORAVI.INI\n"
    "  --list-voices        mostra os números de VOZ das vozes do sistema\n"
    "  --progress           mostra o histórico de progresso (PROGRESSO=S)\n"
    "  --report PÁGINA      grava o histórico numa página HTML para o professor\n"
    "  --headless ARQUIVO   roda sem janela nem som, com as teclas lidas do arquivo,\n"
    "                       e no fim mostra a tela (para testes)\n"
    "  --audio-out ARQUIVO  com --headless: grava tudo o que soou num WAV\n"
    "  --events ARQUIVO     com --headless: uma linha por evento (teclas, sons)\n"
    "  --clock \"AAAA-MM-DD HH:MM\"  com --headless: a data e a hora do início\n"
    "  -h, --help           mostra esta ajuda\n"
    "  --version            mostra a versão\n"
    "\n"
    "O guia do usuário, em português, está em guia.txt na pasta de dados do\n"
    "programa; veja também \"man teclora\".\n";

// Gives back the exit code instead of ending the program, so that main reports and leaves in one
// return statement. The program's name, the hint to --help and the line end are added here;
// callers pass only the middle of the sentence.
int BadArguments(const std::string& message) {
  std::fprintf(stderr, "teclora: %s (veja teclora --help)\n", message.c_str());
  return BadUsage;
}

}  // namespace

int main(int argc, char** argv) {
  plat::StartOptions options;
  std::string settingsFile, reportFile;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Arguments are handled from left to right, so a mistake before --help is reported and the
    // help is not shown.
    if (arg == "-h" || arg == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (arg == "--list-voices") {
      PrintSystemVoices();
      return 0;
    }
    // Leaves before a --settings value is applied, which happens only after the loop.
    if (arg == "--progress") return PrintProgress();
    if (arg == "--version") {
      std::printf("teclora %s\n", TECLORA_VERSION);
      return 0;
    }
    // Stays null for a bare word or an unknown option, and both then fall through to the error at
    // the end of the loop.
    std::string* target = nullptr;
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg, inlineValue;
      // Only the first equals sign divides name from value: --settings=a=b.ini gives the name
      // --settings and the value a=b.ini.
      const size_t eq = arg.find('=');
      const bool hasInline = eq != std::string::npos;
      if (hasInline) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
      if (name == "--headless") {
        target = &options.keyFile;
        headless = true;
      } else if (name == "--audio-out") {
        target = &options.audioOutFile;
      } else if (name == "--events") {
        target = &options.eventsFile;
      } else if (name == "--clock") {
        target = &options.clockStart;
      } else if (name == "--settings") {
        target = &settingsFile;
      } else if (name == "--report") {
        target = &reportFile;
      }
      if (target) {
        // Built from name, not arg, so that a value joined with an equals sign stays out of the
        // message.
        const std::string needs = std::string("a opção ") + name +
                                  (name == "--clock" ? " precisa de uma data e hora" : " precisa de um arquivo");
        if (hasInline) {
          *target = inlineValue;
        } else if (i + 1 < argc) {
          *target = argv[++i];
        } else {
          return BadArguments(needs);
        }
        // Further down, an empty string means that the option was not given. Without this test,
        // "--settings=" would be passed over in silence.
        if (target->empty()) return BadArguments(needs);
        continue;
      }
    }
    // The length test makes a lone "-" an extra argument, while "-x" is an unknown option.
    return BadArguments((arg.size() > 1 && arg[0] == '-' ? "opção desconhecida: " : "argumento a mais: ") + arg);
  }
  // Done before the checks below, so options given beside --report are neither checked nor
  // applied.
  if (!reportFile.empty()) return WriteProgressReport(reportFile);
  if (!headless && (!options.audioOutFile.empty() || !options.eventsFile.empty() || !options.clockStart.empty()))
    return BadArguments(std::string("--audio-out, --events e --clock só valem com --headless"));
  // Only receives the result of the check; the start time travels to plat::Start as text, in
  // options.
  plat::LocalTime clock;
  if (!options.clockStart.empty() && !plat::ParseLocalTime(options.clockStart, clock))
    return BadArguments("--clock: " + options.clockStart + ": não é uma data e hora AAAA-MM-DD HH:MM");
  if (!settingsFile.empty()) {
    // With an error code the filesystem calls return false instead of throwing. A folder exists
    // without being a regular file, which picks the first of the two messages.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(settingsFile, ec))
      return BadArguments("--settings: " + settingsFile +
                          (std::filesystem::exists(settingsFile, ec) ? ": não é um arquivo"
                                                                     : ": arquivo não encontrado"));
    // Made absolute now, so that a later change of the current directory cannot make the name
    // point elsewhere.
    plat::SetSettingsFile(std::filesystem::absolute(settingsFile, ec).string());
  }
  if (headless) {
    options.backend = plat::Backend::Headless;
    options.streamRecords = true;
  }
  if (!plat::Start(options)) {
    std::fprintf(stderr, "teclora: %s não pôde começar\n",
                 options.backend == plat::Backend::Headless ? "o modo sem janela" : "a janela");
    // A failed headless start has its own exit code, which lets a test script tell it from a
    // window that did not open.
    return options.backend == plat::Backend::Headless ? plat::ExitBadScript : 1;
  }
  // After the console's start, which clears its hooks.
  ConsoleStartup();
  if (options.backend == plat::Backend::Headless) TraceRunToEvents();
  VoicesStartup();
  TutorMain();
}

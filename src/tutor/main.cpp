// teclora: the talking typing tutor. Without arguments it opens its window
// on the desktop; --headless runs it from a key file (for tests and CI).
#include "console/settings.h"
#include "platform/platform.h"
#include "tutor/run_trace.h"
#include "tutor/tutor.h"
#include "voices/dispatch.h"
#include "voices/voice_list.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef TECLORA_VERSION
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
    "     teclora --headless ARQUIVO_DE_TECLAS [--audio-out SOM.wav] [--events EVENTOS]\n"
    "\n"
    "Curso de digitação falado: cada linha é dita em voz alta e cada tecla é\n"
    "respondida por som. Sem opções, abre a sua janela.\n"
    "\n"
    "  --settings ARQUIVO   lê as configurações deste arquivo em vez do KORAVI.INI\n"
    "  --list-voices        mostra os números de VOZ das vozes do sistema\n"
    "  --headless ARQUIVO   roda sem janela nem som, com as teclas lidas do arquivo,\n"
    "                       e no fim mostra a tela (para testes)\n"
    "  --audio-out ARQUIVO  com --headless: grava tudo o que soou num WAV\n"
    "  --events ARQUIVO     com --headless: uma linha por evento (teclas, sons)\n"
    "  -h, --help           mostra esta ajuda\n"
    "  --version            mostra a versão\n"
    "\n"
    "O guia do usuário, em português, está em guia.txt na pasta de dados do\n"
    "programa; veja também \"man teclora\".\n";

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "teclora: %s (veja teclora --help)\n", message.c_str());
  return BadUsage;
}

}  // namespace

int main(int argc, char** argv) {
  plat::StartOptions options;
  std::string settingsFile;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (arg == "--list-voices") {
      PrintSystemVoices();
      return 0;
    }
    if (arg == "--version") {
      std::printf("teclora %s\n", TECLORA_VERSION);
      return 0;
    }
    std::string* target = nullptr;
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg, inlineValue;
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
      } else if (name == "--settings") {
        target = &settingsFile;
      }
      if (target) {
        if (hasInline) {
          *target = inlineValue;
        } else if (i + 1 < argc) {
          *target = argv[++i];
        } else {
          return BadArguments("a opção " + name + " precisa de um arquivo");
        }
        if (target->empty()) return BadArguments("a opção " + name + " precisa de um arquivo");
        continue;
      }
    }
    return BadArguments((arg.size() > 1 && arg[0] == '-' ? "opção desconhecida: " : "argumento a mais: ") + arg);
  }
  if (!headless && (!options.audioOutFile.empty() || !options.eventsFile.empty()))
    return BadArguments(std::string("--audio-out e --events só valem com --headless"));
  if (!settingsFile.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(settingsFile, ec))
      return BadArguments("--settings: " + settingsFile +
                          (std::filesystem::exists(settingsFile, ec) ? ": não é um arquivo"
                                                                     : ": arquivo não encontrado"));
    plat::SetSettingsFile(std::filesystem::absolute(settingsFile, ec).string());
  }
  if (headless) options.backend = plat::Backend::Headless;
  if (!plat::Start(options)) {
    std::fprintf(stderr, "teclora: the %s backend could not start\n",
                 options.backend == plat::Backend::Headless ? "headless" : "desktop");
    return options.backend == plat::Backend::Headless ? plat::ExitBadScript : 1;
  }
  if (options.backend == plat::Backend::Headless) TraceRunToEvents();
  ConsoleStartup();
  VoicesStartup();
  TutorMain();
}

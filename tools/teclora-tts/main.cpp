// SPDX-License-Identifier: GPL-3.0-or-later
// teclora-tts: runs the engine on a text. --pho prints the phoneme lines the
// synthesis library would receive, one per line; --wav writes what the
// engine says into a wave file (16000 Hz, 16 bits, mono).
//
//   teclora-tts [--data DIR] [--base NAME] [--pitch F] [--duration F] --pho TEXT
//   teclora-tts [--data DIR] [--base NAME] [--pitch F] [--duration F]
//               [--db DATABASE] [--lib LIBRARY] --wav FILE TEXT
//
// TEXT is UTF-8; the lines are printed in UTF-8. DIR defaults to the data
// directory of the build layout beside this program, DATABASE to the voice
// database there (DIR/br4), LIBRARY to the synthesis library beside it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "tts/engine.h"
#include "tts/mbrola_binding.h"
#include "tts/prosody.h"
#include "tts/text_file.h"
#include "tts/text_to_phonemes.h"

namespace {

void PrintMessage(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", cp1252::ToUtf8(caption).c_str(), cp1252::ToUtf8(text).c_str());
}

std::string DefaultDataDir() {
  std::string exe = plat::ModuleFileName();
  size_t slash = exe.rfind('/');
  std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  return dir + "/drive_c/kvsys/lirafontts";
}

int Usage() {
  std::fprintf(stderr,
               "Uso: teclora-tts [--data PASTA] [--base NOME] [--pitch F] [--duration F] --pho TEXTO\n"
               "     teclora-tts [--data PASTA] [--base NOME] [--pitch F] [--duration F]\n"
               "                 [--db BANCO] [--lib BIBLIOTECA] --wav ARQUIVO TEXTO\n");
  return 2;
}

int SpeakToFile(const std::string& dir, const std::string& base, const std::string& database,
                const std::string& file, const std::string& text, double pitch, double duration) {
  const std::string stem = dir + "/" + base;
  EngineSetOutputFile(file);
  if (!EngineOpen(database, stem + ".nrl", stem + ".exc", stem + ".dfn", stem + ".pro",
                  stem + ".abr")) {
    std::fprintf(stderr, "teclora-tts: %s\n",
                 engine::State.EngineErrorText.empty() ? "a voz Lirafon não pôde ser aberta"
                                         : cp1252::ToUtf8(engine::State.EngineErrorText).c_str());
    EngineClose();
    return 1;
  }
  EngineSetFactors(pitch, duration);
  const bool ok = EngineSpeak(cp1252::FromUtf8(text));
  EngineClose();  // the file takes its name only once written whole
  if (!ok || !engine::State.EngineErrorText.empty()) {
    std::fprintf(stderr, "teclora-tts: a biblioteca de síntese deu um erro, ou %s não pôde ser gravado\n",
                 file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = DefaultDataDir(), base = "portug", text, wav, database, library;
  double pitch = 1.0, duration = 1.0;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--data" && hasValue) dir = argv[++i];
    else if (a == "--base" && hasValue) base = argv[++i];
    else if (a == "--pitch" && hasValue) pitch = std::atof(argv[++i]);
    else if (a == "--duration" && hasValue) duration = std::atof(argv[++i]);
    else if (a == "--db" && hasValue) database = argv[++i];
    else if (a == "--lib" && hasValue) library = argv[++i];
    else if (a == "--pho" && hasValue) { text = argv[++i]; haveText = true; }
    else if (a == "--wav" && i + 2 < argc) { wav = argv[++i]; text = argv[++i]; haveText = true; }
    else return Usage();
  }
  if (!haveText || (wav.empty() && !(database.empty() && library.empty()))) return Usage();
  SetProsodyMessageSink(PrintMessage);
  if (!wav.empty()) {
    if (!library.empty()) mbrola_binding::State.MbrolaLibraryName = library;
    if (database.empty()) database = dir + "/br4";
    return SpeakToFile(dir, base, database, wav, text, pitch, duration);
  }
  if (LoadEngineData(dir, base) != TEngineDataResult::Ok) {
    // The loaders say which file and what is wrong with it.
    std::fprintf(stderr, "teclora-tts: %s\n",
                 text_file::State.TextFileProblem.empty() ? ("não consigo ler os dados do motor em " + dir).c_str()
                                         : cp1252::ToUtf8(text_file::State.TextFileProblem).c_str());
    return 1;
  }
  for (const std::string& line : TextToPhonemeLines(cp1252::FromUtf8(text), pitch, duration))
    std::printf("%s\n", cp1252::ToUtf8(line).c_str());
  return 0;
}

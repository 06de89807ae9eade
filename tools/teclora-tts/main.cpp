// teclora-tts: runs the engine's text side on a text and prints the phoneme
// lines the synthesizer would receive, one per line.
//
//   teclora-tts [--data DIR] [--base NAME] [--pitch F] [--duration F] --pho TEXT
//
// TEXT is UTF-8; the lines are printed in UTF-8. DIR defaults to the data
// directory of the build layout beside this program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "tts/prosody.h"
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
               "usage: teclora-tts [--data DIR] [--base NAME] [--pitch F] [--duration F] --pho TEXT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = DefaultDataDir(), base = "portug", text;
  double pitch = 1.0, duration = 1.0;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--data" && hasValue) dir = argv[++i];
    else if (a == "--base" && hasValue) base = argv[++i];
    else if (a == "--pitch" && hasValue) pitch = std::atof(argv[++i]);
    else if (a == "--duration" && hasValue) duration = std::atof(argv[++i]);
    else if (a == "--pho" && hasValue) { text = argv[++i]; haveText = true; }
    else return Usage();
  }
  if (!haveText) return Usage();
  SetProsodyMessageSink(PrintMessage);
  switch (LoadEngineData(dir, base)) {
    case TEngineDataResult::Ok: break;
    case TEngineDataResult::RulesFailed:
      std::fprintf(stderr, "teclora-tts: cannot read the rules or exceptions in %s\n", dir.c_str());
      return 1;
    case TEngineDataResult::AbbreviationsFailed:
      std::fprintf(stderr, "teclora-tts: cannot read the abbreviations in %s\n", dir.c_str());
      return 1;
    case TEngineDataResult::ProsodyFailed:
      std::fprintf(stderr, "teclora-tts: cannot read the prosody or diphone list in %s\n", dir.c_str());
      return 1;
  }
  for (const std::string& line : TextToPhonemeLines(cp1252::FromUtf8(text), pitch, duration))
    std::printf("%s\n", cp1252::ToUtf8(line).c_str());
  return 0;
}

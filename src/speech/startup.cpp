// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and speech start-up: the speed level picks one numbered
// set of synthesizer keys; the diphone voice must open or the program ends.
#include "speech/startup.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "diphone/diphone.h"
#include "speech/speech.h"
#include "wave/wave.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr size_t ValueLength = 254;

std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

bool EndsWithSeparator(const std::string& s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

std::string WithSeparator(const std::string& dir) {
  return dir.empty() || EndsWithSeparator(dir) ? dir : dir + "\\";
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool SettingsInWindowsDirectory() { return IsFile(plat::ProfileFilePath("KORAVI.INI")); }

// The shipped settings, where the Windows directory is unless the user
// has a folder of their own (see plat::WindowsDirectory).
std::string ShippedSettings() { return plat::DataDirectory() + "/drive_c/windows/KORAVI.INI"; }

std::string SettingsFile() {
  return SettingsInWindowsDirectory() ? std::string("KORAVI.INI")
                                      : speech_startup::State.StartupDirectory + "\\KORAVI.INI";
}

std::string RawSetting(const std::string& section, const std::string& key, const std::string& file) {
  std::string value = plat::GetProfileString(section, key, "", file);
  if (value.size() > ValueLength) value.resize(ValueLength);
  return value;
}

std::string ProgramDirectory(const std::string& file) {
  std::string dir = RawSetting("KORAVI", "PGMKORAVI", file);
  if (dir.empty() || dir[0] == '@') return speech_startup::State.StartupDirectory;
  return dir;
}

std::string DirectSetting(const std::string& key, const std::string& deflt, size_t length) {
  std::string value = plat::GetProfileString("TRADUTOR", key, deflt, "KORAVI.INI");
  if (value.size() > length) value.resize(length);
  return value;
}

int NumberSetting(const std::string& section, const std::string& key, int deflt) {
  int value = 0;
  return WholeNumber(ReadSetting(section, key), value) ? value : deflt;
}

int LeadingSetting(const std::string& section, const std::string& key) {
  return LeadingNumber(ReadSetting(section, key));
}

// A setting's number kept within what the program can use. A value beyond
// the bounds is taken as the bound, and standard error says so; a value
// within them passes in silence.
int Bounded(const std::string& section, const std::string& key, int value, int low, int high) {
  if (value >= low && value <= high) return value;
  const int bound = value < low ? low : high;
  std::fprintf(stderr, "teclora: [%s] %s=%s: fora de %d..%d, vale %d\n", section.c_str(), key.c_str(),
               cp1252::ToUtf8(ReadSetting(section, key)).c_str(), low, high, bound);
  return bound;
}

// Parses from the start; stops at the first character that cannot belong
// to the number. complete tells whether that was the end of the text.
bool ParseNumber(const std::string& text, int& value, bool& complete) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long long v = 0;
  size_t digits = 0;
  // A number beyond the integer range is the range's end, never a
  // wrapped or dropped value: the callers' bounds then hold it.
  const long long limit = static_cast<long long>(INT_MAX) + (negative ? 1 : 0);
  for (; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    int d = std::isdigit(c) ? c - '0'
            : (base == 16 && std::isxdigit(c)) ? std::tolower(c) - 'a' + 10
                                                : -1;
    if (d < 0) break;
    v = std::min(v * base + d, limit);
    ++digits;
  }
  value = static_cast<int>(negative ? -v : v);
  complete = digits > 0 && i == text.size();
  return digits > 0;
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) plat::WaitMessage();
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// One line of the report on a voice that did not open: a text (Windows-1252)
// and, when it names one, the path as this machine writes it.
struct TReportLine {
  std::string text;
  std::string path;
};

// Everything the diphone voice needs that is not where the settings say,
// and which settings file said it.
std::vector<TReportLine> MissingVoiceReport(int level) {
  std::vector<TReportLine> lines;
  auto need = [&](bool found, const char* what, const std::string& path) {
    if (!found) lines.push_back({W(what), path});
  };
  const std::string letters = plat::MapPath(
      plat::GetProfileString("TRADUTOR", "dirLetras", "c:\\kvsys\\som\\letras", "KORAVI.INI").substr(0, 79));
  const std::string dir = plat::MapPath(
      plat::GetProfileString("TRADUTOR", "DIRDIFONES", "c:\\kvsys\\som\\difones", "KORAVI.INI").substr(0, 79));
  need(IsFolder(letters), "Falta a pasta das letras: ", letters);
  need(IsFolder(dir), "Falta a pasta da voz: ", dir);
  const std::string settings = plat::ProfileFilePath(SettingsFile());
  std::error_code ec;
  const bool tooLarge = IsFile(settings) && std::filesystem::file_size(settings, ec) > plat::MaxProfileFile;
  if (diphone::State.DiphoneBaseName.empty() && !tooLarge) {
    lines.push_back({W("Nenhum banco de dados de voz na chave DIFONES") + std::to_string(level) +
                         W(" da seção SINTETIZADOR."),
                     ""});
  } else if (IsFolder(dir)) {
    for (const char* ext : {".IND", ".DIF"}) {
      const std::string file = plat::MapPath(dir + "\\" + diphone::State.DiphoneBaseName + ext);
      need(IsFile(file), "Falta o arquivo: ", file);
    }
  }
  if (!diphone::State.DiphoneDamage.empty()) lines.push_back({diphone::State.DiphoneDamage, ""});
  if (IsFolder(dir))
    for (const char* name : {"regras.rgr", "portug.exc"}) {
      const std::string file = plat::MapPath(dir + "\\" + name);
      need(IsFile(file), "Falta o arquivo: ", file);
    }
  if (tooLarge) {
    lines.push_back({W("O arquivo de configurações é grande demais e não foi lido: "), settings});
  } else if (IsFile(settings)) {
    lines.push_back({W("Configurações lidas de: "), settings});
  } else {
    lines.push_back({W("Nenhum arquivo de configurações encontrado. Procurado em:"), ""});
    std::vector<std::string> tried;
    const std::string started = speech_startup::State.StartupDirectory;
    for (const std::string& p : {plat::ProfileFilePath("KORAVI.INI"),
                                 plat::ProfileFilePath(started + "\\KORAVI.INI"), ShippedSettings()})
      if (std::find(tried.begin(), tried.end(), p) == tried.end()) tried.push_back(p);
    for (const std::string& p : tried) lines.push_back({"  ", p});
  }
  return lines;
}

// Any voice that opens, to say what went wrong: another database in the
// folder the settings name, else the shipped one. False when none opens.
bool OpenAnyVoice() {
  std::vector<std::pair<std::string, std::string>> places;  // letters, diphones
  const std::string shipped = plat::DataDirectory() + "/drive_c/kvsys/som/";
  std::string letters = plat::MapPath(
      plat::GetProfileString("TRADUTOR", "dirLetras", "c:\\kvsys\\som\\letras", "KORAVI.INI").substr(0, 79));
  if (!IsFolder(letters)) letters = shipped + "letras";
  places.push_back({letters, plat::MapPath(plat::GetProfileString("TRADUTOR", "DIRDIFONES",
                                                                  "c:\\kvsys\\som\\difones", "KORAVI.INI")
                                                .substr(0, 79))});
  places.push_back({shipped + "letras", shipped + "difones"});
  for (const auto& [letterDir, dir] : places) {
    std::error_code ec;
    std::vector<std::string> bases;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.size() <= 12 && SameTextIgnoringCase(name.substr(name.size() - 4), ".IND"))
        bases.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(bases.begin(), bases.end());
    for (const std::string& base : bases) {
      const std::string wanted = diphone::State.DiphoneBaseName;
      diphone::State.DiphoneBaseName = base;
      if (DiphoneOpenFrom(letterDir, dir) == 0) {
        diphone::State.DiphoneBaseName = wanted;
        speech_core::State.LettersDir = WithSeparator(letterDir);
        return true;
      }
      DiphoneClose();
      diphone::State.DiphoneBaseName = wanted;
    }
  }
  return false;
}

// The voice could not open: say on the screen, on standard error and, with
// any voice that works, aloud what is missing; Enter ends the program.
[[noreturn]] void VoiceFailure(int result, int level) {
  const std::vector<TReportLine> report = MissingVoiceReport(level);
  const std::string first = W("Erro de inicialização: ") + std::to_string(result);
  const std::string second = "Banco de dados de voz: " + diphone::State.DiphoneBaseName;
  ConsoleWriteLn(first);
  ConsoleWriteLn(second);
  std::fprintf(stderr, "teclora: %s\nteclora: %s\n", cp1252::ToUtf8(first).c_str(),
               cp1252::ToUtf8(second).c_str());
  for (const TReportLine& line : report) {
    ConsoleWriteLn(line.text + line.path);
    std::fprintf(stderr, "teclora: %s%s\n", cp1252::ToUtf8(line.text).c_str(), line.path.c_str());
  }
  ConsoleWriteLn("Tecle enter.");
  DiphoneClose();
  if (OpenAnyVoice()) {
    const bool unnamed = diphone::State.DiphoneBaseName.empty();
    SpeakText(first + ". " +
              (unnamed ? W("Nenhum banco de dados de voz foi escolhido.")
                       : W("Faltam arquivos da voz ") + diphone::State.DiphoneBaseName + ".") +
              W(" Veja a tela. Tecle enter."));
    DiphoneClose();
  }
  char line[256];
  ReadInputLine(line, sizeof line);
  // Nothing could be done: the program did not do its job.
  keyboard::State.ExitCode = 1;
  CloseConsole();
  plat::Exit(1);
}

}  // namespace

namespace speech_startup {

namespace {
// Where the program started, for Reset.
const std::string StartedIn = WithoutTrailingSeparator(plat::CurrentDirectory());
}  // namespace

TState State{StartedIn};

void Reset() { State = TState{StartedIn}; }

}  // namespace speech_startup

bool WholeNumber(const std::string& text, int& value) {
  int v = 0;
  bool complete = false;
  ParseNumber(text, v, complete);
  if (complete) value = v;
  return complete;
}

int LeadingNumber(const std::string& text) {
  int v = 0;
  bool complete = false;
  return ParseNumber(text, v, complete) ? v : 0;
}

bool YesSetting(const std::string& value) {
  return !value.empty() && value[0] != 'N' && value[0] != 'n';
}

std::string ReadSetting(const std::string& section, const std::string& key) {
  const std::string file = SettingsFile();
  std::string value = RawSetting(section.empty() ? "KORAVI" : section, key, file);
  // Text put in for "@" is never scanned again, so a program directory that
  // itself holds "@\" cannot make the expansion run for ever.
  size_t scanned = 0;
  for (;;) {
    if (scanned == 0 && !value.empty() && value[0] == '@') {
      std::string dir = ProgramDirectory(file);
      value = dir + value.substr(1);
      scanned = dir.size();
      continue;
    }
    size_t at = value.find("@\\", scanned);
    if (at == std::string::npos) break;
    std::string dir = ProgramDirectory(file);
    value = value.substr(0, at) + dir + value.substr(at + 1);
    scanned = at + dir.size();
    // An empty directory inserts nothing; step past the "\" kept there.
    if (dir.empty()) scanned = at + 1;
  }
  return value;
}

int SpeechLevel(int level) {
  if (level <= 0) level = LeadingSetting("TRADUTOR", "VELOCIDADE");
  return level < 1 || level > 5 ? 3 : level;
}

void ReadSynthesizerSettings(int level) {
  const std::string n = std::to_string(level);
  const std::string s = "SINTETIZADOR";
  diphone::State.DiphoneBaseName = ReadSetting(s, "DIFONES" + n).substr(0, 8);
  // Every length is kept to what a listener could want: a mistyped value
  // must not make a word gap of hours or a pause that never ends.
  auto samples = [&](const std::string& key, int value) { return Bounded(s, key, value, 0, MaxSettingSamples); };
  auto pause = [&](const std::string& key, int deflt) {
    return Bounded(s, key, NumberSetting(s, key, deflt), 0, MaxSettingPauseMs);
  };
  diphone::State.DiphoneCut = samples("CORTEFON" + n, LeadingSetting(s, "CORTEFON" + n));
  diphone::State.DiphoneMinimum = samples("SOBRAFON" + n, NumberSetting(s, "SOBRAFON" + n, 0));
  diphone::State.WordGap = samples("INTERPAL" + n, NumberSetting(s, "INTERPAL" + n, 0));
  wave::State.PeriodCutOn = YesSetting(ReadSetting(s, "CORTAFALA" + n));
  wave::State.FastRateOn = YesSetting(ReadSetting(s, "RAPIDINHO" + n));
  speech_core::State.PeriodPause = pause("PAUSAPONTO" + n, 250);
  speech_core::State.CommaPause = pause("PAUSAVIRG" + n, 150);
  speech_core::State.ColonPause = pause("PAUSADOISPONTOS" + n, 200);
}

void SpeechStart(int level, const std::string& wordsDir) {
  level = SpeechLevel(level);
  ReadSynthesizerSettings(level);

  const int result = DiphoneOpen();
  if (result != 0) {
    if (!diphone::State.DiphoneOpenProblem.empty())
      std::fprintf(stderr, "teclora: %s\n", cp1252::ToUtf8(diphone::State.DiphoneOpenProblem).c_str());
    VoiceFailure(result, level);
  }

  speech_core::TState& speech = speech_core::State;
  speech.WordsDir = WithSeparator(wordsDir);
  speech.LettersDir = WithSeparator(DirectSetting("DIRLETRAS", "c:\\kvsys\\som\\letras\\", ValueLength));

  speech.SystemVoiceActive = false;
  if (YesSetting(ReadSetting("TRADUTOR", "SAPI"))) {
    const std::string f = "SERVFALA";
    const int type = LeadingSetting(f, "TIPOSAPI");
    const int voice = Bounded(f, "VOZ", LeadingSetting(f, "VOZ"), 0, 9999);
    int speed = LeadingSetting(f, "VELOCIDADE");
    // Any number but the version-4 service's own, even one taken as that service.
    if (type != VoiceTypeNumber(TVoiceType::Sapi4) && speed > 10) speed = 0;
    // Only what each voice can take: a pitch the engine's library refuses,
    // or a rate beyond a service's scale, would silence it.
    int pitch = LeadingSetting(f, "TOM");
    const TVoiceType kind = VoiceTypeOf(type);
    switch (kind) {
      case TVoiceType::Engine:
        speed = Bounded(f, "VELOCIDADE", speed, 0, 10);
        pitch = Bounded(f, "TOM", pitch, -10, 11);
        break;
      case TVoiceType::Sapi5: speed = Bounded(f, "VELOCIDADE", speed, -10, 10); break;
      default:
#ifdef _WIN32
        // The service's own attributes: words a minute, and a 16-bit pitch.
        speed = Bounded(f, "VELOCIDADE", speed, 0, 1000);
        pitch = Bounded(f, "TOM", pitch, 0, 65535);
#else
        // The espeak-ng voices' scale (see the service).
        speed = Bounded(f, "VELOCIDADE", speed, 0, 18);
        pitch = Bounded(f, "TOM", pitch, 0, 20);
#endif
        break;
    }
    speech.SystemVoiceSetting = type;
    speech.SystemVoiceType = kind;
    const TSystemVoice* system = speech.SystemVoice;
    speech.SystemVoiceActive = system && system->start && system->start(voice, speed, pitch, kind);
    // The built-in voice speaks instead, and says so.
    if (!speech.SystemVoiceActive && system && system->start) SystemVoiceFailed(false);
  }
}

void SpeechEnd() {
  WaitWhileSpeechBusy();
  StopSpeech();
  speech_core::TState& speech = speech_core::State;
  if (speech.SystemVoiceActive) {
    if (speech.SystemVoice && speech.SystemVoice->end) speech.SystemVoice->end();
    speech.SystemVoiceActive = false;
  }
  DiphoneClose();
}

// The settings file and speech start-up: the speed level picks one numbered
// set of synthesizer keys; the diphone voice must open or the program ends.
#include "speech/startup.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "diphone/diphone.h"
#include "speech/speech.h"
#include "speech/wave.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>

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

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool SettingsInWindowsDirectory() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string dir = plat::MapPath(plat::WindowsDirectory());
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (SameNameIgnoringCase(entry.path().filename().string(), "KORAVI.INI") &&
        entry.is_regular_file(ec))
      return true;
  return false;
}

std::string SettingsFile() {
  return SettingsInWindowsDirectory() ? std::string("KORAVI.INI")
                                      : StartupDirectory + "\\KORAVI.INI";
}

std::string RawSetting(const std::string& section, const std::string& key, const std::string& file) {
  std::string value = plat::GetProfileString(section, key, "", file);
  if (value.size() > ValueLength) value.resize(ValueLength);
  return value;
}

std::string ProgramDirectory(const std::string& file) {
  std::string dir = RawSetting("KORAVI", "PGMKORAVI", file);
  if (dir.empty() || dir[0] == '@') return StartupDirectory;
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
  for (; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    int d = std::isdigit(c) ? c - '0'
            : (base == 16 && std::isxdigit(c)) ? std::tolower(c) - 'a' + 10
                                                : -1;
    if (d < 0) break;
    long long next = v * base + d;
    if (next > static_cast<long long>(INT_MAX) + (negative ? 1 : 0)) break;
    v = next;
    ++digits;
  }
  value = static_cast<int>(negative ? -v : v);
  complete = digits > 0 && i == text.size();
  return digits > 0;
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) plat::WaitMessage();
}

}  // namespace

std::string StartupDirectory = WithoutTrailingSeparator(plat::CurrentDirectory());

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
  DiphoneBaseName = ReadSetting(s, "DIFONES" + n).substr(0, 8);
  // Every length is kept to what a listener could want: a mistyped value
  // must not make a word gap of hours or a pause that never ends.
  DiphoneCut = std::clamp(LeadingSetting(s, "CORTEFON" + n), 0, MaxSettingSamples);
  DiphoneMinimum = std::clamp(NumberSetting(s, "SOBRAFON" + n, 0), 0, MaxSettingSamples);
  WordGap = std::clamp(NumberSetting(s, "INTERPAL" + n, 0), 0, MaxSettingSamples);
  PeriodCutOn = YesSetting(ReadSetting(s, "CORTAFALA" + n));
  FastRateOn = YesSetting(ReadSetting(s, "RAPIDINHO" + n));
  PeriodPause = std::clamp(NumberSetting(s, "PAUSAPONTO" + n, 250), 0, MaxSettingPauseMs);
  CommaPause = std::clamp(NumberSetting(s, "PAUSAVIRG" + n, 150), 0, MaxSettingPauseMs);
  ColonPause = std::clamp(NumberSetting(s, "PAUSADOISPONTOS" + n, 200), 0, MaxSettingPauseMs);
}

void SpeechStart(int level, const std::string& wordsDir) {
  level = SpeechLevel(level);
  ReadSynthesizerSettings(level);

  int result = DiphoneOpen();
  if (result != 0) {
    if (!DiphoneOpenProblem.empty()) std::fprintf(stderr, "teclora: %s\n", DiphoneOpenProblem.c_str());
    ConsoleWriteLn(W("Erro de inicialização: ") + std::to_string(result));
    ConsoleWriteLn("Banco de dados de voz: " + DiphoneBaseName);
    DiphoneClose();
    char line[256];
    ReadInputLine(line, sizeof line);
    CloseConsole();
  }

  WordsDir = WithSeparator(wordsDir);
  LettersDir = WithSeparator(DirectSetting("DIRLETRAS", "c:\\kvsys\\som\\letras\\", ValueLength));

  SystemVoiceActive = false;
  if (YesSetting(ReadSetting("TRADUTOR", "SAPI"))) {
    const int voice = LeadingSetting("SERVFALA", "VOZ");
    int speed = LeadingSetting("SERVFALA", "VELOCIDADE");
    const int pitch = LeadingSetting("SERVFALA", "TOM");
    const int type = LeadingSetting("SERVFALA", "TIPOSAPI");
    if (type != 4 && speed > 10) speed = 0;
    SystemVoiceActive = SystemVoice && SystemVoice->start && SystemVoice->start(voice, speed, pitch, type);
    SystemVoiceType = type;
  }
}

void SpeechEnd() {
  WaitWhileSpeechBusy();
  StopSpeech();
  if (SystemVoiceActive) {
    if (SystemVoice && SystemVoice->end) SystemVoice->end();
    SystemVoiceActive = false;
  }
  DiphoneClose();
}

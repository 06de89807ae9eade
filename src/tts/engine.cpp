// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/engine.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "console/window.h"
#include "platform/cp1252.h"
#include "speech/startup.h"
#include "wave/wave.h"
#include "tts/charset.h"
#include "tts/letter_to_sound.h"
#include "tts/mbrola_binding.h"
#include "tts/normalise.h"
#include "tts/prosody.h"
#include "tts/text_file.h"
#include "tts/text_to_phonemes.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {

// Shared by the engine calls and the Lirafon adapter. EngineOpen decides FileMode, and from then
// on samples go either to OutputFile or, counted by PlayBytes, to PlayBuffer. A non-empty
// EngineErrorText keeps LirafonSpeak and LirafonBusy from doing anything until the next EngineOpen
// clears it.
TState State;

void Reset() { State = TState{}; }

}  // namespace engine

using engine::State;

namespace {

const char DatabaseKeyPath[] = "SOFTWARE\\TCTS\\Mbrola\\databases\\";

// Memory, not state: what the library hands back, and the samples held
// for the next wave.
short ReadBuffer[EngineReadSamples];
// The first 44 bytes are kept free for the wave header, so header and samples form one continuous
// image that can be played without copying.
TWaveBuffer PlayBuffer(44 + EnginePlayCapacity);

// Either kind of slash counts as an ending. An empty directory becomes a lone "\", the root of the
// current drive.
std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && (dir.back() == '\\' || dir.back() == '/') ? dir : dir + "\\";
}

void SetError(const std::string& text) {
  State.EngineErrorText = text.substr(0, 255);
}

void WriteHeader(std::FILE* f, uint32_t dataBytes) {
  uint8_t header[44];
  FillWaveHeader(header, dataBytes, EngineRate, 16, 1);
  std::fwrite(header, 1, sizeof header, f);
}

// The data byte count of the file's header, rewritten from its size; then
// the finished file takes its name. A file that could not be written whole
// leaves nothing behind (and no header claiming more than it holds).

void FinishOutputFile() {
  // The handle is taken out of State before the work starts, so a second call, for example from
  // EngineClose after EngineOpen, finds nothing to do.
  if (!State.OutputFile) return;
  State.FileMode = false;
  std::FILE* f = State.OutputFile;
  State.OutputFile = nullptr;
  std::fflush(f);
  const long size = std::ftell(f);
  // The size is read at the end of the file, before seeking back to the header. A file of 32044
  // bytes gets a count of 32000, one second of 16-bit mono sound at 16000 samples a second.
  if (size >= 44 && std::fseek(f, 0, SEEK_SET) == 0) WriteHeader(f, static_cast<uint32_t>(size - 44));
  std::string error;
  if (State.OutputFailed || size < 44) {
    std::fclose(f);
    if (!State.OutputTemp.empty()) std::remove(State.OutputTemp.c_str());
    return;
  }
  if (!plat::CommitFileBeside(f, State.OutputTemp, plat::MapPath(State.OutputFileName), error))
    SetError(W("Arquivo de saída não pode ser criado") + ": " + error);
}

// Plays what has been gathered and empties the buffer by resetting the count. With nothing held it
// returns at once, so callers need not check first.
void PlayHeld() {
  if (State.PlayBytes == 0) return;
  FillWaveHeader(PlayBuffer.data(), State.PlayBytes, EngineRate, 16, 1);
  PlayWaveBuffer(PlayBuffer.data(), 44 + State.PlayBytes);
  State.PlayBytes = 0;
}

// Only ever turns ok to false, so one failure among many lines is still reported at the end. The
// reset follows the error so that the next line starts from a fresh library state.
void CheckLibraryError(bool& ok) {
  if (mbrola_binding::State.Mbrola.lastError_MBR() != 0) {
    mbrola_binding::State.Mbrola.reset_MBR();
    ok = false;
  }
}

// Everything the library has ready goes to the file or the play buffer.
void TakeSamples(bool& ok) {
  for (;;) {
    // The library is asked repeatedly until it has nothing more. A negative answer is turned into
    // zero below, which also ends the loop.
    int got = mbrola_binding::State.Mbrola.read_MBR(ReadBuffer, EngineReadSamples);
    if (got < 0) {
      CheckLibraryError(ok);
      got = 0;
    }
    if (got > EngineReadSamples) got = EngineReadSamples;
    // Samples are two bytes each; from here on all counts are in bytes.
    const uint32_t n = static_cast<uint32_t>(got) * 2;
    if (n == 0) return;
    if (State.FileMode) {
      if (std::fwrite(ReadBuffer, 1, n, State.OutputFile) != n) {
        // A failed write does not stop the loop: the library is still drained, and OutputFailed
        // makes FinishOutputFile discard the file.
        ok = false;
        State.OutputFailed = true;
      }
      continue;
    }
    // Held sound is played before the new block would bring it to 16000 bytes. With blocks of
    // 12000 bytes, the first is held, and the second (24000 together) sends the first out and
    // takes its place. A full read of 32000 bytes always finds the buffer emptied and just fits
    // its capacity.
    if (State.PlayBytes + n >= EnginePlayPiece) PlayHeld();
    std::memcpy(PlayBuffer.data() + 44 + State.PlayBytes, ReadBuffer, n);
    State.PlayBytes += n;
  }
}

void PostWake() { plat::PostMessage(window::State.ConsoleWindow, plat::MsgVoiceWake, 0, 0); }

}  // namespace

bool ReadRegistryString(plat::RegistryRoot root, const std::string& path, std::string& result) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return false;
  uint32_t type = 0;
  std::string data;
  // A path ending in "\" leaves the value name empty, which asks for the key's default value. Both
  // callers in this engine use that form.
  if (!plat::RegistryQueryValue(root, path.substr(0, slash), path.substr(slash + 1), type, data))
    return false;
  if (type != plat::RegString) return false;
  // A text stored with its terminating zero (or junk after one) ends there.
  const size_t zero = data.find('\0');
  result = zero == std::string::npos ? data : data.substr(0, zero);
  return true;
}

void LoadLirafonSettings() {
  TLirafonSettings s;
  s.database = ReadSetting("LIRAFONTTS", "MBROLA_DB");
  if (s.database.empty()) s.database = "br4";
  s.base = ReadSetting("LIRAFONTTS", "BASE");
  if (s.base.empty()) s.base = "portug";
  s.dir = ReadSetting("LIRAFONTTS", "DIR");
  if (s.dir.empty()) {
    std::string value;
    // The value is the database's path, which ends in its three-letter name.
    if (ReadRegistryString(plat::RegistryRoot::LocalMachine, std::string(DatabaseKeyPath) + "BR4\\",
                           value))
      s.dir = value.size() > 3 ? value.substr(0, value.size() - 3) : std::string();
    else
      s.dir = "\\kvsys\\lirafontts\\";
  }
  s.dir = WithBackslash(s.dir);
  const std::string stem = s.dir + s.base;
  s.rules = stem + ".nrl";
  s.exceptions = stem + ".exc";
  s.abbreviations = stem + ".abr";
  s.prosody = stem + ".pro";
  s.diphones = stem + ".dfn";
  State.LirafonSettings = s;
  mbrola_binding::State.MbrolaLibraryName = ReadSetting("LIRAFONTTS", "MBROLA_LIB");
  if (mbrola_binding::State.MbrolaLibraryName.empty()) mbrola_binding::State.MbrolaLibraryName = "mbrola.dll";
}

void EngineSetOutputFile(const std::string& file) { State.OutputFileName = file; }

void EngineSetFactors(double pitch, double duration) {
  State.PitchFactor = pitch;
  State.DurationFactor = duration;
}

bool EngineFileMode() { return State.FileMode; }

int EngineOpen(const std::string& database, const std::string& rules,
               const std::string& exceptions, const std::string& diphones,
               const std::string& prosody, const std::string& abbreviations) {
  // Must come first: an old message left here would keep LirafonSpeak silent even after a
  // successful opening.
  State.EngineErrorText.clear();
  // An earlier opening that failed after its library call is still bound.
  if (MbrolaBound()) mbrola_binding::State.Mbrola.close_MBR();
  if (!BindMbrola()) {
    SetError(mbrola_binding::State.MbrolaBindProblem);
    return 0;
  }
  std::string db = database.empty() ? "br4" : database;
  const std::string nrl = rules.empty() ? "portug.nrl" : rules;
  const std::string exc = exceptions.empty() ? "portug.exc" : exceptions;
  const std::string dfn = diphones.empty() ? "portug.dfn" : diphones;
  const std::string pro = prosody.empty() ? "portug.pro" : prosody;
  const std::string abr = abbreviations.empty() ? "portug.abr" : abbreviations;

  std::string registered;
  if (ReadRegistryString(plat::RegistryRoot::LocalMachine, DatabaseKeyPath + db + "\\", registered)) {
    // A registered database is replaced by the path stored for it; without an entry, db itself is
    // used as the path.
    db = registered;
    if (db.empty()) db = "c:\\kvsys\\lirafontts\\br4";
  }
  // The library is outside our platform layer: it gets a path of this machine.
  if (mbrola_binding::State.Mbrola.init_MBR(plat::MapPath(db).c_str()) < 0) {
    // After this MbrolaBound is false, so a later EngineOpen or EngineClose does not try to close
    // a database that never opened.
    UnbindMbrola();
    SetError(W("o banco de dados de voz ") + plat::MapPath(db) + W(" não pôde ser aberto"));
    return 0;
  }
  mbrola_binding::State.Mbrola.setNoError_MBR(1);
  mbrola_binding::State.Mbrola.setVolumeRatio_MBR(EngineVolume);

  FreeLetterToSound();
  FreeDiphoneList();
  // Each stage's words, and which file and what is wrong with it.
  auto failed = [](const std::string& stage) {
    SetError(text_file::State.TextFileProblem.empty() ? stage : stage + ": " + text_file::State.TextFileProblem);
    return 0;
  };
  // Cleared before loading so that a message from an earlier attempt is not attached to a new
  // failure.
  text_file::State.TextFileProblem.clear();
  if (!LoadLetterToSound(nrl, exc)) return failed(W("Erro na base de dados de português"));
  if (!LoadAbbreviations(abr)) return failed("Erro no arquivo de abreviaturas");
  if (!LoadProsody(pro) || !LoadDiphoneList(dfn)) return failed(W("Erro no arquivo de prosódia"));

  FinishOutputFile();
  if (State.OutputFileName.empty()) {
    State.FileMode = false;
    return 1;
  }
  // Written beside the file under a new name and renamed over it when done.
  State.OutputFailed = false;
  State.OutputFile = plat::CreateFileBeside(plat::MapPath(State.OutputFileName), State.OutputTemp);
  if (!State.OutputFile) {
    SetError(W("Arquivo de saída não pode ser criado"));
    return 0;
  }
  // A header with a zero data count holds the first 44 bytes, so samples can simply be appended;
  // FinishOutputFile puts in the real count. The flush below makes a write failure show now
  // instead of during speech.
  uint8_t header[44];
  FillWaveHeader(header, 0, EngineRate, 16, 1);
  if (std::fwrite(header, 1, sizeof header, State.OutputFile) != sizeof header ||
      std::fflush(State.OutputFile) != 0) {
    SetError(W("Arquivo de saída não pode ser criado"));
    std::fclose(State.OutputFile);
    State.OutputFile = nullptr;
    if (!State.OutputTemp.empty()) std::remove(State.OutputTemp.c_str());
    return 0;
  }
  State.FileMode = true;
  return 1;
}

bool EngineSpeak(const std::string& text) {
  if (TtsTrim(text).empty()) return true;
  if (!MbrolaBound()) return false;
  const std::vector<std::string> lines = TextToPhonemeLines(text, State.PitchFactor, State.DurationFactor);

  // Both playback alterations are switched off while the engine speaks and put back at the end.
  // The code between has no early return; adding one would leave the user's settings switched off.
  const bool fast = wave::State.FastRateOn, cut = wave::State.PeriodCutOn;
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
  bool ok = true;
  mbrola_binding::State.Mbrola.reset_MBR();
  State.PlayBytes = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    // Empty lines are skipped except the last, because the flush that brings out the library's
    // remaining samples is tied to it.
    if (lines[i].empty() && !last) continue;
    // A waiting key silences whatever would still be played: stop making it.
    if (!State.FileMode && KeyAvailable()) {
      mbrola_binding::State.Mbrola.reset_MBR();
      State.PlayBytes = 0;
      break;
    }
    const std::string line = lines[i] + "\r\n";
    mbrola_binding::State.Mbrola.write_MBR(line.c_str());
    CheckLibraryError(ok);
    if (last) mbrola_binding::State.Mbrola.flush_MBR();
    TakeSamples(ok);
  }
  if (!State.FileMode && State.PlayBytes > 0) {
    // A short remainder is filled up with zeros, which are silence in 16-bit sound: 100 held bytes
    // gain 156 to reach 256.
    if (State.PlayBytes < EngineMinimumPiece) {
      std::memset(PlayBuffer.data() + 44 + State.PlayBytes, 0, EngineMinimumPiece - State.PlayBytes);
      State.PlayBytes = EngineMinimumPiece;
    }
    PlayHeld();
  }
  wave::State.FastRateOn = fast;
  wave::State.PeriodCutOn = cut;
  return ok;
}

// In file mode everything has been written by the time EngineSpeak returns, so there is nothing to
// wait for.
bool EngineBusy() { return State.FileMode ? false : WaveBusy(); }

void EngineStop() {
  if (!State.FileMode) StopWave();
}

void EngineClose() {
  FinishOutputFile();
  FreeLetterToSound();
  FreeDiphoneList();
  // The database is closed while the library is still bound, since the close call goes through
  // that binding.
  if (MbrolaBound()) {
    mbrola_binding::State.Mbrola.close_MBR();
    UnbindMbrola();
  }
}

int LirafonStart(int voice, int speed, int pitch, const std::string& outputFile) {
  // The name must be set before EngineOpen, which reads it to choose between file and sound
  // device.
  EngineSetOutputFile(outputFile);
  const TLirafonSettings& s = State.LirafonSettings;
  const int result = EngineOpen(s.database, s.rules, s.exceptions, s.diphones, s.prosody, s.abbreviations);
  // Pitch 0 gives a factor of 1.0 and pitch 11 gives 2.0. A higher speed shortens the sounds:
  // speed 0 gives 0.8, speed 3 gives 0.6.
  EngineSetFactors((pitch + 11) / 11.0, 0.8 - speed / 15.0);
  return result;
}

void LirafonSpeak(const std::string& text) {
  if (!State.EngineErrorText.empty()) return;
  if (!EngineSpeak(text)) {
    const int code = MbrolaBound() ? mbrola_binding::State.Mbrola.lastError_MBR() : 0;
    // Recording the problem also ends further speaking: later calls return at the top until the
    // engine is opened again.
    SetError(W("a biblioteca de síntese falhou ao falar") + (code ? " (erro " + std::to_string(code) + ")" : ""));
  }
  PostWake();
}

std::string LirafonProblem() { return State.EngineErrorText; }

// More than a query: a waiting key stops the speech here, and the console is woken on each call
// unless the engine has a problem.
bool LirafonBusy() {
  if (!State.EngineErrorText.empty()) return false;
  bool busy = EngineBusy();
  if (KeyAvailable()) {
    LirafonStop();
    busy = false;
  }
  PostWake();
  return busy;
}

void LirafonStop() {
  EngineStop();
  PostWake();
}

// Lets the current speech finish, unless a key cuts it short, before closing. An engine with a
// problem reports not busy, so the wait ends at once.
void LirafonEnd() {
  while (LirafonBusy()) Pause(500);
  LirafonStop();
  EngineClose();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and speaking texts. The built-in voice cuts a text into word
// groups (to the translator and the diphone voice), digit runs (recorded
// number words) and single characters (their recorded waves).
#include "speech/speech.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "console/window.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"
#include "diphone/diphone.h"
#include "speech/numbers.h"
#include "diphone/translator.h"

#include <cstdio>
#include <random>

namespace speech_core {

TState State;

// Also drops the installed system voice and the trace listener, which must be set again
// afterwards.
void Reset() { State = TState{}; }

}  // namespace speech_core

using speech_core::State;

namespace {

void SpeakBuiltIn(std::string text);

// The system voice says it has failed: the built-in voice takes over.
bool SystemVoiceBroke() {
  const TSystemVoice* voice = State.SystemVoice;
  // An empty problem text means the voice works. Once SystemVoiceFailed has cleared
  // SystemVoiceActive, this test ends every later call, so one failure is handled once.
  if (!State.SystemVoiceActive || !voice || !voice->problem || voice->problem().empty()) return false;
  SystemVoiceFailed(true);
  return true;
}

// Ends a partly written line first, so the report has a line to itself.
void WriteOwedLine() {
  if (State.ScreenLineOwed.empty()) return;
  if (CursorColumn() != 1) ConsoleWriteLn("");
  ConsoleWriteLn(State.ScreenLineOwed);
  State.ScreenLineOwed.clear();
}

// The diphone voice's samples, played once any system voice has finished.
const TSampleSink SpeechSink{PlayBufferAndWait, SpeechBusy};

}  // namespace

TWaveBuffer MakeClickBuffer() {
  // 128 is silence in unsigned 8-bit samples. The noise lies between 128 and 187 and lasts about 6
  // ms; the other 192 samples stay silent.
  TWaveBuffer b(44 + 256, 128);
  FillWaveHeader(b.data(), 256, 11025, 8, 1);
  // A fixed seed: the same keys give the same sound on every run.
  std::mt19937 random(20050);
  std::uniform_int_distribution<int> noise(0, 59);
  for (int i = 0; i < 64; ++i) b[44 + i] = static_cast<uint8_t>(128 + noise(random));
  return b;
}

namespace {

bool SystemVoiceSpeaking() {
  if (!State.SystemVoiceActive || !State.SystemVoice || !State.SystemVoice->busy) return false;
  const bool busy = State.SystemVoice->busy(0);
  // When this is true the built-in voice has already spoken the report, so the busy answer taken
  // from the failed voice no longer counts.
  if (SystemVoiceBroke()) return false;
  return busy;
}

// A waiting key ends the loop, because SpeechBusy then stops the sound and answers false.
void WaitWhileSpeechBusy() {
  while (SpeechBusy()) plat::WaitMessage();
}

// Keeps a recorded wave from sounding over the system voice. The pending flag is cleared only
// after the wait: should the voice fail meanwhile, SystemVoiceFailed needs the flag to know that
// HandedText was cut off.
void WaitForSystemVoice() {
  if (!State.SystemVoicePending) return;
  WaitWhileSpeechBusy();
  State.SystemVoicePending = false;
}

// The blank counts as a word character, so a whole phrase reaches the translator as one group.
// Codes from 128 up take in the accented letters.
bool IsWordChar(uint8_t c) {
  return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
}
bool IsLetter(uint8_t c) { return c != ' ' && IsWordChar(c); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Gives 0 past the end, so callers can look one character ahead. The cast keeps accented letters
// from becoming negative.
uint8_t At(const std::string& s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

// Expects the character and the one after it. Brackets, colons and semicolons always pause; a
// comma, hyphen or period only before a blank, so "3.5" runs on while "fim. " pauses.
void SpeakPunctuation(const std::string& text) {
  if (text.empty() || KeyAvailable()) return;
  WaitWhileSpeechBusy();
  const uint8_t c = At(text, 0);
  const bool spaceAfter = At(text, 1) == ' ';
  SpeakChar(c);
  switch (c) {
    case '(': case ')': case ':': case ';': PunctuationPause(State.ColonPause); break;
    case ',': case '-': if (spaceAfter) PunctuationPause(State.CommaPause); break;
    case '.': if (spaceAfter) PunctuationPause(State.PeriodPause); break;
    default: break;
  }
}

void SpeakNumber(const std::string& digits) {
  // Runs such as "555-1234" and those of seven characters or more are spelled out. What remains
  // has at most six digits, which std::stoul and the 32-bit value can hold.
  if (digits.find('-') != std::string::npos || digits.size() >= 7) {
    SpeakLetters(digits);
    return;
  }
  PlayNumberWords(NumberWords(static_cast<uint32_t>(std::stoul(digits))), false);
}

void SpeakWordGroup(const std::string& group) {
  // The group carries the blanks after it (at least the one SpeakText adds),
  // so "www" alone is compared, and spelled, without them.
  const size_t end = group.find_last_not_of(' ');
  const std::string word = end == std::string::npos ? std::string() : group.substr(0, end + 1);
  // Compared in upper case, so "www" and "WWW" are both spelled letter by letter.
  if (UpperCaseText(word) == "WWW") {
    SpeakLetters(word);
    return;
  }
  std::string head = group.substr(0, 999);
  TraceSpeech("group " + head);
  DiphoneSpeak(TranslateText(head), SpeechSink);
}

// The text is walked with a position, not cut from its front, so that a
// long text costs its length once.
void SpeakBuiltIn(std::string text) {
  // The added blank lets a final period or comma count as followed by a blank, and so get its
  // pause.
  text += ' ';
  // Clears a stop left by earlier speech, which would otherwise end the loop before its first
  // round.
  State.StopRequested = false;
  uint8_t runChar = ' ';
  int runCount = 0;
  size_t at = 0;
  while (!State.StopRequested && at < text.size()) {
    if (KeyAvailable()) {
      StopSpeech();
      return;
    }
    // Leading zeros are said one by one, since a number's value would lose them: "007" is "zero",
    // "zero", "sete". The zero in "10" is taken by the digit run below.
    while (at < text.size() && text[at] == '0') {
      PlayWord("_zero");
      ++at;
    }
    if (at >= text.size()) break;
    const uint8_t first = At(text, at);
    if (first >= '1' && first <= '9') {
      size_t n = 0;
      while (at + n < text.size() && (IsDigit(At(text, at + n)) || text[at + n] == '-')) ++n;
      std::string digits = text.substr(at, n);
      at += n;
      SpeakNumber(digits);
    } else if (IsWordChar(first)) {
      size_t n = 0;
      while (at + n < text.size() && IsWordChar(At(text, at + n))) ++n;
      std::string group = text.substr(at, n);
      at += n;
      SpeakWordGroup(group);
      // Hyphenated words run on.
      if (At(text, at) == '-' && IsLetter(At(text, at + 1))) ++at;
    } else {
      uint8_t c = first;
      if (c == runChar) {
        // Of a run of equal characters the first four are spoken, the
        // rest become clicks.
        if (++runCount > 3) {
          PlayClick();
          // A blank makes the switch below add nothing to the click.
          c = ' ';
        }
      } else {
        runChar = c;
        runCount = 0;
      }
      // Punctuation looks at its character and the one after it.
      const std::string rest = text.substr(at, 2);
      if (first == '-') {
        // The hyphen's role depends on what follows: "a - b" gets punctuation with its pause, "-5"
        // the word "_MENOS" before the number, and "-x" just the character.
        const uint8_t next = text.size() - at <= 2 ? ' ' : At(text, at + 1);
        if (next == ' ' || next == '-') SpeakPunctuation(rest);
        else if (IsDigit(next)) PlayWord("_MENOS");
        else SpeakChar('-');
      } else if (text.compare(at, 3, "://") == 0) {
        // Says the colon of an address without the pause SpeakPunctuation would add; the two
        // slashes follow as ordinary characters.
        SpeakLetters(":");
      } else {
        switch (c) {
          case '(': case ')': case ',': case '.': case ':': case ';': SpeakPunctuation(rest); break;
          case '\t': case ' ': break;
          default: if (!KeyAvailable()) SpeakChar(c); break;
        }
      }
      ++at;
    }
  }
}

}  // namespace

void TraceSpeech(const std::string& event) {
  if (State.SpeechTrace) State.SpeechTrace(event);
}

void SpeakText(const std::string& text) {
  if (State.SystemVoiceActive && State.SystemVoice && State.SystemVoice->speak) {
    WaitWhileSpeechBusy();
    // Tested again because the wait above can itself discover a failure and switch the system
    // voice off.
    if (State.SystemVoiceActive && !SystemVoiceBroke()) {
      if (KeyAvailable()) return;
      TraceSpeech("system " + text);
      // Stored before the hand-over, so that a failure found at once can still repeat the text.
      State.HandedText = text;
      State.SystemVoice->speak(text);
      // Must precede the check below: SystemVoiceFailed repeats HandedText only while this flag is
      // set.
      State.SystemVoicePending = true;
      // A service found gone at the hand-over: its report says this text.
      SystemVoiceBroke();
      return;
    }
    // Reached when the system voice broke before taking this text. The report has been spoken, and
    // the built-in voice goes on with the text unless a key waits.
    if (KeyAvailable()) return;
  }
  SpeakBuiltIn(text);
}

void SystemVoiceFailed(bool started) {
  const TSystemVoice* voice = State.SystemVoice;
  const std::string name = voice && voice->name ? voice->name() : std::string();
  const std::string why = voice && voice->problem ? voice->problem() : std::string();
  // Copied before the flags below are cleared, as they tell whether a text was still under way.
  const std::string lost = State.SystemVoiceActive && State.SystemVoicePending ? State.HandedText : std::string();
  if (State.SystemVoiceActive) {
    // Cleared before anything is spoken: the built-in voice polls SpeechBusy, which would
    // otherwise ask the failed voice again and come back here.
    State.SystemVoiceActive = false;
    if (voice && voice->end) voice->end();
  }
  State.SystemVoicePending = false;
  // A later failure still switches to the built-in voice, but without a report or a repeated text.
  if (State.VoiceFailureTold) return;
  State.VoiceFailureTold = true;
  // The setting that chose it is shown, not said.
  auto report = [&](const std::string& setting) {
    return W("A voz escolhida, ") + name + setting +
           (started ? W(", parou de falar") : W(", não pôde ser iniciada")) +
           (why.empty() ? std::string() : ": " + why) + W(". Fala a voz interna.");
  };
  const std::string shown = report(" (TIPOSAPI=" + std::to_string(State.SystemVoiceSetting) + ")");
  const std::string text = report("");
  std::fprintf(stderr, "teclora: %s\n", cp1252::ToUtf8(shown).c_str());
  std::fflush(stderr);
  // On a line of its own: at once at a line's start, else when the next
  // line begins, so that a field being typed is not split.
  State.ScreenLineOwed = shown;
  if (CursorColumn() == 1) WriteOwedLine();
  TraceSpeech("voice failed");
  SpeakBuiltIn(text);
  State.HandedText.clear();
  if (!lost.empty() && !KeyAvailable()) SpeakBuiltIn(lost);
}

void ForgetVoiceFailure() {
  State.VoiceFailureTold = false;
  State.ScreenLineOwed.clear();
  State.HandedText.clear();
}

// The owed line goes out before the text, while the cursor may still be at a line's start. The
// text is on the screen before speaking begins.
void SpeakWrite(const std::string& text) {
  WriteOwedLine();
  ConsoleWrite(text);
  SpeakText(text);
}

void SpeakWriteLn(const std::string& text) {
  SpeakWrite(text);
  ConsoleWriteLn("");
  // A failure met while speaking left its line owed; the line just ended makes room for it.
  WriteOwedLine();
}

void SpeakChar(uint8_t code) {
  WaitForSystemVoice();
  TraceSpeech("char " + std::to_string(code));
  // The file is named by the decimal code: 65, the letter A, plays "_65.wav".
  PlayWaveFile(diphone::State.SynthLettersDir + "_" + std::to_string(code) + ".wav");
}

void SpeakLetters(const std::string& text) {
  for (char c : text) {
    // Checked before each character, so a key cuts long spelling short.
    if (KeyAvailable()) return;
    SpeakChar(static_cast<uint8_t>(c));
  }
}

namespace {
std::string WordPath(const std::string& name) {
  // A leading "_" selects the letters directory; other names come from the words directory.
  const std::string& dir = (!name.empty() && name[0] == '_') ? State.LettersDir : State.WordsDir;
  return dir + name + ".wav";
}
}  // namespace

void PlayWord(const std::string& name) {
  if (name.empty()) return;
  WaitForSystemVoice();
  TraceSpeech("word " + name);
  PlayWaveFile(WordPath(name));
}

bool WordExists(const std::string& name) { return DataFileExists(WordPath(name)); }

void PlayBufferAndWait(const TWaveBuffer& buffer) {
  WaitForSystemVoice();
  PlayWaveBuffer(buffer);
  WaitWhileSpeechBusy();
}

void PlayBeep() {
  WaitForSystemVoice();
  // Waiting keys are dropped first, because SpeechBusy would take one as a request to stop and cut
  // the beep.
  DiscardKeys();
  TraceSpeech("beep");
  TWaveBuffer beep(44 + 512);
  FillWaveHeader(beep.data(), 512, 11025, 8, 1);
  // One period of a triangle wave. Eight samples at 11025 Hz make a tone of about 1378 Hz, and 512
  // samples last about 46 ms.
  static const uint8_t Pattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  for (int i = 0; i < 512; ++i) beep[44 + i] = Pattern[i % 8];
  // Ends the wave at the silent middle level instead of 112.
  beep[44 + 511] = 128;
  PlayWaveBuffer(beep);
  WaitWhileSpeechBusy();
}

void PlayClick() {
  WaitForSystemVoice();
  TraceSpeech("click");
  // The period cut is switched off for the click alone and restored after the wait, so other waves
  // keep the user's setting.
  const bool cut = wave::State.PeriodCutOn;
  wave::State.PeriodCutOn = false;
  PlayWaveBuffer(State.ClickBuffer);
  WaitWhileSpeechBusy();
  wave::State.PeriodCutOn = cut;
}

// More than a query: a waiting key stops all speech, and polling the system voice can uncover its
// failure and make the built-in voice speak.
bool SpeechBusy() {
  if (KeyAvailable()) {
    StopSpeech();
    return false;
  }
  if (!State.SystemVoiceActive) return WaveBusy();
  bool wave = WaveBusy();
  return wave || SystemVoiceSpeaking();
}

void StopSpeech() {
  StopWave();
  // Ends the SpeakBuiltIn loop, which would otherwise go on to its next group.
  State.StopRequested = true;
  if (State.SystemVoiceActive && State.SystemVoice && State.SystemVoice->stop &&
      (SystemVoiceSpeaking() || State.SystemVoiceType == TVoiceType::Engine))
    State.SystemVoice->stop();
  // Wakes a loop blocked in plat::WaitMessage, so that it tests SpeechBusy again.
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgSpeechWake, 0, 0);
}

uint8_t ReadKeyAndSpeak() {
  // The key is taken from the queue first; left there, it would silence its own echo.
  uint8_t code = ReadKeyCode();
  StopSpeech();
  SpeakChar(code);
  return code;
}

void DiscardKeys() {
  while (KeyAvailable()) ReadKeyCode();
}

std::string UpperCaseText(const std::string& text) { return plat::UpperShift(text); }

void PunctuationPause(int ms) {
  // Whole steps only: 120 ms gives two steps, 100 ms, and less than 50 gives none.
  int n = ms / 50;
  if (n <= 0) return;
  int slept = 0;
  for (int i = 0; i < n; ++i) {
    // A waiting key skips the remaining sleeps, and the trace reports only the time really slept.
    if (KeyAvailable()) continue;
    Pause(50);
    slept += 50;
  }
  if (slept > 0) TraceSpeech("pause " + std::to_string(slept));
}

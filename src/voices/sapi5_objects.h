// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-5 speech service as the adapter sees it: the voice object and
// its voice tokens, with the members the adapter calls. The real provider
// is the desktop's speech service (speech-dispatcher); the double runs on the
// virtual clock for tests.
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sapi5 {

using HResult = int32_t;
constexpr HResult Ok = 0;
constexpr HResult Fail = static_cast<HResult>(0x80004005);
inline bool Failed(HResult r) { return r < 0; }

constexpr long SVEAllEvents = 33790;
enum : long { SVSFlagsAsync = 1, SVSFPurgeBeforeSpeak = 2, SVSFIsNotXML = 16 };

struct ISpeechObjectToken {
  virtual HResult GetAttribute(const std::string& name, std::string& value) = 0;
  virtual void Release() = 0;

 protected:
  ~ISpeechObjectToken() = default;
};

struct ISpeechObjectTokens {
  virtual HResult Count(long& count) = 0;
  virtual HResult Item(long index, ISpeechObjectToken*& token) = 0;
  virtual void Release() = 0;

 protected:
  ~ISpeechObjectTokens() = default;
};

struct ISpeechVoice {
  virtual HResult SetEventInterests(long interests) = 0;
  virtual HResult GetVoices(const std::string& required, const std::string& optional, ISpeechObjectTokens*& tokens) = 0;
  virtual HResult SetVoice(ISpeechObjectToken* token) = 0;
  virtual HResult SetRate(long rate) = 0;
  // Signalled while the voice has nothing left to speak.
  virtual HResult SpeakCompleteEvent(plat::EventHandle& event) = 0;
  // Windows-1252 text.
  virtual HResult Speak(const std::string& text, long flags, unsigned long& stream) = 0;
  virtual void Release() = 0;
  // Fails, saying why (Windows-1252), once the service behind the voice has
  // gone or stopped answering; a voice that cannot tell never fails.
  virtual HResult Health(std::string& why) {
    why.clear();
    return Ok;
  }

 protected:
  ~ISpeechVoice() = default;
};

struct Provider {
  const char* name = "";
  HResult (*createVoice)(ISpeechVoice*& voice) = nullptr;
};
void UseProvider(const Provider* provider);
// Creates the voice object through the current provider (the real one
// unless replaced).
HResult CreateVoice(ISpeechVoice*& voice);
const Provider* SpeechDispatcherProvider();
// Why the provider could not create a voice (Windows-1252), empty when it
// could or has nothing to say.
std::string ServiceProblem();

// The double: voices of the test's choosing, each text a tone of 60 ms per
// character through wave playback, and a log of every call.
namespace fake {
void Install(const std::vector<std::string>& voices, bool reachable = true);
// The n-th text spoken finds the service gone (1-based; 0 never).
void DiesAt(int text);
std::vector<std::string>& Log();
}  // namespace fake

}  // namespace sapi5

// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/sapi4.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "voices/sapi4_objects.h"
#include "voices/voice_player.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace sapi4_adapter {

// Speaks through a version-4 voice service, keeping its objects and progress in one shared State.
// Sapi4Start obtains the audio destination, picks a mode from the enumerator, and gets from it the
// central object that takes the texts. Sapi4Speak hands over each text with a sink, and the sinks'
// notifications update the count and flag that Sapi4Busy reads. A failed start and Sapi4End both
// give the objects back through ReleaseAll.
TState State;

void Reset() { State = TState{}; }

}  // namespace sapi4_adapter

using sapi4_adapter::State;

namespace {

using namespace sapi4;

// The standard interface base both sinks share: one interface, counted
// references.
template <typename Interface, const Guid& Iid>
class SinkBase : public Counted<Interface> {
 public:
  // The caller receives its own reference and must release it; for another interface the out
  // pointer is nulled.
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == Iid) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return Ok;
    }
    *out = nullptr;
    return NoInterface;
  }
};

class TTSNotifySink : public SinkBase<ITTSNotifySinkA, IID_ITTSNotifySinkA> {
 public:
  HResult AttribChanged(uint32_t) override { return Ok; }
  HResult AudioStart(uint64_t) override {
    State.SapiAudioPlaying = true;
    return Ok;
  }
  HResult AudioStop(uint64_t) override {
    State.SapiAudioPlaying = false;
    return Ok;
  }
  HResult Visual(uint64_t, char, char, uint32_t, const void*) override { return Ok; }
};

class TTSBufNotifySink : public SinkBase<ITTSBufNotifySink, IID_ITTSBufNotifySink> {
 public:
  HResult TextDataDone(uint64_t, uint32_t) override {
    // Sapi4Stop may already have zeroed the count when a text's notice arrives, so it never drops
    // below zero.
    if (State.SapiPendingTexts > 0) --State.SapiPendingTexts;
    return Ok;
  }
  HResult TextDataStarted(uint64_t) override {
    // A text counts as pending from this notice on, not from the call in Sapi4Speak.
    ++State.SapiPendingTexts;
    return Ok;
  }
  HResult BookMark(uint64_t, uint32_t) override { return Ok; }
  HResult WordPosition(uint64_t, uint32_t) override { return Ok; }
};


// The service's own words when it has any, else ours.
void StartFailed(const std::string& ours) {
  State.Problem = ServiceProblem().empty() ? ours : ServiceProblem();
}

template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The directory the service may change is put back before every return.
struct KeepDirectory {
  // Stays empty when the current folder cannot be read, and the destructor then changes nothing.
  std::filesystem::path dir;
  KeepDirectory() {
    std::error_code ec;
    dir = std::filesystem::current_path(ec);
  }
  ~KeepDirectory() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::current_path(dir, ec);
  }
};

// Also serves a start that broke off halfway: whatever was not yet obtained is null or zero and is
// skipped.
void ReleaseAll() {
  ReleaseAndClear(State.AudioDest);
  if (State.VoiceEnum) {
    State.VoiceEnum->Release();  // the extra reference
    State.VoiceEnum->Release();
    State.VoiceEnum = nullptr;
  }
  State.SelectedMode = TTSMODEINFOA{};
  ReleaseAndClear(State.BufSink);
  // Unregistering needs both the central and the key, so it comes before the central is released.
  if (State.Central && State.NotifyKey) State.Central->UnRegister(State.NotifyKey);
  State.NotifyKey = 0;
  ReleaseAndClear(State.Sink);
  ReleaseAndClear(State.Central);
}

}  // namespace

bool Sapi4Start(int voice, int speed, int pitch) {
  KeepDirectory keep;
  State.Problem.clear();
  SetServiceProblem("");
  // Voices are numbered from 1, and 0 means the first.
  if (voice == 0) voice = 1;
  void* p = nullptr;
  if (Failed(CoCreateInstance(CLSID_MMAudioDest, ClsctxInprocServer | ClsctxInprocHandler | ClsctxLocalServer,
                              IID_IAudioMultiMediaDevice, &p))) {
    StartFailed(W("o serviço de voz não está instalado"));
    return false;
  }
  State.AudioDest = static_cast<IAudioMultiMediaDevice*>(p);
  p = nullptr;
  bool ok = !Failed(CoCreateInstance(CLSID_TTSEnumerator, ClsctxInprocServer | ClsctxLocalServer, IID_ITTSEnumA, &p));
  if (!ok) StartFailed(W("o serviço não tem nenhuma voz instalada"));
  if (ok) {
    State.VoiceEnum = static_cast<ITTSEnumA*>(p);
    // This second reference is why ReleaseAll releases the enumerator twice.
    State.VoiceEnum->AddRef();
    State.VoiceEnum->Reset();
    // The last mode found stays in the record when the list runs out.
    for (int i = 0; i < voice && ok; ++i) {
      // Voice 3 takes three calls of Next, each writing to the same record, so the third mode is
      // the one selected.
      uint32_t fetched = 0;
      if (Failed(State.VoiceEnum->Next(1, &State.SelectedMode, &fetched))) ok = false;
      // Only on the first pass does a zero count mean an empty list; later it means the list is
      // shorter than the number asked for.
      if (ok && i == 0 && fetched == 0) StartFailed(W("o serviço não tem nenhuma voz instalada"));
    }
  }
  if (ok)
    ok = !Failed(State.VoiceEnum->Select(State.SelectedMode.modeId, &State.Central, State.AudioDest)) &&
         State.Central;
  if (ok) {
    State.BufSink = new TTSBufNotifySink;
    State.Sink = new TTSNotifySink;
    ok = !Failed(State.Central->Register(State.Sink, IID_ITTSNotifySinkA, &State.NotifyKey));
  }
  if (ok) {
    void* a = nullptr;
    ok = !Failed(State.Central->QueryInterface(IID_ITTSAttributesA, &a)) && a;
    if (ok) {
      auto* attributes = static_cast<ITTSAttributesA*>(a);
      // Zero leaves the voice's own speed or pitch untouched.
      if (speed != 0) attributes->SpeedSet(static_cast<uint32_t>(speed));
      if (pitch != 0) attributes->PitchSet(static_cast<uint16_t>(pitch));
      attributes->Release();
    }
  }
  if (!ok) {
    // A reason noted by an earlier step is more exact and is kept.
    if (State.Problem.empty()) StartFailed(W("a voz ") + std::to_string(voice) + W(" não pôde ser escolhida"));
    ReleaseAll();
    return false;
  }
  return true;
}

void Sapi4Speak(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return;
  std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // A lone digit gets a full stop: " 7 " is trimmed to "7" and sent as "7.".
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') t += '.';
  // A key already waiting drops the text, so typing is not held up by speech.
  if (!State.Central || KeyAvailable()) return;
  // A longer text is cut to what the buffer holds.
  State.TextBuffer.assign(64000, 0);
  // One byte is kept for the closing zero, so at most 63999 characters fit; "7." is sent with a
  // size of 3, the zero included.
  const size_t n = std::min(t.size(), State.TextBuffer.size() - 1);
  std::memcpy(State.TextBuffer.data(), t.data(), n);
  SData data{State.TextBuffer.data(), static_cast<uint32_t>(n + 1)};
  if (Failed(State.Central->TextData(CharsetText, 0, data, State.BufSink, IID_ITTSBufNotifySink))) Sapi4Stop();
}

bool Sapi4Busy(int mode) {
  // After a failure no more notices may come, so the voice reports idle and callers that wait for
  // it can go on.
  if (!Sapi4Problem().empty()) return false;
  if (mode == 1) return State.SapiPendingTexts > 0;
  return State.SapiPendingTexts > 0 || State.SapiAudioPlaying;
}

void Sapi4Stop() {
  if (State.SapiAudioPlaying && State.Central) {
    Pause(50);
    State.Central->AudioReset();
    Pause(150);
  }
  // Cleared here without waiting for the service's notices, so Sapi4Busy reports idle at once.
  State.SapiAudioPlaying = false;
  State.SapiPendingTexts = 0;
}

void Sapi4End() {
  // What the service still has sounding ends with it, and with it the
  // references its texts hold on the central.
  PlayerReset();
  ReleaseAll();
  State.SapiAudioPlaying = false;
  State.SapiPendingTexts = 0;
}

std::string Sapi4Problem() { return State.Problem.empty() ? ServiceProblem() : State.Problem; }

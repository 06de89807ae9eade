// SPDX-License-Identifier: GPL-3.0-or-later
// The version-5 voice object on Windows: the system's own speech service
// through COM (ISpVoice and its voice tokens, as mingw-w64's sapi.h declares
// them). The voice plays the sound itself; its completion handle is watched
// on a thread of ours that sets the program's event.
#include <windows.h>
#include <initguid.h>
#include <sapi.h>

#include "platform/win32_api.h"

#include "voices/sapi5_objects.h"

#include <atomic>
#include <memory>
#include <thread>

namespace sapi5 {

namespace {

// The first call only measures. The length is passed explicitly, so the result holds no terminator
// of its own and an empty string gives an empty result.
std::wstring Wide(const std::string& cp1252) {
  int n = MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), w.data(), n);
  return w;
}

// Null gives an empty string. The length -1 makes the count include the terminator: "abc" measures
// 4, and pop_back leaves 3 characters. A count of 1 is an empty text, 0 a failed conversion.
std::string Narrow(const wchar_t* w) {
  if (!w) return std::string();
  int n = WideCharToMultiByte(1252, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(1252, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();
  return s;
}

// Takes over the caller's reference without adding one. Release gives it back and deletes the
// wrapper, so the pointer is dead afterwards.
class ComToken final : public ISpeechObjectToken {
 public:
  explicit ComToken(ISpObjectToken* t) : token_(t) {}
  HResult GetAttribute(const std::string& name, std::string& value) override {
    ISpDataKey* key = nullptr;
    if (FAILED(token_->OpenKey(L"Attributes", &key)) || !key) return Fail;
    wchar_t* s = nullptr;
    HRESULT r = key->GetStringValue(Wide(name).c_str(), &s);
    // Released before the result is tested, so the failure path does not leak the key.
    key->Release();
    if (FAILED(r)) return r;
    value = Narrow(s);
    // GetStringValue allocates the string with COM's allocator, and the caller has to free it.
    CoTaskMemFree(s);
    return Ok;
  }
  void Release() override {
    token_->Release();
    delete this;
  }
  ISpObjectToken* Com() const { return token_; }

 private:
  ISpObjectToken* token_;
};

class ComTokens final : public ISpeechObjectTokens {
 public:
  explicit ComTokens(IEnumSpObjectTokens* e) : enum_(e) {}
  HResult Count(long& count) override {
    ULONG n = 0;
    HRESULT r = enum_->GetCount(&n);
    count = static_cast<long>(n);
    return r;
  }
  // Each success makes a new wrapper that the caller must Release. A call that succeeds but yields
  // no token is reported as Fail.
  HResult Item(long index, ISpeechObjectToken*& token) override {
    token = nullptr;
    ISpObjectToken* t = nullptr;
    HRESULT r = enum_->Item(static_cast<ULONG>(index), &t);
    if (FAILED(r) || !t) return FAILED(r) ? r : Fail;
    token = new ComToken(t);
    return Ok;
  }
  void Release() override {
    enum_->Release();
    delete this;
  }

 private:
  IEnumSpObjectTokens* enum_;
};

class ComVoice final : public ISpeechVoice {
 public:
  explicit ComVoice(ISpVoice* v) : voice_(v) {}
  // The requested mask is ignored: the start and end of a stream are always asked for. The same
  // mask goes in twice because queued events must be among those of interest.
  HResult SetEventInterests(long) override {
    const ULONGLONG end = SPFEI(SPEI_END_INPUT_STREAM) | SPFEI(SPEI_START_INPUT_STREAM);
    return voice_->SetInterest(end, end);
  }
  // Both filter strings are ignored, so the list holds every voice in the system's voice category.
  HResult GetVoices(const std::string&, const std::string&, ISpeechObjectTokens*& tokens) override {
    tokens = nullptr;
    ISpObjectTokenCategory* cat = nullptr;
    HRESULT r = CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL,
                                 IID_ISpObjectTokenCategory, reinterpret_cast<void**>(&cat));
    if (FAILED(r) || !cat) return FAILED(r) ? r : Fail;
    IEnumSpObjectTokens* e = nullptr;
    r = cat->SetId(SPCAT_VOICES, FALSE);
    if (SUCCEEDED(r)) r = cat->EnumTokens(nullptr, nullptr, &e);
    cat->Release();
    if (FAILED(r) || !e) return FAILED(r) ? r : Fail;
    tokens = new ComTokens(e);
    return Ok;
  }
  HResult SetVoice(ISpeechObjectToken* token) override {
    if (!token) return Fail;
    // The cast is unchecked: the token must be a ComToken, as ComTokens::Item makes them.
    return voice_->SetVoice(static_cast<ComToken*>(token)->Com());
  }
  HResult SetRate(long rate) override { return voice_->SetRate(rate); }
  HResult SpeakCompleteEvent(plat::EventHandle& event) override {
    // The event and its thread are made once; later calls return the same event.
    if (!done_) {
      HANDLE h = voice_->SpeakCompleteEvent();
      if (!h) return Fail;
      done_ = plat::CreateEvent(true, true);
      watching_ = std::make_shared<std::atomic<bool>>(true);
      // The thread gets copies and never touches this object, which may be deleted while the
      // thread still runs.
      auto on = watching_;
      plat::EventHandle e = done_;
      std::thread([h, e, on] {
        while (*on) {
          // A wait that times out after 10 ms clears the event, so it follows the voice's handle
          // in both directions.
          if (WaitForSingleObject(h, 10) == WAIT_OBJECT_0) plat::SetEvent(e);
          else plat::ResetEvent(e);
        }
      }).detach();
    }
    event = done_;
    return Ok;
  }
  HResult Speak(const std::string& text, long flags, unsigned long& stream) override {
    ULONG n = 0;
    if (done_) plat::ResetEvent(done_);
    HRESULT r = voice_->Speak(Wide(text).c_str(), static_cast<DWORD>(flags), &n);
    stream = n;
    return r;
  }
  void Release() override {
    // The thread is told to stop but not joined; it ends when it next tests the flag. The pointer
    // is null if SpeakCompleteEvent was never called.
    if (watching_) *watching_ = false;
    voice_->Release();
    delete this;
  }

 private:
  ISpVoice* voice_;
  plat::EventHandle done_ = 0;
  std::shared_ptr<std::atomic<bool>> watching_;
};

HResult ComCreate(ISpeechVoice*& voice) {
  voice = nullptr;
  HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE means this thread already runs COM in another threading mode, which still
  // lets the voice be created.
  if (FAILED(r) && r != RPC_E_CHANGED_MODE) return r;
  ISpVoice* v = nullptr;
  r = CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, reinterpret_cast<void**>(&v));
  if (FAILED(r) || !v) return FAILED(r) ? r : Fail;
  voice = new ComVoice(v);
  return Ok;
}

const Provider kCom{"sapi5", ComCreate};

}  // namespace

// On Windows the real service is the system's own.
const Provider* SpeechDispatcherProvider() { return &kCom; }

}  // namespace sapi5

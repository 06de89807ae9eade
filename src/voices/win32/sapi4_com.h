// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-4 speech service's COM interfaces, in their narrow-text (A)
// forms, as this program and its test server use them. mingw-w64 ships no
// declarations of them, so they are written here.
//
// An engine is called through its tables: every interface lists all of its
// methods, used or not, in the order the service defines them. A slot out
// of place, missing or added calls another method than the one named, so
// the order below must not change.
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

namespace sapi4::com {

using QWORD = unsigned long long;

constexpr int NameLength = 262;    // text fields of the mode record
constexpr int DialectLength = 64;

enum VOICECHARSET : int { CHARSET_TEXT = 0, CHARSET_IPAPHONETIC = 1, CHARSET_ENGINEPHONETIC = 2 };

// A block of data handed to the engine (passed by value).
struct SDATA {
  void* pData;
  DWORD dwSize;
};

struct LANGUAGEA {
  LANGID LanguageID;
  char szDialect[DialectLength];
};

// What the enumerator tells of one voice (mode). The fields this program
// reads (the mode's identifier, name and dialect) come before the first
// field whose place could depend on packing.
struct TTSMODEINFOA {
  GUID gEngineID;
  char szMfgName[NameLength];
  char szProductName[NameLength];
  GUID gModeID;
  char szModeName[NameLength];
  LANGUAGEA language;
  char szSpeaker[NameLength];
  char szStyle[NameLength];
  WORD wGender;
  WORD wAge;
  DWORD dwFeatures;
  DWORD dwInterfaces;
  DWORD dwEngineFeatures;
};

static_assert(offsetof(TTSMODEINFOA, gModeID) == 540 && offsetof(TTSMODEINFOA, szModeName) == 556 &&
                  offsetof(TTSMODEINFOA, language) == 818,
              "the mode record as engines fill it");

// The mouth shape of a visual notification; never read here.
struct TTSMOUTH;

inline constexpr GUID CLSID_MMAudioDest = {0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr GUID IID_IAudioMultiMediaDevice = {0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr GUID CLSID_TTSEnumerator = {0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr GUID IID_ITTSEnumA = {0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr GUID IID_ITTSNotifySinkA = {0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr GUID IID_ITTSBufNotifySink = {0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr GUID IID_ITTSAttributesA = {0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};

// Implemented by the program, called by the engine.
struct ITTSNotifySinkA : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AttribChanged(DWORD attribute) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStart(QWORD timeStamp) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioStop(QWORD timeStamp) = 0;
  virtual HRESULT STDMETHODCALLTYPE Visual(QWORD timeStamp, char ipaPhoneme, char enginePhoneme, DWORD hints,
                                           TTSMOUTH* mouth) = 0;
};

struct ITTSBufNotifySink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE TextDataDone(QWORD timeStamp, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextDataStarted(QWORD timeStamp) = 0;
  virtual HRESULT STDMETHODCALLTYPE BookMark(QWORD timeStamp, DWORD mark) = 0;
  virtual HRESULT STDMETHODCALLTYPE WordPosition(QWORD timeStamp, DWORD byteOffset) = 0;
};

// Implemented by the engine.
struct ITTSAttributesA : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE PitchGet(WORD* pitch) = 0;
  virtual HRESULT STDMETHODCALLTYPE PitchSet(WORD pitch) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeGet(DWORD* realTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE RealTimeSet(DWORD realTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedGet(DWORD* speed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SpeedSet(DWORD speed) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeGet(DWORD* volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE VolumeSet(DWORD volume) = 0;
};

struct ITTSCentralA : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Inject(const char* tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE ModeGet(TTSMODEINFOA* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Phoneme(VOICECHARSET charset, DWORD flags, SDATA text, SDATA* phonemes) = 0;
  virtual HRESULT STDMETHODCALLTYPE PosnGet(QWORD* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* notifySink,
                                             IID notifyIid) = 0;
  virtual HRESULT STDMETHODCALLTYPE ToFileTime(QWORD* timeStamp, FILETIME* fileTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioPause() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioResume() = 0;
  virtual HRESULT STDMETHODCALLTYPE AudioReset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Register(void* notifySink, IID notifyIid, DWORD* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnRegister(DWORD key) = 0;
};

struct ITTSEnumA : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, TTSMODEINFOA* modes, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(ITTSEnumA** copy) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select(GUID modeId, ITTSCentralA** central, IUnknown* audio) = 0;
};

}  // namespace sapi4::com

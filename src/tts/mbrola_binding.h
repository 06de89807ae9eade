// SPDX-License-Identifier: GPL-3.0-or-later
// The diphone synthesis library, loaded while the program runs: the engine
// hands it phoneme lines and takes back 16-bit samples at 16000 Hz.
#pragma once

#include "platform/platform.h"

#include <string>

// Every function the library must export. The last seven are resolved so
// that an incomplete library is refused, but never called.
using TInitMbr = int (*)(const char* databasePath);
using TWriteMbr = int (*)(const char* line);
using TFlushMbr = int (*)();
using TReadMbr = int (*)(short* buffer, int wanted);
using TResetMbr = void (*)();
using TCloseMbr = void (*)();
using TLastErrorMbr = int (*)();
using TLastErrorStrMbr = int (*)(char* buffer, int length);
using TSetNoErrorMbr = void (*)(int);
using TGetNoErrorMbr = int (*)();
using TSetFreqMbr = void (*)(int);
using TGetFreqMbr = int (*)();
using TSetVolumeRatioMbr = void (*)(float);
using TGetVolumeRatioMbr = float (*)();
using TGetVersionMbr = void (*)(char* buffer, int length);
using TGetDatabaseInfoMbr = int (*)(char* buffer, int length, int index);
using TUnusedProc = void (*)();

struct TMbrolaFunctions {
  TInitMbr init_MBR = nullptr;
  TUnusedProc init_rename_MBR = nullptr;
  TWriteMbr write_MBR = nullptr;
  TFlushMbr flush_MBR = nullptr;
  TReadMbr read_MBR = nullptr;
  TUnusedProc readtype_MBR = nullptr;
  TCloseMbr close_MBR = nullptr;
  TResetMbr reset_MBR = nullptr;
  TLastErrorMbr lastError_MBR = nullptr;
  TLastErrorStrMbr lastErrorStr_MBR = nullptr;
  TSetNoErrorMbr setNoError_MBR = nullptr;
  TGetNoErrorMbr getNoError_MBR = nullptr;
  TSetFreqMbr setFreq_MBR = nullptr;
  TGetFreqMbr getFreq_MBR = nullptr;
  TSetVolumeRatioMbr setVolumeRatio_MBR = nullptr;
  TGetVolumeRatioMbr getVolumeRatio_MBR = nullptr;
  TGetVersionMbr getVersion_MBR = nullptr;
  TGetDatabaseInfoMbr getDatabaseInfo_MBR = nullptr;
  TUnusedProc setParser_MBR = nullptr;
  TUnusedProc init_Phone = nullptr;
  TUnusedProc reset_Phone = nullptr;
  TUnusedProc close_Phone = nullptr;
  TUnusedProc appendf0_Phone = nullptr;
};

// The file that name stands for on this machine: $TECLORA_MBROLA_LIB when
// set; for "mbrola.dll", our libkvmbrola.so beside the program, else in
// the private folder it is installed in (../lib/<multiarch>/teclora from
// the program), else the loader's search for it; any
// other name is a path (Windows form allowed).
std::string MbrolaLibraryFile(const std::string& name);

// Loads the library and resolves every name, all or nothing: when it is
// missing or lacks one name it is released and false returned. True at
// once when it is already bound.
bool BindMbrola();
void UnbindMbrola();
bool MbrolaBound();

namespace mbrola_binding {

struct TState {
  // The bound functions; all null while the library is not bound.
  TMbrolaFunctions Mbrola;
  // The library's name as the settings give it ("mbrola.dll" by default).
  std::string MbrolaLibraryName = "mbrola.dll";
  // Why the last BindMbrola failed, naming the library's file (Windows-1252).
  std::string MbrolaBindProblem;
  plat::LibraryHandle Library = nullptr;
  const char* FirstMissing = nullptr;  // the first name a library lacked
};
extern TState State;
// Releases a bound library and forgets the settings.
void Reset();

}  // namespace mbrola_binding

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/mbrola_binding.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace mbrola_binding {

// Loads the diphone synthesis library at run time and fills one table of function pointers from
// its exports. BindMbrola picks a file through MbrolaLibraryFile, resolves the names into a local
// table and copies that into the shared State only when none is missing. State.Library doubles as
// the bound flag, so UnbindMbrola does nothing when it is null. A failed bind leaves its reason in
// State.MbrolaBindProblem.
TState State;

// Unbinding comes first: overwriting State would lose the handle and leave the library loaded.
void Reset() {
  UnbindMbrola();
  State = TState{};
}

}  // namespace mbrola_binding

using mbrola_binding::State;

namespace {

// FirstMissing is set only while complete is still true, so it keeps the first absent name even
// though resolving goes on. It stores the bare pointer, so name must outlive the call, as the
// literals in ResolveAll do.
template <class F>
void Resolve(plat::LibraryHandle lib, const char* name, F& slot, bool& complete) {
  void* address = plat::GetProcAddress(lib, name);
  if (!address && complete) State.FirstMissing = name;
  if (!address) complete = false;
  slot = reinterpret_cast<F>(address);
}

bool ResolveAll(plat::LibraryHandle lib, TMbrolaFunctions& f) {
  bool complete = true;
  Resolve(lib, "init_MBR", f.init_MBR, complete);
  Resolve(lib, "init_rename_MBR", f.init_rename_MBR, complete);
  Resolve(lib, "write_MBR", f.write_MBR, complete);
  Resolve(lib, "flush_MBR", f.flush_MBR, complete);
  Resolve(lib, "read_MBR", f.read_MBR, complete);
  Resolve(lib, "readtype_MBR", f.readtype_MBR, complete);
  Resolve(lib, "close_MBR", f.close_MBR, complete);
  Resolve(lib, "reset_MBR", f.reset_MBR, complete);
  Resolve(lib, "lastError_MBR", f.lastError_MBR, complete);
  Resolve(lib, "lastErrorStr_MBR", f.lastErrorStr_MBR, complete);
  Resolve(lib, "setNoError_MBR", f.setNoError_MBR, complete);
  Resolve(lib, "getNoError_MBR", f.getNoError_MBR, complete);
  Resolve(lib, "setFreq_MBR", f.setFreq_MBR, complete);
  Resolve(lib, "getFreq_MBR", f.getFreq_MBR, complete);
  Resolve(lib, "setVolumeRatio_MBR", f.setVolumeRatio_MBR, complete);
  Resolve(lib, "getVolumeRatio_MBR", f.getVolumeRatio_MBR, complete);
  Resolve(lib, "getVersion_MBR", f.getVersion_MBR, complete);
  Resolve(lib, "getDatabaseInfo_MBR", f.getDatabaseInfo_MBR, complete);
  Resolve(lib, "setParser_MBR", f.setParser_MBR, complete);
  Resolve(lib, "init_Phone", f.init_Phone, complete);
  Resolve(lib, "reset_Phone", f.reset_Phone, complete);
  Resolve(lib, "close_Phone", f.close_Phone, complete);
  Resolve(lib, "appendf0_Phone", f.appendf0_Phone, complete);
  return complete;
}

using plat::Lower;

}  // namespace

#ifndef TECLORA_PRIVATE_LIB_DIR
// Taken from the folder of the program. It must be a string literal, because MbrolaLibraryFile
// joins it to its neighbours at compile time.
#define TECLORA_PRIVATE_LIB_DIR "../lib/teclora"
#endif

std::string MbrolaLibraryFile(const std::string& name) {
  const char* env = std::getenv("TECLORA_MBROLA_LIB");
  if (env && *env) return env;
  if (Lower(name) == "mbrola.dll") {
    const std::string exe = plat::ModuleFileName();
#ifdef _WIN32
    const char* ours = "mbrola.dll";
#else
    const char* ours = "libkvmbrola.so";
#endif
    const size_t slash = exe.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // With an error code, exists reports a failed check as false instead of throwing, and the
    // search moves on.
    std::error_code ec;
    const std::string beside = dir + "/" + ours;
    if (std::filesystem::exists(beside, ec)) return beside;
#ifndef _WIN32
    // Installed, the program is <prefix>/bin/teclora and the library is
    // private to it, out of the loader's path.
    const std::string installed = dir + "/" TECLORA_PRIVATE_LIB_DIR "/" + ours;
    if (std::filesystem::exists(installed, ec)) return installed;
#endif
    return ours;
  }
  return name;
}

bool BindMbrola() {
  if (State.Library) return true;
  const std::string file = MbrolaLibraryFile(State.MbrolaLibraryName);
  plat::LibraryHandle lib = plat::LoadLibrary(file);
  if (!lib) {
    State.MbrolaBindProblem =
        W("a biblioteca de síntese ") + file + W(" não foi encontrada ou não pôde ser carregada");
    return false;
  }
  // Resolving into a local table keeps State.Mbrola null when the library turns out to be
  // incomplete.
  TMbrolaFunctions found;
  if (!ResolveAll(lib, found)) {
    plat::FreeLibrary(lib);
    const char* missing = State.FirstMissing ? State.FirstMissing : "";
    State.MbrolaBindProblem = W("a biblioteca ") + file + W(" não tem a função ") + missing;
    return false;
  }
  State.MbrolaBindProblem.clear();
  State.Library = lib;
  State.Mbrola = found;
  return true;
}

void UnbindMbrola() {
  if (!State.Library) return;
  plat::FreeLibrary(State.Library);
  State.Library = nullptr;
  // The pointers lead into the released library, so they are cleared along with the handle.
  State.Mbrola = TMbrolaFunctions{};
}

bool MbrolaBound() { return State.Library != nullptr; }


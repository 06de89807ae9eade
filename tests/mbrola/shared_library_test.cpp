// SPDX-License-Identifier: GPL-3.0-or-later
// The shared library the engine loads at run time: it exports the C names
// and nothing of its insides, and works on the generated voice by itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the built library with dlopen, looks up each name of the table, then speaks six phoneme
// lines through the pointers found and counts the samples. The calls go in the order the engine
// needs: init, write, flush, read until nothing more comes, close. The handle is closed last,
// because the pointers lead into the loaded library.
const char* const Names[] = {
    "init_MBR",        "init_rename_MBR",    "write_MBR",          "flush_MBR",          "read_MBR",
    "readtype_MBR",    "close_MBR",          "reset_MBR",          "lastError_MBR",      "lastErrorStr_MBR",
    "setNoError_MBR",  "getNoError_MBR",     "setFreq_MBR",        "getFreq_MBR",        "setVolumeRatio_MBR",
    "getVolumeRatio_MBR", "getVersion_MBR",  "getDatabaseInfo_MBR", "setParser_MBR",     "init_Phone",
    "reset_Phone",     "close_Phone",        "appendf0_Phone",
};

TEST(SharedLibrary, ExportsEveryNameAndSpeaks) {
  std::string path = std::string(TECLORA_BUILD_DIR) + "/libkvmbrola.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* n : Names) EXPECT_NE(dlsym(lib, n), nullptr) << n;
  EXPECT_EQ(dlsym(lib, "_ZN3mbr10SynthResetEPKNS_6TVoiceE"), nullptr);  // an inside name stays inside

  // dlsym gives an untyped address, so the compiler cannot check these signatures; they must be
  // kept equal to the library's declarations by hand.
  auto init = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "init_MBR"));
  auto write = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "write_MBR"));
  auto flush = reinterpret_cast<int (*)()>(dlsym(lib, "flush_MBR"));
  auto read = reinterpret_cast<int (*)(short*, int)>(dlsym(lib, "read_MBR"));
  auto close = reinterpret_cast<void (*)()>(dlsym(lib, "close_MBR"));
  auto lastError = reinterpret_cast<int (*)()>(dlsym(lib, "lastError_MBR"));
  ASSERT_TRUE(init && write && flush && read && close && lastError);
  // A failed opening comes first, so the good one after it also shows that the library recovers.
  EXPECT_LT(init("/nonexistent/br4"), 0);
  ASSERT_EQ(init((std::string(TECLORA_BUILD_DIR) + "/drive_c/kvsys/lirafontts/br4").c_str()), 0);
  for (const char* line : {"_ 100 50 120\r\n", "k 86 50 110\r\n", "a 91\r\n", "z 72\r\n", "@ 52 50 100\r\n", "_ 100\r\n"})
    EXPECT_GT(write(line), 0) << line;
  EXPECT_LT(write("q 10\r\n"), 0);
  EXPECT_NE(lastError(), 0);
  flush();
  std::vector<short> buf(16000);
  int total = 0;
  for (int n; (n = read(buf.data(), 16000)) > 0;) total += n;
  // 100 + 86 + 91 + 72 + 52 + 100 = 501 ms at 16 samples each; the refused "q" line adds nothing.
  EXPECT_EQ(total, 501 * 16);
  close();
  dlclose(lib);
}

}  // namespace

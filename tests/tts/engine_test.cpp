// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's outer layer against a stand-in synthesis library: the
// binding, the settings and registry, opening and its error texts, how
// samples reach the device or a wave file, and the adapter.
#include "speech/speech_fixture.h"
#include "tts_files.h"

#include "tts/engine.h"
#include "tts/mbrola_binding.h"
#include "tts/text_file.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <sstream>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Ends in a slash because the tests append file names straight to it, as in Data + "portug.nrl".
const std::string Data = std::string(TECLORA_BUILD_DIR) + "/drive_c/kvsys/lirafontts/";

// The stand-in's own view of what it was asked.
struct Fake {
  // Loaded at the first call and held in a static for the rest of the run. No test gives this
  // handle back, so the fake's log can still be read after EngineClose has unbound the engine's
  // own use of the library.
  static plat::LibraryHandle Handle() {
    static plat::LibraryHandle h = plat::LoadLibrary(FAKE_MBROLA);
    return h;
  }
  // F has to be the exact function pointer type of the export that is named. The cast checks
  // nothing, so a wrong signature compiles and goes wrong only in the call.
  template <class F>
  static F Proc(const char* name) {
    return reinterpret_cast<F>(plat::GetProcAddress(Handle(), name));
  }
  // Copies the fake's log into one static 4 MB buffer, which each call reuses, and splits it at
  // line ends. The returned lines are copies, so an earlier result stays valid after a later call
  // or a Clear.
  static Lines Log() {
    static std::vector<char> buffer(1 << 22);
    Proc<int (*)(char*, int)>("fake_log")(buffer.data(), static_cast<int>(buffer.size()));
    Lines out;
    std::istringstream in(buffer.data());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  static Lines Writes() {
    Lines out;
    // Keeps the entries that begin with "write " and drops those six characters: "write a 80"
    // becomes "a 80". An entry with nothing after the prefix becomes an empty string, which
    // callers must be ready for.
    for (const auto& l : Log())
      if (l.rfind("write ", 0) == 0) out.push_back(l.substr(6));
    return out;
  }
  static void Clear() { Proc<void (*)()>("fake_clear_log")(); }
  static void ExactSamples(int n) { Proc<void (*)(int)>("fake_exact_samples")(n); }
  // Passing nullptr lifts the refusal again. The setting belongs to the loaded library and not to
  // a test, so it lasts until someone changes it.
  static void Refuse(const char* name) { Proc<void (*)(const char*)>("fake_refuse")(name); }
};

// Looks for the name in Linux's list of the files mapped into this process. This asks the system
// itself, so it shows a library left loaded even when the binding's own state says it is gone.
bool Loaded(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

std::map<std::string, std::string>& Registry() {
  static std::map<std::string, std::string> values;
  return values;
}

// A registry holding text values keyed "key|value name"; a value written
// as "#..." is of another type.
bool FakeRegistry(plat::RegistryRoot root, const std::string& key, const std::string& name,
                  uint32_t& type, std::string& data) {
  // Other roots fail before type and data are touched. That lets a test show that the root it
  // passes really reaches the reader.
  if (root != plat::RegistryRoot::LocalMachine) return false;
  auto it = Registry().find(key + "|" + name);
  if (it == Registry().end()) return false;
  // The data is handed out with its "#" even for the other type, so a caller that ignored the type
  // would carry the mark into its result and fail the test.
  type = it->second.rfind("#", 0) == 0 ? 4 : plat::RegString;
  data = it->second;
  return true;
}

// Each test starts from freshly reset engine, binding and text file state, with the fake chosen as
// the synthesis library and an empty fake registry. The base class is set up first and torn down
// last, since the engine plays through the wave and key layers it prepares.
class Engine : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    // This variable wins over MbrolaLibraryName, so one left in the developer's shell would bind
    // another library than the fake.
    unsetenv("TECLORA_MBROLA_LIB");
    ASSERT_NE(Fake::Handle(), nullptr) << FAKE_MBROLA;
    engine::Reset();
    mbrola_binding::Reset();
    text_file::Reset();
    // Set after the reset above, so that the reset cannot put another name in its place.
    mbrola_binding::State.MbrolaLibraryName = FAKE_MBROLA;
    Registry().clear();
    plat::SetRegistryReader(FakeRegistry);
    // The fake stays loaded from test to test and keeps its log and switches, so all three are put
    // back here: log emptied, no fixed sample count (-1), nothing refused (nullptr).
    Fake::Clear();
    Fake::ExactSamples(-1);
    Fake::Refuse(nullptr);
  }
  void TearDown() override {
    // Closing comes before the resets: it needs the state that says what is still open and bound.
    EngineClose();
    plat::SetRegistryReader(nullptr);
    engine::Reset();
    mbrola_binding::Reset();
    SpeechTest::TearDown();
  }
  // EngineOpen takes the files as rules, exceptions, diphones, prosody, abbreviations. All are
  // plain strings, so a swapped pair would compile. It gives 1 on success and 0 on failure.
  static int Open(const std::string& database = "br4") {
    return EngineOpen(database, Data + "portug.nrl", Data + "portug.exc", Data + "portug.dfn",
                      Data + "portug.pro", Data + "portug.abr");
  }
  static uint32_t WaveBytes() {
    uint32_t sum = 0;
    for (const auto& w : plat::headless::Waves()) sum += static_cast<uint32_t>(w.bytes.size());
    return sum;
  }
};

// ------------------------------------------------------------------ binding

TEST_F(Engine, TheBindingTakesAWholeLibraryOrNone) {
  ASSERT_TRUE(BindMbrola());
  EXPECT_TRUE(MbrolaBound());
  EXPECT_NE(mbrola_binding::State.Mbrola.init_MBR, nullptr);
  EXPECT_NE(mbrola_binding::State.Mbrola.appendf0_Phone, nullptr);
  EXPECT_TRUE(BindMbrola());  // already bound
  UnbindMbrola();
  EXPECT_FALSE(MbrolaBound());
  EXPECT_EQ(mbrola_binding::State.Mbrola.write_MBR, nullptr);

  // One name missing: refused, and the library is not left loaded.
  mbrola_binding::State.MbrolaLibraryName = FAKE_MBROLA_INCOMPLETE;
  EXPECT_FALSE(BindMbrola());
  EXPECT_FALSE(MbrolaBound());
  // The incomplete library lacks appendf0_Phone, yet init_MBR must be null too: a failed bind may
  // not leave behind the functions it did find.
  EXPECT_EQ(mbrola_binding::State.Mbrola.init_MBR, nullptr);
  EXPECT_FALSE(Loaded(FAKE_MBROLA_INCOMPLETE));
  EXPECT_EQ(Open(), 0);

  mbrola_binding::State.MbrolaLibraryName = Path("nowhere/libnothing.so");
  EXPECT_FALSE(BindMbrola());
  EXPECT_EQ(Open(), 0);
  // Covers the whole test: neither binding and unbinding the fake nor the two failed opens called
  // a function that it logs.
  EXPECT_TRUE(Fake::Log().empty());
}

TEST_F(Engine, TheLibraryNameMapsToAFileOfThisMachine) {
  const std::string exe = plat::ModuleFileName();
  const std::string beside = exe.substr(0, exe.rfind('/')) + "/libkvmbrola.so";
  // A copy beside the running program is preferred. Without one the bare name is expected, which
  // leaves the search to the system's loader.
  EXPECT_EQ(MbrolaLibraryFile("mbrola.dll"), fs::exists(beside) ? beside : "libkvmbrola.so");
  EXPECT_EQ(MbrolaLibraryFile("MBROLA.DLL"), MbrolaLibraryFile("mbrola.dll"));
  EXPECT_EQ(MbrolaLibraryFile("/opt/x/libother.so"), "/opt/x/libother.so");
  setenv("TECLORA_MBROLA_LIB", FAKE_MBROLA, 1);
  EXPECT_EQ(MbrolaLibraryFile("mbrola.dll"), FAKE_MBROLA);
  // This name exists nowhere, so the bind can succeed only if the variable set above replaces it.
  mbrola_binding::State.MbrolaLibraryName = "nothing.dll";
  EXPECT_TRUE(BindMbrola());
  unsetenv("TECLORA_MBROLA_LIB");
}

// ------------------------------------------------------- settings, registry

TEST_F(Engine, SettingsAndTheRegistryGiveTheDataDirectory) {
  LoadLirafonSettings();
  EXPECT_EQ(engine::State.LirafonSettings.database, "br4");
  EXPECT_EQ(engine::State.LirafonSettings.dir, "\\kvsys\\lirafontts\\");
  EXPECT_EQ(engine::State.LirafonSettings.rules, "\\kvsys\\lirafontts\\portug.nrl");
  EXPECT_EQ(engine::State.LirafonSettings.diphones, "\\kvsys\\lirafontts\\portug.dfn");
  EXPECT_EQ(mbrola_binding::State.MbrolaLibraryName, "mbrola.dll");

  // The fake compares keys exactly, so this also fixes the spelling: the settings ask for BR4 in
  // capitals, while opening the engine asks for br4. The value names the database itself, and its
  // last part is dropped to get the directory: C:\voices\br4 gives C:\voices\.
  Registry()["SOFTWARE\\TCTS\\Mbrola\\databases\\BR4|"] = "C:\\voices\\br4";
  LoadLirafonSettings();
  EXPECT_EQ(engine::State.LirafonSettings.dir, "C:\\voices\\");
  EXPECT_EQ(engine::State.LirafonSettings.abbreviations, "C:\\voices\\portug.abr");

  // A value of another type is not a text.
  Registry()["SOFTWARE\\TCTS\\Mbrola\\databases\\BR4|"] = "#4";
  LoadLirafonSettings();
  EXPECT_EQ(engine::State.LirafonSettings.dir, "\\kvsys\\lirafontts\\");

  // DIR has no closing backslash and the loader must supply it. BASE replaces "portug" as the stem
  // of the file names, so the prosody file becomes d:\tts\outra.pro.
  WriteSettings("[LIRAFONTTS]\nMBROLA_DB=voz1\nDIR=d:\\tts\nBASE=outra\nMBROLA_LIB=c:\\lib\\x.so\n");
  LoadLirafonSettings();
  EXPECT_EQ(engine::State.LirafonSettings.database, "voz1");
  EXPECT_EQ(engine::State.LirafonSettings.prosody, "d:\\tts\\outra.pro");
  EXPECT_EQ(engine::State.LirafonSettings.exceptions, "d:\\tts\\outra.exc");
  EXPECT_EQ(mbrola_binding::State.MbrolaLibraryName, "c:\\lib\\x.so");
}

TEST_F(Engine, ARegistryPathSplitsIntoKeyAndValueName) {
  Registry()["A\\B|C"] = "value";
  // The length is given because a plain C string would end at the NUL. The 12 characters are 7 of
  // "default", the NUL and 4 of "junk"; the reader must cut at the NUL and return "default".
  Registry()["A\\B|"] = std::string("default\0junk", 12);
  // A failed read has to leave the caller's string alone, so that a default placed there
  // beforehand survives.
  std::string out = "unchanged";
  EXPECT_FALSE(ReadRegistryString(plat::RegistryRoot::LocalMachine, "nobackslash", out));
  EXPECT_FALSE(ReadRegistryString(plat::RegistryRoot::LocalMachine, "A\\B\\D", out));
  EXPECT_FALSE(ReadRegistryString(plat::RegistryRoot::CurrentUser, "A\\B\\C", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(ReadRegistryString(plat::RegistryRoot::LocalMachine, "A\\B\\C", out));
  EXPECT_EQ(out, "value");
  // The path splits at its last backslash. With nothing after it the value name is empty, which is
  // the key's default value, stored here as "A\B|".
  EXPECT_TRUE(ReadRegistryString(plat::RegistryRoot::LocalMachine, "A\\B\\", out));
  EXPECT_EQ(out, "default");
  // Without a reader of its own this machine has no registry.
  plat::SetRegistryReader(nullptr);
  EXPECT_FALSE(ReadRegistryString(plat::RegistryRoot::LocalMachine, "A\\B\\C", out));
}

// ------------------------------------------------------------------ opening

TEST_F(Engine, TheDatabaseNameGoesToTheLibraryAsTheRegistryHasIt) {
  ASSERT_EQ(Open(), 1);
  // With no registry value at all the bare name is passed on. Compare the empty value further
  // down, where the name gets the engine's directory in front.
  EXPECT_THAT(Fake::Log(), testing::ElementsAre("init br4", "setNoError 1"));
  EngineClose();
  EXPECT_EQ(Fake::Log().back(), "close");
  EXPECT_FALSE(MbrolaBound());

  // Maps drive letters to folders under the test's root, so "c:\voices\br4" reaches the library as
  // <root>/drive_c/voices/br4, with its slashes turned.
  setenv("TECLORA_DRIVES", root_.c_str(), 1);
  Fake::Clear();
  Registry()["SOFTWARE\\TCTS\\Mbrola\\databases\\br4|"] = "c:\\voices\\br4";
  ASSERT_EQ(Open(""), 1);
  EXPECT_EQ(Fake::Log().front(), "init " + Path("drive_c") + "/voices/br4");
  EngineClose();

  Fake::Clear();
  Registry()["SOFTWARE\\TCTS\\Mbrola\\databases\\br4|"] = "";
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(Fake::Log().front(), "init " + Path("drive_c") + "/kvsys/lirafontts/br4");
  EngineClose();
  unsetenv("TECLORA_DRIVES");

  // Refused by the library: released at once.
  EXPECT_EQ(Open("refuse"), 0);
  EXPECT_FALSE(MbrolaBound());
}

TEST_F(Engine, EachMissingDataFileHasItsErrorText) {
  struct Case {
    std::string missing;
    const char* text;
  };
  const Case cases[] = {
      {"portug.nrl", "Erro na base de dados de português"},
      {"portug.exc", "Erro na base de dados de português"},
      {"portug.abr", "Erro no arquivo de abreviaturas"},
      {"portug.pro", "Erro no arquivo de prosódia"},
      {"portug.dfn", "Erro no arquivo de prosódia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // Sends just the file under test to a folder that does not exist; the other four keep their
    // good paths, so the failure can come from one stage alone.
    auto path = [&](const char* name) { return (name == c.missing ? Path("none/") : Data) + name; };
    // Cleared for each case, or the text of the case before could satisfy the checks.
    engine::State.EngineErrorText.clear();
    EXPECT_EQ(EngineOpen("br4", path("portug.nrl"), path("portug.exc"), path("portug.dfn"),
                         path("portug.pro"), path("portug.abr")),
              0);
    // The stage's words, then which file and what is wrong with it.
    EXPECT_EQ(engine::State.EngineErrorText.rfind(W(c.text), 0), 0u) << engine::State.EngineErrorText;
    EXPECT_NE(engine::State.EngineErrorText.find(c.missing), std::string::npos) << engine::State.EngineErrorText;
    // Still bound until closed.
    EXPECT_TRUE(MbrolaBound());
    EngineClose();
    EXPECT_FALSE(MbrolaBound());
  }
  // An output file that cannot be created, or whose header cannot be written.
  for (const std::string& file : {Path("none/out.wav"), std::string("/dev/full")}) {
    SCOPED_TRACE(file);
    engine::State.EngineErrorText.clear();
    EngineSetOutputFile(file);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(engine::State.EngineErrorText, W("Arquivo de saída não pode ser criado"));
    // A failed open must also drop file mode, or later speech would go to a file that was never
    // made.
    EXPECT_FALSE(EngineFileMode());
    EngineClose();
  }
}

// ----------------------------------------------------------------- speaking

TEST_F(Engine, BlanksOnlyMakeNoLibraryCall) {
  ASSERT_EQ(Open(), 1);
  Fake::Clear();
  EXPECT_TRUE(EngineSpeak("   "));
  EXPECT_TRUE(EngineSpeak(""));
  EXPECT_TRUE(Fake::Log().empty());
  EXPECT_TRUE(plat::headless::Waves().empty());
}

TEST_F(Engine, AnUtteranceIsResetWrittenLineByLineFlushedAndPlayedInPieces) {
  ASSERT_EQ(Open(), 1);
  Fake::Clear();
  // Both switches are turned on to show that they do not touch the engine's sound: the rate below
  // must still be 16000, and the engine must leave the switches as it found them.
  wave::State.FastRateOn = wave::State.PeriodCutOn = true;
  const std::string text = W("Tecle enter após a digitação. Você está pronto para começar?");
  EXPECT_TRUE(EngineSpeak(text));
  EXPECT_TRUE(wave::State.FastRateOn && wave::State.PeriodCutOn);
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;

  const Lines log = Fake::Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "reset");
  EXPECT_EQ(log.back(), "flush");
  // Every line but the last empty one ends with CR LF and is not empty.
  const Lines writes = Fake::Writes();
  // Written as i + 1 < size() so that an empty list ends the loop at once; size() - 1 would wrap
  // round to a huge number.
  for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_FALSE(writes[i].empty()) << i;

  // The total length is the sum of the durations, at 16000 Hz.
  double ms = 0;
  for (const auto& w : writes) {
    std::istringstream in(w);
    std::string name;
    double d = 0;
    // Skips the empty line, the comments that start with ";" and lines without a name and a
    // number. In the rest the second field is the duration in milliseconds.
    if (w.empty() || w[0] == ';' || !(in >> name >> d)) continue;
    ms += d;
  }
  const auto& waves = plat::headless::Waves();
  ASSERT_GE(waves.size(), 2u);
  uint32_t bytes = 0;
  for (size_t i = 0; i < waves.size(); ++i) {
    // Played as the engine made it: neither faster nor cut.
    EXPECT_EQ(waves[i].format.samplesPerSec, 16000u);
    EXPECT_EQ(waves[i].format.bitsPerSample, 16);
    EXPECT_EQ(waves[i].format.channels, 1);
    if (i + 1 < waves.size()) {
      // 16000 bytes are half a second at 16-bit mono. Blocks before the last stay shorter, which
      // lets sound start, or be stopped, without waiting for the whole utterance.
      EXPECT_LT(waves[i].bytes.size(), 16000u) << i;
    }
    bytes += static_cast<uint32_t>(waves[i].bytes.size());
  }
  // 16000 samples a second at 2 bytes each make 32 bytes a millisecond, so 1500 ms should give
  // about 48000 bytes. The margin allows each written line to be off by one millisecond.
  EXPECT_NEAR(bytes, ms * 32, 32.0 * writes.size());
}

TEST_F(Engine, AHundredSamplesArePlayedAs256Bytes) {
  ASSERT_EQ(Open(), 1);
  Fake::ExactSamples(100);
  EXPECT_TRUE(EngineSpeak("a"));
  ASSERT_EQ(plat::headless::Waves().size(), 1u);
  const auto& b = plat::headless::Waves()[0].bytes;
  ASSERT_EQ(b.size(), 256u);
  // The 100 samples fill the first 200 bytes, low byte first; each is 1000, or E8 03. The 56 bytes
  // after them must be zero, so the padding is silent and not left-over memory.
  for (size_t i = 0; i < 200; i += 2) ASSERT_EQ(b[i] | (b[i + 1] << 8), 1000) << i;
  for (size_t i = 200; i < 256; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST_F(Engine, AnErrorResetsTheLibraryButTheOtherLinesAreStillSent) {
  ASSERT_EQ(Open(), 1);
  Fake::Clear();
  Fake::Refuse("a");
  // The call reports the failure although it carries on to the end of the text.
  EXPECT_FALSE(EngineSpeak("casa de pedra"));
  const Lines log = Fake::Log();
  auto refused = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("write a ", 0) == 0; });
  ASSERT_NE(refused, log.end());
  EXPECT_EQ(*(refused + 1), "reset");
  EXPECT_EQ(log.back(), "flush");
  // The p of "pedra" comes after the refused a of "casa", so finding it later in the log shows
  // that the remaining lines were still sent.
  EXPECT_GT(std::count_if(refused + 1, log.end(), [](const std::string& l) { return l.rfind("write p", 0) == 0; }), 0);
  // The next utterance is clean again.
  Fake::Refuse(nullptr);
  EXPECT_TRUE(EngineSpeak("casa"));
}

TEST_F(Engine, TheAdapterSetsTheFactorsFromPitchAndSpeed) {
  LoadLirafonSettings();
  // The loaded settings point at \kvsys paths and mbrola.dll. LirafonStart opens from these
  // settings, so the files and the library are replaced before it is called.
  engine::State.LirafonSettings.rules = Data + "portug.nrl";
  engine::State.LirafonSettings.exceptions = Data + "portug.exc";
  engine::State.LirafonSettings.abbreviations = Data + "portug.abr";
  engine::State.LirafonSettings.prosody = Data + "portug.pro";
  engine::State.LirafonSettings.diphones = Data + "portug.dfn";
  mbrola_binding::State.MbrolaLibraryName = FAKE_MBROLA;
  ASSERT_EQ(LirafonStart(9, 0, 0, ""), 1);
  EXPECT_DOUBLE_EQ(engine::State.PitchFactor, 1.0);
  EXPECT_DOUBLE_EQ(engine::State.DurationFactor, 0.8);
  Fake::Clear();
  EXPECT_TRUE(EngineSpeak("Bom dia, Maria."));
  const Lines plain = Fake::Writes();
  EngineClose();

  ASSERT_EQ(LirafonStart(0, 3, 11, ""), 1);
  EXPECT_DOUBLE_EQ(engine::State.PitchFactor, 2.0);
  EXPECT_DOUBLE_EQ(engine::State.DurationFactor, 0.6);
  // Brings the duration factor back to the first run's 0.8 and keeps the pitch at 2.0. The two
  // listings can then differ in pitch alone and be compared line by line.
  EngineSetFactors(2.0, 0.8);
  Fake::Clear();
  EXPECT_TRUE(EngineSpeak("Bom dia, Maria."));
  const Lines doubled = Fake::Writes();
  ASSERT_EQ(plain.size(), doubled.size());
  int pitches = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    std::istringstream a(plain[i]), b(doubled[i]);
    std::string n1, n2;
    double d1, d2;
    if (plain[i].empty() || plain[i][0] == ';' || !(a >> n1 >> d1) || !(b >> n2 >> d2)) continue;
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(d1, d2);
    double p1, h1, p2, h2;
    // After the name and duration come pairs of position and pitch, as many as the line holds.
    // Positions must match exactly; the pitch may miss its double by 1, which leaves room for
    // rounding.
    while (a >> p1 >> h1) {
      ASSERT_TRUE(b >> p2 >> h2) << doubled[i];
      EXPECT_EQ(p1, p2);
      EXPECT_NEAR(h2, 2 * h1, 1.0) << plain[i] << " / " << doubled[i];
      ++pitches;
    }
  }
  // Without this the test would pass even if the loop had skipped every line.
  EXPECT_GT(pitches, 3);
}

TEST_F(Engine, AKeyStopsTheEngineAtTheNextBusyTest) {
  ASSERT_EQ(Open(), 1);
  EXPECT_TRUE(EngineSpeak(W("Uma frase bem comprida para que o som dure alguns segundos inteiros.")));
  EXPECT_TRUE(LirafonBusy());
  Script("wait 300\n\"k\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  // Counted before the busy test, since that call is what stops the sound. The last block queued
  // by now is the one that must be marked as cut.
  const size_t queued = plat::headless::Waves().size();
  // Asking is also acting: with a key waiting, this call stops the engine and then answers that it
  // is idle.
  EXPECT_FALSE(LirafonBusy());
  EXPECT_FALSE(EngineBusy());
  EXPECT_EQ(WaveBlocksQueued(), 0);
  EXPECT_TRUE(plat::headless::Waves()[queued - 1].cut);
  // The key is left for its reader.
  EXPECT_EQ(ReadKeyCode(), 'k');
}

TEST_F(Engine, AKeyWaitingBeforeTheTextLeavesItUnmade) {
  ASSERT_EQ(Open(), 1);
  Script("\"k\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  Fake::Clear();
  // Being interrupted is not a failure, so the answer is still true although nothing was written
  // or played.
  EXPECT_TRUE(EngineSpeak("Bom dia."));
  EXPECT_TRUE(plat::headless::Waves().empty());
  EXPECT_TRUE(Fake::Writes().empty());
}

TEST_F(Engine, FileModeWritesAWaveWhoseHeaderIsRewrittenOnClose) {
  const std::string out = Path("fala.wav");
  // Has to come before Open, which is where the file is created and its first header written.
  EngineSetOutputFile(out);
  ASSERT_EQ(Open(), 1);
  EXPECT_TRUE(EngineFileMode());
#ifndef _WIN32
  // Written under another name until it is whole.
  EXPECT_FALSE(fs::exists(out));
#endif
  EXPECT_TRUE(EngineSpeak("Bom dia, Maria."));
  EXPECT_TRUE(EngineSpeak("Tudo bem?"));
  // Nothing is played in file mode, so the engine is never busy there, and the stop that follows
  // must not spoil what has been written.
  EXPECT_FALSE(EngineBusy());
  EngineStop();
  EngineClose();
  EXPECT_FALSE(EngineFileMode());
  EXPECT_TRUE(plat::headless::Waves().empty());

  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TWaveChunks w;
  ASSERT_TRUE(FindWaveChunks(image.data(), image.size(), w));
  EXPECT_EQ(w.rate, 16000u);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.channels, 1);
  EXPECT_FALSE(w.clamped);
  // The header takes 44 bytes and the rest is samples. The length is known only at the end, so a
  // header left as first written would not agree with the file's size.
  EXPECT_EQ(w.dataSize, image.size() - 44);
  EXPECT_GT(w.dataSize, 16000u);
}

}  // namespace

namespace {

// The code stays -1 when the tool could not be started or was ended by a signal, so it cannot be
// mistaken for an exit code of the tool.
struct ToolRun {
  int code = -1;
  std::string output;
};

ToolRun Tts(const std::string& args) {
  const std::string cmd = std::string(TECLORA_BUILD_DIR) + "/teclora-tts " + args + " 2>&1";
  ToolRun r;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    // pclose gives a wait status, not the exit code, which has to be taken out of it once the
    // process is known to have exited by itself.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

TEST(TtsTool, WavWritesWhatTheEngineSays) {
  const std::string out = TestDir() + "/tool.wav";
  const ToolRun ok = Tts(std::string("--lib ") + FAKE_MBROLA + " --wav " + out + " 'Bom dia, Maria.'");
  ASSERT_EQ(ok.code, 0) << ok.output;
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TWaveChunks w;
  ASSERT_TRUE(FindWaveChunks(image.data(), image.size(), w));
  EXPECT_EQ(w.rate, 16000u);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.dataSize, image.size() - 44);
  // 32000 bytes are one second of sound at this format.
  EXPECT_GT(w.dataSize, 32000u);

  // What cannot work says why.
  const ToolRun noLibrary = Tts("--lib /nowhere/lib.so --wav " + out + " 'Bom dia.'");
  EXPECT_EQ(noLibrary.code, 1);
  EXPECT_NE(noLibrary.output.find("/nowhere/lib.so"), std::string::npos) << noLibrary.output;
  EXPECT_NE(noLibrary.output.find(cp1252::ToUtf8(W("não foi encontrada"))), std::string::npos) << noLibrary.output;
  // A real library that lacks the functions is no missing library.
  const ToolRun incomplete = Tts(std::string("--lib ") + FAKE_MBROLA_INCOMPLETE + " --wav " + out + " 'Bom dia.'");
  EXPECT_EQ(incomplete.code, 1);
  EXPECT_NE(incomplete.output.find(cp1252::ToUtf8(W("não tem a função appendf0_Phone"))), std::string::npos)
      << incomplete.output;
  const ToolRun noFile = Tts(std::string("--lib ") + FAKE_MBROLA + " --wav /nowhere/x.wav 'Bom dia.'");
  EXPECT_EQ(noFile.code, 1);
  EXPECT_NE(noFile.output.find(cp1252::ToUtf8(W("Arquivo de saída não pode ser criado"))), std::string::npos)
      << noFile.output;
  // Code 2 marks a command line the tool does not accept, here --db together with --pho; the
  // failures above, met while working, give 1.
  EXPECT_EQ(Tts("--db x --pho 'Bom dia.'").code, 2);
}

// A disk that fills part way (a file size limit stands for it): the tools
// say so and leave no cut file whose header claims more than it holds.
TEST(TtsTool, AWaveThatCannotBeWrittenWholeLeavesNothing) {
  const fs::path dir = fs::path(TestDir()) / "full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // In bash the limit counts units of 1024 bytes, so files stop at 8192 bytes, about a quarter of
  // a second of the engine's sound. Passing it normally kills the process with SIGXFSZ; with the
  // signal ignored, which the tool inherits, the write fails instead and the tool can clean up.
  const std::string limited = "trap '' XFSZ; ulimit -f 8; ";
  struct Case {
    const char* tool;
    std::string command;
  };
  const Case cases[] = {
      {"teclora-tts", std::string(TECLORA_BUILD_DIR) + "/teclora-tts --lib " + FAKE_MBROLA + " --wav '" +
                          (dir / "tts.wav").string() + "' 'Bom dia, Maria. Tudo bem com você?'"},
      {"teclora-say", "cd '" + std::string(TECLORA_BUILD_DIR) + "' && ./teclora-say --wav '" + (dir / "say.wav").string() +
                          "' 'Bom dia, Maria. Tudo bem com você? Estamos aprendendo a digitar.'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Run through bash by name because system() uses sh, where ulimit may count in other units.
    // The command sits in double quotes, so the paths inside it are in single ones.
    const std::string cmd = "bash -c \"" + limited + c.command + "\" > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // The tool must end by itself with a non-zero code; being killed by a signal does not count as
    // reporting the error.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  }
  // Nothing at all: neither the files named nor a temporary one.
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Builds a small throwaway voice in a temporary folder, with settings, rules, a unit database and
// letter waves, and records what the diphone engine does with it. The constructor points the
// engine at the folder and installs callbacks that fill the fixture's vectors. A test then writes
// its units, calls Open, calls Speak and reads the vectors. The byte helpers here write numbers
// low byte first, as the database and the wave files need.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}
}  // namespace

VoiceFixture::VoiceFixture() {
  char tmpl[] = "/tmp/teclora-diphone-XXXXXX";
  // mkdtemp fills in the X's in place, so the template has to be a writable array.
  root = mkdtemp(tmpl);
  letters = root / "letras";
  diphones = root / "difones";
  fs::create_directories(letters);
  fs::create_directories(diphones);
  fs::create_directories(root / "windows");
  setenv("TECLORA_CONFIG_DIR", (root / "windows").c_str(), 1);
  WriteSettings(letters.string(), diphones.string());
  WriteFile(diphones / "regras.rgr", "(A)=a|\n");
  WriteFile(diphones / "portug.exc", "kkkk=kkkk|never spoken\n");
  // The samples are joined in one run, while flushes keeps the size of each delivery so that a
  // test can also see how the sound was cut up. The callbacks hold this object's address.
  diphone::State.DiphoneSampleSink = [this](const uint8_t* p, size_t n) {
    samples.insert(samples.end(), p, p + n);
    flushes.push_back(n);
  };
  diphone::State.DiphoneUnitReport = [this](const TUnitReport& r) { reports.push_back(r); };
}

VoiceFixture::~VoiceFixture() {
  DiphoneClose();
  // Drops the callbacks that point into this object before it goes away. The error code below
  // keeps a failed removal from throwing out of the destructor.
  diphone::Reset();
  std::error_code ec;
  fs::remove_all(root, ec);
}

void VoiceFixture::WriteSettings(const std::string& lettersDir, const std::string& diphoneDir) {
  WriteFile(root / "windows" / "KORAVI.INI",
            "[TRADUTOR]\ndirLetras=" + lettersDir + "\nDIRDIFONES=" + diphoneDir + "\n");
}

void VoiceFixture::WriteDatabase(const std::vector<TFixtureUnit>& units, const std::string& base) {
  std::vector<TFixtureUnit> sorted = units;
  // The index and the data are laid out in name order, whatever order the test gave.
  std::sort(sorted.begin(), sorted.end(),
            [](const TFixtureUnit& a, const TFixtureUnit& b) { return a.name < b.name; });
  std::string index, data;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const auto& u = sorted[i];
    std::string name = u.name;
    name.resize(8, '\0');
    // An index record is 15 bytes: the name's length, the name filled with zeros to 8, a 16-bit
    // sample count and a 32-bit offset into the data. The offset is the data size before this unit
    // is added, so units of 100 and 50 samples start at 0 and 100.
    index += static_cast<char>(u.name.size());
    index += name;
    Put16(index, static_cast<uint32_t>(u.samples));
    Put32(index, static_cast<uint32_t>(data.size()));
    // Units are told apart by their sample value: 128 + position in the table given.
    size_t given = std::find_if(units.begin(), units.end(),
                                [&](const TFixtureUnit& x) { return x.name == u.name; }) - units.begin();
    // The value follows the caller's order, not the sorted one: the first unit given is filled
    // with 129, the second with 130. After 100 units the values repeat.
    data.append(static_cast<size_t>(u.samples), static_cast<char>(129 + given % 100));
  }
  WriteFile(diphones / (base + ".IND"), index);
  WriteFile(diphones / (base + ".DIF"), data);
}

void VoiceFixture::WriteLetter(const std::string& name, int n, uint8_t value) {
  std::string w = "RIFF";
  Put32(w, 36 + n);
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, 1);
  Put32(w, 11025);
  Put32(w, 11025);
  Put16(w, 1);
  Put16(w, 8);
  w += "LIST";  // an unknown chunk before the data is skipped
  Put32(w, 4);
  w += "INFO";
  w += "data";
  Put32(w, n);
  w.append(static_cast<size_t>(n), static_cast<char>(value));
  WriteFile(letters / (name + ".wav"), w);
}

int VoiceFixture::Open(int cut, int minimum, int gap, const std::string& base) {
  // Closing first lets a test open again with other values, which are set before DiphoneOpen runs.
  DiphoneClose();
  diphone::State.DiphoneBaseName = base;
  diphone::State.DiphoneCut = cut;
  diphone::State.DiphoneMinimum = minimum;
  diphone::State.WordGap = gap;
  return DiphoneOpen();
}

void VoiceFixture::Speak(const std::string& phonetic) {
  // Emptied so that the vectors hold the results of this one call.
  samples.clear();
  flushes.clear();
  reports.clear();
  DiphoneSpeak(phonetic);
}

std::vector<std::string> VoiceFixture::Outcomes() const {
  std::vector<std::string> out;
  // Gives "name:outcome" in the order the units were reported, so a test can compare a whole
  // utterance with one list.
  for (const auto& r : reports) out.push_back(r.name + ":" + UnitOutcomeName(r.outcome));
  return out;
}

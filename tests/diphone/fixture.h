// SPDX-License-Identifier: GPL-3.0-or-later
// A throw-away diphone voice on disk: settings file, letters directory,
// diphone directory with a database written from a table, rule files.
#pragma once

#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct TFixtureUnit {
  std::string name;  // upper case, as stored
  int samples;       // each sample is 129 + its place in the table given (128 is silence)
};

class VoiceFixture {
 public:
  VoiceFixture();
  ~VoiceFixture();

  std::filesystem::path root, letters, diphones;

  // Writes KV.IND and KV.DIF from the table (sorted here).
  void WriteDatabase(const std::vector<TFixtureUnit>& units, const std::string& base = "KV");
  void WriteLetter(const std::string& name, int samples, uint8_t value);
  void WriteSettings(const std::string& lettersDir, const std::string& diphoneDir);

  // Opens the voice with the given settings; every flush and every unit
  // report is kept below.
  int Open(int cut = 0, int minimum = 0, int gap = 0, const std::string& base = "KV");
  void Speak(const std::string& phonetic);

  std::vector<uint8_t> samples;
  std::vector<size_t> flushes;  // size of each flushed piece
  std::vector<TUnitReport> reports;
  // "name:outcome" of the reports at depth 0 and below, in order.
  std::vector<std::string> Outcomes() const;
};

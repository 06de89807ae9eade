// SPDX-License-Identifier: GPL-3.0-or-later
// The diphone voice's rule and exception files, then a text translated with
// them. Input: rules, NUL, exceptions, NUL, text.
#include "fuzz_support.h"

#include "diphone/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 3);
  const bool rules = LoadTranslatorRules(fuzz::Write("regras.rgr", part[0]));
  const bool exceptions = LoadWordExceptions(fuzz::Write("portug.exc", part[1]));
  fuzz::Require(rules == (LastRuleLoadReport().rules > 0), "rules load when a rule was read");
  fuzz::Require(exceptions || WordExceptionCount() == 0, "failed exceptions leave none");
  TranslateText(part[2]);
  TranslateText("Tecle enter ap\xF3s a digita\xE7\xE3o, casas e d'\xE1gua.");
  FreeTranslatorRules();
  return 0;
}

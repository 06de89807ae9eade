// SPDX-License-Identifier: GPL-3.0-or-later
// Reads UTF-8 words, one a line, and prints each with its phonetic string:
//   word TAB segments
// translator-agree RULES EXCEPTIONS < words
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/cp1252.h"
#include "diphone/translator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: translator-agree RULES EXCEPTIONS < words\n");
    return 2;
  }
  if (!LoadTranslatorRules(argv[1])) {
    std::fprintf(stderr, "translator-agree: cannot read rules %s\n", argv[1]);
    return 1;
  }
  if (!LoadWordExceptions(argv[2])) {
    std::fprintf(stderr, "translator-agree: cannot read exceptions %s\n", argv[2]);
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::cout << line << '\t' << cp1252::ToUtf8(TranslateText(cp1252::FromUtf8(line))) << '\n';
  }
  FreeTranslatorRules();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The message catalog: fixed messages by key, written on the console and
// said, a recording of the message preferred over the voice.
#pragma once

#include <string>

// The message's text (Windows-1252). A key the catalog does not hold gives
// "--> Mensagem inválida: " followed by the key.
std::string MessageText(const std::string& key);
// Writes the text and lineEnds line ends (nothing at all when lineEnds is
// negative), plays "EF_" + key if that recording exists, then the recording
// named after the key, or else says the text with the configured voice.
// A recording is looked for in the words folder (WordsDir), then in the
// shipped recordings' folder.
void SpeakMessage(const std::string& key, int lineEnds);
// The folder of the recordings shipped with the program; empty (the start)
// for none.
void SetShippedRecordings(const std::string& dir);

namespace messages {
// Program start: no shipped recordings known.
void Reset();
}  // namespace messages
// Writes the text and lineEnds line ends, then spells it one letter at a
// time (stopping when a key waits).
void WriteAndSpell(const std::string& text, int lineEnds);

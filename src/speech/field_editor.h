// The line reader: every typed answer comes through here, echoed by voice.
#pragma once

#include <string>

// Edits an empty field from the cursor to two columns before the right edge
// (at most 255 characters) and returns it without trailing blanks; Esc gives
// an empty result. The cursor then moves to the start of the next line.
std::string ReadLine();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A headless run can record what the course said and showed in its events
// file, so tests check the spoken and written texts, not only the last
// screen.
void TraceRunToEvents();

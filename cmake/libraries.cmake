# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries of src/, one per folder, for both builds. The build that
# includes this has set:
#   TECLORA_SYSTEM        posix or win32: the platform layer's files of this
#                         system are those named *_<system>.cpp
#   TECLORA_SYSTEM_LIBS   what the platform layer calls on this system
#   TECLORA_DESKTOP       the desktop backend's folder under src/platform/
#   TECLORA_DESKTOP_LIBS  what the desktop backend calls
#   TECLORA_VOICES_GLOBS  the system voices' sources beyond src/voices/*.cpp
#   TECLORA_VOICES_LIBS   what the system voices call
if(TECLORA_SYSTEM STREQUAL "win32")
  set(other_system posix)
else()
  set(other_system win32)
endif()
teclora_library(teclora_platform GLOBS src/platform/*.cpp src/platform/headless/*.cpp
                EXCLUDE "/src/platform/[^/]*_${other_system}\\.cpp$" DEPS ${TECLORA_SYSTEM_LIBS})
# The desktop backend registers itself as the program loads, so every object
# of it goes into each program that links it (an archive would drop them).
teclora_library(teclora_${TECLORA_DESKTOP} OBJECT GLOBS src/platform/${TECLORA_DESKTOP}/*.cpp
                DEPS teclora_platform ${TECLORA_DESKTOP_LIBS})
teclora_library(teclora_console GLOBS src/console/*.cpp DEPS teclora_platform)
teclora_library(teclora_wave GLOBS src/wave/*.cpp DEPS teclora_console)
teclora_library(teclora_diphone GLOBS src/diphone/*.cpp DEPS teclora_wave)
teclora_library(teclora_speech GLOBS src/speech/*.cpp DEPS teclora_diphone)
teclora_library(teclora_review GLOBS src/review/*.cpp DEPS teclora_speech teclora_console)
teclora_library(teclora_editor GLOBS src/editor/*.cpp DEPS teclora_speech teclora_review)
# The engine plays through wave playback and reads the speech settings.
teclora_library(teclora_tts GLOBS src/tts/*.cpp DEPS teclora_speech)
# Our diphone synthesis library as a static core for tests, tools and
# fuzzing; each build makes the shared library the engine loads.
teclora_library(teclora_mbrola_core GLOBS src/mbrola/*.cpp)
set_target_properties(teclora_mbrola_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
teclora_library(teclora_voices GLOBS src/voices/*.cpp ${TECLORA_VOICES_GLOBS}
                DEPS teclora_speech teclora_tts ${TECLORA_VOICES_LIBS})
teclora_library(teclora_tutor GLOBS src/tutor/*.cpp EXCLUDE "/main\\.cpp$"
                DEPS teclora_voices teclora_editor teclora_review teclora_speech teclora_console)

# SPDX-License-Identifier: GPL-3.0-or-later
# Recorded waves, made at build time by make-waves with espeak-ng's
# Brazilian voice: characters, number and date words, cues and dial tones go
# to the letters directory c:\kvsys\som\letras\; the keyboard-test messages
# go to the words directory, which is the program's current directory.
find_program(ESPEAK_NG_PROGRAM espeak-ng REQUIRED)

file(GLOB WAVE_LETTER_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/waves/letras/*.tsv)
file(GLOB WAVE_WORD_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/waves/palavras/*.tsv)
set(WAVE_LETTERS_DIR ${DRIVE_C}/kvsys/som/letras)
set(WAVE_STAMP ${CMAKE_BINARY_DIR}/waves.stamp)

add_custom_command(
  OUTPUT ${WAVE_STAMP}
  COMMAND make-waves --espeak ${ESPEAK_NG_PROGRAM} --voice pt-br
          --out ${WAVE_LETTERS_DIR} --tones ${WAVE_LETTER_TABLES}
          --out ${CMAKE_BINARY_DIR} ${WAVE_WORD_TABLES}
  COMMAND ${CMAKE_COMMAND} -E touch ${WAVE_STAMP}
  DEPENDS make-waves ${WAVE_LETTER_TABLES} ${WAVE_WORD_TABLES}
  COMMENT "Recording the waves with espeak-ng"
  VERBATIM)
add_custom_target(waves ALL DEPENDS ${WAVE_STAMP})

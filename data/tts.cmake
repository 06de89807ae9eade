# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's data files. They are kept in UTF-8 here and written in
# Windows-1252, the engine's encoding, to its default data directory
# (\kvsys\lirafontts\ on drive c:).
set(TTS_DATA_DIR ${DRIVE_C}/kvsys/lirafontts)
set(TTS_DATA_OUT)
foreach(name portug.nrl portug.exc portug.abr portug.pro)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/tts/${name})
  add_custom_command(OUTPUT ${TTS_DATA_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TTS_DATA_DIR}
    COMMAND iconv -f UTF-8 -t WINDOWS-1252 ${src} -o ${TTS_DATA_DIR}/${name}
    DEPENDS ${src} VERBATIM)
  list(APPEND TTS_DATA_OUT ${TTS_DATA_DIR}/${name})
endforeach()
add_custom_target(tts_data ALL DEPENDS ${TTS_DATA_OUT})
# portug.dfn is written with the synthesizer's voice, from what it holds.
add_dependencies(tts_data mbrola_voice)

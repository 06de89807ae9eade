# SPDX-License-Identifier: GPL-3.0-or-later
# Our synthesizer's voice database br4 and the diphone list the engine reads
# beside it, generated from espeak-ng's Brazilian Portuguese voice into the
# engine's default data directory (\kvsys\lirafontts\ on drive c:).
set(MBROLA_VOICE_DIR ${DRIVE_C}/kvsys/lirafontts)
cmake_host_system_information(RESULT MBROLA_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
if(MBROLA_JOBS GREATER 8)
  set(MBROLA_JOBS 8)
endif()
add_custom_command(
  OUTPUT ${MBROLA_VOICE_DIR}/br4 ${MBROLA_VOICE_DIR}/portug.dfn
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MBROLA_VOICE_DIR}
  COMMAND make-mbrola-voice --out ${MBROLA_VOICE_DIR}/br4 --dfn ${MBROLA_VOICE_DIR}/portug.dfn
          --pro ${CMAKE_CURRENT_LIST_DIR}/tts/portug.pro --nrl ${CMAKE_CURRENT_LIST_DIR}/tts/portug.nrl
          --jobs ${MBROLA_JOBS}
  DEPENDS make-mbrola-voice ${CMAKE_CURRENT_LIST_DIR}/tts/portug.pro ${CMAKE_CURRENT_LIST_DIR}/tts/portug.nrl
  COMMENT "Rendering the synthesizer's voice database br4"
  VERBATIM)
add_custom_target(mbrola_voice ALL DEPENDS ${MBROLA_VOICE_DIR}/br4 ${MBROLA_VOICE_DIR}/portug.dfn)

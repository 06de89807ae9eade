# SPDX-License-Identifier: GPL-3.0-or-later
# The diphone voice's databases, generated from espeak-ng's Brazilian
# Portuguese voice into the default diphone directory c:\kvsys\som\difones.
# One inventory rendered at four espeak-ng rates (words per minute): KVVOZ,
# the everyday voice of speed level 3, near espeak-ng's own default pace;
# KVLENTA and KVCALMA slower for levels 1 and 2; KVRAPIDA for 4 and 5.
set(DIPHONE_DIR ${DRIVE_C}/kvsys/som/difones)
file(GLOB DIPHONE_CORPUS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/tutor/*.cpp ${CMAKE_SOURCE_DIR}/src/tutor/*.h
     ${CMAKE_SOURCE_DIR}/src/speech/startup.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DIGITA*.DAT)
set(DIPHONE_ARGS --rules ${CMAKE_CURRENT_LIST_DIR}/diphone/regras.rgr
                 --exceptions ${CMAKE_CURRENT_LIST_DIR}/diphone/portug.exc)
foreach(f ${DIPHONE_CORPUS})
  list(APPEND DIPHONE_ARGS --corpus ${f})
endforeach()
if(EXISTS /usr/share/dict/brazilian)
  list(APPEND DIPHONE_ARGS --wordlist /usr/share/dict/brazilian)
endif()
cmake_host_system_information(RESULT DIPHONE_JOBS QUERY NUMBER_OF_LOGICAL_CORES)

set(DIPHONE_OUTPUTS)
foreach(voice "KVLENTA;125" "KVCALMA;165" "KVVOZ;225" "KVRAPIDA;265")
  list(GET voice 0 base)
  list(GET voice 1 rate)
  add_custom_command(
    OUTPUT ${DIPHONE_DIR}/${base}.IND ${DIPHONE_DIR}/${base}.DIF
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIPHONE_DIR}
    COMMAND make-diphones --out ${DIPHONE_DIR} --base ${base} --rate ${rate}
            --jobs ${DIPHONE_JOBS} ${DIPHONE_ARGS}
    DEPENDS make-diphones ${DIPHONE_CORPUS} ${CMAKE_CURRENT_LIST_DIR}/diphone/regras.rgr
            ${CMAKE_CURRENT_LIST_DIR}/diphone/portug.exc
    COMMENT "Rendering the diphone database ${base}"
    VERBATIM)
  list(APPEND DIPHONE_OUTPUTS ${DIPHONE_DIR}/${base}.IND ${DIPHONE_DIR}/${base}.DIF)
endforeach()
add_custom_target(diphones ALL DEPENDS ${DIPHONE_OUTPUTS})

# SPDX-License-Identifier: GPL-3.0-or-later
# Copies what the Linux build generated (voice data, recorded waves, lessons,
# settings) into the Windows build folder.
if(NOT EXISTS ${FROM}/drive_c)
  message(FATAL_ERROR "no Linux build data in ${FROM}: build it first (scripts/setup.sh)")
endif()
file(COPY ${FROM}/drive_c DESTINATION ${TO})
file(GLOB top ${FROM}/*.wav ${FROM}/*.WAV ${FROM}/DIGITA*.DAT)
file(COPY ${top} DESTINATION ${TO})

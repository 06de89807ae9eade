# SPDX-License-Identifier: GPL-3.0-or-later
# The diphone voice's translator files, in its default directory c:\kvsys\som\difones.
foreach(f regras.rgr portug.exc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/diphone/${f} ${DRIVE_C}/kvsys/som/difones/${f} COPYONLY)
endforeach()

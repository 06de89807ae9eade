# SPDX-License-Identifier: GPL-3.0-or-later
# The five lesson files sit in the program's working directory, which is the
# build root.
foreach(n 1 2 3 4 5)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/DIGITA${n}.DAT ${CMAKE_BINARY_DIR}/DIGITA${n}.DAT COPYONLY)
endforeach()

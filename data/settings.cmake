# SPDX-License-Identifier: GPL-3.0-or-later
# The shipped default settings, in the directory the program reads them
# from (c:\windows).
configure_file(${CMAKE_CURRENT_LIST_DIR}/KORAVI.INI ${DRIVE_C}/windows/KORAVI.INI COPYONLY)

# SPDX-License-Identifier: GPL-3.0-or-later
# The sanitizer build (-DTECLORA_SANITIZE=ON, see scripts/test-sanitize):
# AddressSanitizer with its leak checker and UndefinedBehaviorSanitizer,
# every report fatal, library assertions on.
set(TECLORA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${TECLORA_SANITIZE_FLAGS})
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=address,undefined)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
file(READ ${CMAKE_CURRENT_LIST_DIR}/lsan.supp TECLORA_LSAN_SUPPRESSIONS)
string(REGEX REPLACE "#[^\n]*\n" "" TECLORA_LSAN_SUPPRESSIONS "${TECLORA_LSAN_SUPPRESSIONS}")
string(REPLACE "\n" "\\n" TECLORA_LSAN_SUPPRESSIONS "${TECLORA_LSAN_SUPPRESSIONS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/defaults.cpp.in ${CMAKE_BINARY_DIR}/sanitizer_defaults.cpp @ONLY)

# Called once every target exists: the defaults go into every program, the
# report check into every test program. A shared library leaves the
# sanitizers' names to the program that loads it, which holds their runtime.
function(teclora_sanitize_programs)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        target_link_options(${t} PRIVATE "LINKER:-z,undefs")
      endif()
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      target_sources(${t} PRIVATE ${CMAKE_BINARY_DIR}/sanitizer_defaults.cpp)
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(libs MATCHES "GTest::")
        target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/sanitize/child_reports.cpp)
      endif()
    endforeach()
  endwhile()
endfunction()

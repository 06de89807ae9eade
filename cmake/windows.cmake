# SPDX-License-Identifier: GPL-3.0-or-later
# The native Windows build (cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake).
# The data generators need libespeak-ng and run on the Linux side: the
# Linux build's data (TECLORA_LINUX_BUILD) is copied beside the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Debian has no SQLite for mingw-w64: this build keeps no progress history.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 TECLORA_NO_SOXR TECLORA_NO_SQLITE)
# One self-contained program: no mingw runtime DLLs to ship beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
find_package(Threads REQUIRED)
set(TECLORA_LINUX_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "the Linux build whose data is shipped")

set(TECLORA_SYSTEM win32)
set(TECLORA_SYSTEM_LIBS Threads::Threads gdi32 user32 winmm shell32 advapi32 ole32)
set(TECLORA_DESKTOP win32)
set(TECLORA_DESKTOP_LIBS)
set(TECLORA_VOICES_GLOBS src/voices/win32/*.cpp)
set(TECLORA_VOICES_LIBS ole32 uuid)
include(cmake/libraries.cmake)
# Our synthesis library as mbrola.dll, exporting only its C names.
file(GLOB MBROLA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/mbrola/*.cpp)
add_library(kvmbrola SHARED ${MBROLA_SOURCES} ${CMAKE_SOURCE_DIR}/src/mbrola/mbrola.def)
target_include_directories(kvmbrola PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(kvmbrola PROPERTIES OUTPUT_NAME mbrola PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_executable(teclora src/tutor/main.cpp)
target_link_libraries(teclora PRIVATE teclora_tutor teclora_win32)
foreach(tool teclora-say teclora-tts)
  file(GLOB tool_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/${tool}/*.cpp)
  add_executable(${tool} ${tool_sources})
  target_link_libraries(${tool} PRIVATE teclora_tutor teclora_win32)
endforeach()

# The Linux build's data, laid out beside the program as it is there.
add_custom_target(windows_data ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${TECLORA_LINUX_BUILD} -DTO=${CMAKE_BINARY_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/copy-data.cmake
  COMMENT "Copying the voice data of the Linux build")

include(CTest)
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Areas whose tests drive Linux-only pieces (SDL, the program under Xvfb,
  # the voice scorer's measures, a tool of the Linux build).
  set(WIN_SKIP_AREAS sdl e2e win32 tools)
  # Tests that run the programs through a POSIX shell, or load the library
  # with dlopen: scripts/test-windows runs the course and the library under
  # Wine instead.
  set(WIN_SKIP_FILES "/(course_test|progress_course_test|braille_course_test|braille_display_course_test|exploration_course_test|engine_course_test|system_voice_course_test|command_line_test|wave_tools_test|shared_library_test|greeting_test)\\.cpp$")
  file(GLOB TEST_AREAS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${TEST_AREAS})
    get_filename_component(area ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR area IN_LIST WIN_SKIP_AREAS)
      continue()
    endif()
    file(GLOB area_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER area_sources EXCLUDE REGEX "${WIN_SKIP_FILES}")
    if(NOT area_sources)
      continue()
    endif()
    add_executable(teclora_${area}_tests ${area_sources})
    target_link_libraries(teclora_${area}_tests PRIVATE teclora_tutor teclora_win32 gtest gtest_main gmock)
    target_include_directories(teclora_${area}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                               ${CMAKE_SOURCE_DIR}/tests/win32/include)
    target_compile_options(teclora_${area}_tests PRIVATE
      -include ${CMAKE_SOURCE_DIR}/tests/win32/posix_compat.h)
    target_compile_definitions(teclora_${area}_tests PRIVATE
      TECLORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TECLORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(teclora_${area}_tests windows_data)
  endforeach()
  # The Windows services themselves.
  add_executable(teclora_win32_tests ${CMAKE_SOURCE_DIR}/tests/win32/system/system_test.cpp)
  target_link_libraries(teclora_win32_tests PRIVATE teclora_tutor teclora_win32 gtest gtest_main shell32)
  add_dependencies(teclora_win32_tests kvmbrola)
  # The version-4 voice through COM against a service of our own, which the
  # test registers among the machine's classes: scripts/test-windows runs it alone.
  add_library(sapi4_test_server SHARED ${CMAKE_SOURCE_DIR}/tests/win32/sapi4/sapi4_server.cpp
              ${CMAKE_SOURCE_DIR}/tests/win32/sapi4/sapi4_server.def)
  target_include_directories(sapi4_test_server PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(sapi4_test_server PRIVATE ole32 uuid)
  set_target_properties(sapi4_test_server PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_executable(sapi4_com_test ${CMAKE_SOURCE_DIR}/tests/win32/sapi4/sapi4_com_test.cpp)
  target_link_libraries(sapi4_com_test PRIVATE teclora_tutor teclora_win32 gtest gtest_main)
  add_dependencies(sapi4_com_test sapi4_test_server teclora windows_data)
  target_link_libraries(teclora_mbrola_tests PRIVATE teclora_mbrola_core)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/tts/fake_mbrola ${CMAKE_BINARY_DIR}/fake_mbrola)
  add_dependencies(teclora_tts_tests fake_mbrola fake_mbrola_incomplete teclora-tts)
  target_compile_definitions(teclora_tts_tests PRIVATE
    FAKE_MBROLA="$<TARGET_FILE:fake_mbrola>"
    FAKE_MBROLA_INCOMPLETE="$<TARGET_FILE:fake_mbrola_incomplete>")
  target_compile_definitions(teclora_voices_tests PRIVATE
    FAKE_MBROLA="$<TARGET_FILE:fake_mbrola>"
    FAKE_MBROLA_INCOMPLETE="$<TARGET_FILE:fake_mbrola_incomplete>")
  add_dependencies(teclora_voices_tests fake_mbrola kvmbrola)
  add_dependencies(teclora_mbrola_tests kvmbrola)
endif()

# The wave-out device's latencies through the Windows backend.
add_executable(bench_win32_latency ${CMAKE_SOURCE_DIR}/bench/win32/latency.cpp)
target_link_libraries(bench_win32_latency PRIVATE teclora_platform teclora_win32)

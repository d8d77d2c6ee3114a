# Tests are GoogleTest programs run under wine64 (x86_64 only: this machine's
# kernel cannot execute 32-bit code, so the i686 build is built and linked only).
include(GoogleTest)

find_program(OVEL_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine /usr/libexec/wine NO_DEFAULT_PATH)
find_program(OVEL_WINE64 NAMES wine64)

if(OVEL_ARCH STREQUAL "x86_64" AND OVEL_WINE64)
  set(OVEL_RUN_TESTS ON)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OVEL_WINE64})
else()
  set(OVEL_RUN_TESTS OFF)
endif()

# Wine prefixes live in the build tree; scripts/wine-env.sh creates them.
set(OVEL_PREFIX_WIN7 ${CMAKE_BINARY_DIR}/wine/win7)
set(OVEL_PREFIX_WIN8 ${CMAKE_BINARY_DIR}/wine/win8)
set(OVEL_SUITE_DIR ${CMAKE_BINARY_DIR}/bin)

# ovel_add_gtest(<name> SOURCES ... [LIBS ...] [DEPENDS ...] [WIN8] [SERIAL]
#                [LOCKS ...] [TIMEOUT s])
#   WIN8:   run in the prefix pinned to Windows 8 (default: Windows 7).
#   SERIAL: run alone (tests that use machine-wide state of the prefix).
#   LOCKS:  ctest resource locks shared with other tests.
#   DEPENDS: programs and DLLs the test starts or loads, built before it.
function(ovel_add_gtest name)
  cmake_parse_arguments(T "WIN8;SERIAL" "TIMEOUT" "SOURCES;LIBS;DEPENDS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ovel_testsupport GTest::gmock GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # Programs every test may start.
  add_dependencies(${name} ovel_stage_platform)
  if(NOT OVEL_RUN_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(prefix ${OVEL_PREFIX_WIN7})
  set(label win7)
  set(suffix "")
  if(T_WIN8)
    set(prefix ${OVEL_PREFIX_WIN8})
    set(label win8)
    set(suffix ".win8")
  endif()
  set(props ENVIRONMENT "WINEPREFIX=${prefix}" TIMEOUT ${T_TIMEOUT} LABELS ${label})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_SUFFIX "${suffix}"
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${OVEL_SUITE_DIR}
    PROPERTIES ${props})
  if(T_LOCKS)
    # The discovered tests get their locks once they exist: a list value
    # cannot pass through the discovery's properties.
    set(locks_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${locks_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${T_LOCKS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks_file})
  endif()
endfunction()

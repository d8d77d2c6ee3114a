# Tests are GoogleTest programs run under wine64 (x86_64 only: this machine's
# kernel cannot execute 32-bit code, so the i686 build leaves them out).
include(GoogleTest)

find_program(OVEL_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine /usr/libexec/wine NO_DEFAULT_PATH)
find_program(OVEL_WINE64 NAMES wine64)

if(OVEL_ARCH STREQUAL "x86_64" AND OVEL_WINE64)
  set(OVEL_RUN_TESTS ON)
  # Through a launcher that picks the prefix's own X display.
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${OVEL_WINE64})
else()
  set(OVEL_RUN_TESTS OFF)
endif()

# Wine prefixes live in the build tree; scripts/wine-env.sh creates them.
set(OVEL_PREFIX_WIN7 ${CMAKE_BINARY_DIR}/wine/win7)
set(OVEL_PREFIX_WIN8 ${CMAKE_BINARY_DIR}/wine/win8)
set(OVEL_SUITE_DIR ${CMAKE_BINARY_DIR}/bin)

# Test suites (the first argument of TEST, TEST_F, TEST_P, TYPED_TEST...)
# named in the given sources, in order of appearance, and how many cases
# each names.
function(_ovel_gtest_suites out_suites out_counts)
  set(suites)
  set(counts)
  foreach(src ${ARGN})
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS ${path})
      continue()
    endif()
    file(STRINGS ${path} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z_][A-Za-z_0-9]*")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\\([ \t]*([A-Za-z_][A-Za-z_0-9]*)" _ "${line}")
      set(suite ${CMAKE_MATCH_1})
      list(FIND suites ${suite} i)
      if(i EQUAL -1)
        list(APPEND suites ${suite})
        list(APPEND counts 1)
      else()
        list(GET counts ${i} n)
        math(EXPR n "${n} + 1")
        list(REMOVE_AT counts ${i})
        list(INSERT counts ${i} ${n})
      endif()
    endforeach()
  endforeach()
  set(${out_suites} ${suites} PARENT_SCOPE)
  set(${out_counts} ${counts} PARENT_SCOPE)
endfunction()

# Tests that read the screen (what another process drew; the ovel_screen
# lock), tests that change state of the whole prefix (SERIAL, the
# ovel_prefix_machine_state lock) and tests that run a command server (its
# per-user mutex and window, the launcher's global objects and the
# machine-wide settings; the ovel_cmdserver lock) each hold a screen: a ctest resource
# "screen_<prefix>" of one slot, one per copy of the prefix that
# scripts/test.sh made, each with a wineserver and an X display of its own
# (scripts/wine-run.sh runs the test in its screen's copy). No other test
# runs in that copy meanwhile, so those locks need not be held. Tests that
# show windows but read only their own windows' device contexts
# (SHOWS_WINDOWS) need no screen. Other locks stay locks: they guard files
# in the build's folders, which every prefix shares (ovel_command_log: the
# command log file beside a server or client; ovel_touch_checksum: the touch
# tool's checksum file above the suite's folder; ovel_boot_marker: the boot
# marker beside the suite's programs).
set(OVEL_PREFIX_LOCKS ovel_screen ovel_prefix_machine_state ovel_cmdserver)
set(OVEL_CHAIN_COST 1000)
macro(_ovel_screen_props prefix)
  set(T_GROUPS "")
  set(T_PREFIX_LOCKS "")
  set(own_prefix ${T_SERIAL})
  foreach(lock IN LISTS T_LOCKS)
    if(lock IN_LIST OVEL_PREFIX_LOCKS)
      set(own_prefix ON)
    else()
      list(APPEND T_PREFIX_LOCKS "${lock}")
    endif()
  endforeach()
  if(own_prefix)
    set(T_GROUPS "screen_${prefix}:1")
  endif()
endmacro()

# A shell desktop (testsupport::ShellDesktop; the real engine harness makes
# one) is a window at the top left of the prefix's screen that would cover
# the windows tests read there: a program that makes them and reads no
# pixels itself runs on the prefix's second screen (scripts/wine-run.sh).
macro(_ovel_shell_screen_props)
  set(T_SHELL_PROPS "")
  if((T_SHELL_DESKTOP OR "ovel_real_engine_harness" IN_LIST T_LIBS)
     AND NOT "ovel_screen" IN_LIST T_LOCKS AND NOT T_SHOWS_WINDOWS)
    set(T_SHELL_PROPS ENVIRONMENT_MODIFICATION "OVEL_SHELL_SCREEN=set:1")
  endif()
endmacro()

# Each case its own ctest test (ovel_add_gtest's EACH_CASE), in the
# caller's scope.
macro(_ovel_gtest_each_case)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  foreach(prefix IN LISTS T_PREFIXES)
    set(suffix "")
    if(prefix STREQUAL "win8")
      set(suffix ".win8")
    endif()
    string(TOUPPER ${prefix} up)
    set(props ENVIRONMENT "WINEPREFIX=${OVEL_PREFIX_${up}}" TIMEOUT ${T_TIMEOUT} LABELS ${prefix} ${T_SHELL_PROPS})
    if(T_CHAINED)
      list(APPEND props COST ${OVEL_CHAIN_COST})
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${name}."
      TEST_SUFFIX "${suffix}"
      TEST_LIST ${name}_${prefix}_TESTS
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${OVEL_SUITE_DIR}
      PROPERTIES ${props})
  endforeach()
  if(T_LOCKS OR T_SERIAL)
    # The discovered tests get their locks once they exist: a list value
    # cannot pass through the discovery's properties.
    set(locks_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${locks_file} "")
    foreach(prefix IN LISTS T_PREFIXES)
      set(list "\${${name}_${prefix}_TESTS}")
      _ovel_screen_props(${prefix})
      if(T_PREFIX_LOCKS)
        file(APPEND ${locks_file}
          "if(NOT \"${list}\" STREQUAL \"\")\n  set_tests_properties(${list} PROPERTIES RESOURCE_LOCK \"${T_PREFIX_LOCKS}\")\nendif()\n")
      endif()
      if(T_GROUPS)
        file(APPEND ${locks_file}
          "if(NOT \"${list}\" STREQUAL \"\")\n  set_tests_properties(${list} PROPERTIES RESOURCE_GROUPS \"${T_GROUPS}\")\nendif()\n")
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks_file})
  endif()
endmacro()

# ovel_add_gtest(<name> SOURCES ... [LIBS ...] [DEPENDS ...]
#                [WIN8 | PREFIXES win7 win8] [SERIAL] [LOCKS ...] [TIMEOUT s]
#                [EACH_CASE] [SHOWS_WINDOWS] [SHELL_DESKTOP])
#   PREFIXES: the Wine prefixes the program runs in: win7 (the default) and/or
#             win8 (pinned to Windows 8). WIN8 is short for PREFIXES win8.
#   SERIAL:   run alone in the prefix (tests that use machine-wide state of
#             the prefix: window titles, named objects, services): each runs
#             on a screen, a copy of the prefix where nothing else runs.
#             The lock ovel_prefix_machine_state does the same.
#   LOCKS:    ctest resource locks shared with other tests. ovel_screen is
#             for tests that read the screen (what another process drew):
#             each runs on a screen of its own, a copy of its prefix.
#   SHOWS_WINDOWS: the tests show windows but read only their own
#             windows' device contexts: they need no screen.
#   DEPENDS:  programs and DLLs the test starts or loads, built before it.
#   TIMEOUT:  seconds for each ctest test (one test suite; default 300).
#   EACH_CASE: every case is a ctest test and a process of its own,
#             <name>.<Suite>.<Case> (found by listing the program's cases when
#             ctest starts; TIMEOUT default 120), for programs whose cases
#             need a fresh process.
#   SHELL_DESKTOP: the tests make shell desktops (implied by linking
#             ovel_real_engine_harness): without ovel_screen or
#             SHOWS_WINDOWS they run on the prefix's second screen.
#   SHARDS n: each suite runs as n ctest tests, <name>.<Suite>.<i>of<n>, each
#             a process for its share of the suite's cases (gtest's sharding),
#             for long suites whose cases share a process's set-up.
#   SOURCES that are shared objects (ovel_shared_objects, cmake/OvelObjects.cmake)
#             are linked as the objects compiled once for every program.
#
# Each test suite of the program is one ctest test, <name>.<Suite>, which runs
# the program once for the suite's cases; in the Windows 8 prefix the name
# ends in ".win8". The suites are read from the sources; the last one also
# runs every case no other filter names, so a suite the scan misses still
# runs. `ctest -R <name>` runs a program, `ctest -R <Suite>` a suite; the
# gtest output (ctest --output-on-failure) names the failing case.
set(_OVEL_GTEST_OPTIONS WIN8 SERIAL EACH_CASE SHOWS_WINDOWS SHELL_DESKTOP)
set(_OVEL_GTEST_ONE_VALUE TIMEOUT SHARDS)
set(_OVEL_GTEST_MULTI_VALUE SOURCES LIBS DEPENDS LOCKS PREFIXES)
function(ovel_add_gtest name)
  cmake_parse_arguments(T "${_OVEL_GTEST_OPTIONS}" "${_OVEL_GTEST_ONE_VALUE}" "${_OVEL_GTEST_MULTI_VALUE}" ${ARGN})
  # Sources shared by several programs (ovel_shared_objects) as their objects.
  ovel_shared_sources(sources ${T_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ovel_testsupport GTest::gmock GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # Programs every test may start.
  add_dependencies(${name} ovel_stage_platform)
  if(NOT OVEL_RUN_TESTS)
    return()
  endif()
  if(T_WIN8)
    list(APPEND T_PREFIXES win8)
  endif()
  if(NOT T_PREFIXES)
    set(T_PREFIXES win7)
  endif()
  _ovel_shell_screen_props()
  # Tests that hold a lock run one after another: that chain starts first,
  # beside everything else, not at the end of the run.
  set(T_CHAINED OFF)
  foreach(lock IN LISTS T_LOCKS)
    if(NOT lock IN_LIST OVEL_PREFIX_LOCKS)
      set(T_CHAINED ON)
    endif()
  endforeach()
  if(T_EACH_CASE)
    _ovel_gtest_each_case()
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()

  _ovel_gtest_suites(suites counts ${T_SOURCES})
  # One filter per suite (plain, typed "Suite/0." and parameterised
  # "Instance/Suite."); the last suite's filter is "everything else".
  set(filters)
  set(all)
  list(LENGTH suites n)
  set(i 0)
  foreach(suite IN LISTS suites)
    math(EXPR i "${i} + 1")
    set(own "${suite}.*:${suite}/*:*/${suite}.*")
    if(i LESS n)
      list(APPEND filters "--gtest_filter=${own}")
      string(APPEND all "${own}:")
    elseif(n GREATER 1)
      string(REGEX REPLACE ":$" "" all "${all}")
      list(APPEND filters "--gtest_filter=-${all}")
    else()
      list(APPEND filters "*")
    endif()
  endforeach()
  if(n EQUAL 0)
    set(suites all)
    set(counts 1)
    set(filters "*")
  endif()

  foreach(prefix IN LISTS T_PREFIXES)
    set(suffix "")
    if(prefix STREQUAL "win8")
      set(suffix ".win8")
    endif()
    string(TOUPPER ${prefix} up)
    _ovel_screen_props(${prefix})
    set(i 0)
    foreach(suite IN LISTS suites)
      list(GET filters ${i} filter)
      if(filter STREQUAL "*")
        set(filter "")
      endif()
      list(GET counts ${i} cases)
      math(EXPR i "${i} + 1")
      set(shards 1)
      if(T_SHARDS AND cases GREATER 1)
        set(shards ${T_SHARDS})
        if(shards GREATER cases)
          set(shards ${cases})
        endif()
      endif()
      math(EXPR last "${shards} - 1")
      foreach(shard RANGE ${last})
        set(env "WINEPREFIX=${OVEL_PREFIX_${up}}")
        if(shards GREATER 1)
          math(EXPR nth "${shard} + 1")
          set(test ${name}.${suite}.${nth}of${shards}${suffix})
          list(APPEND env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard}")
        else()
          set(test ${name}.${suite}${suffix})
        endif()
        add_test(NAME ${test} COMMAND ${name} ${filter} WORKING_DIRECTORY ${OVEL_SUITE_DIR})
        # Tests whose state other tests wait for start first.
        set(cost ${cases})
        if(T_CHAINED)
          math(EXPR cost "${cases} + ${OVEL_CHAIN_COST}")
        elseif(T_SERIAL OR T_LOCKS)
          math(EXPR cost "${cases} * 4")
        endif()
        set_tests_properties(${test} PROPERTIES
          ENVIRONMENT "${env}"
          TIMEOUT ${T_TIMEOUT}
          LABELS "${prefix};${name}"
          COST ${cost}
          ${T_SHELL_PROPS})
        if(T_PREFIX_LOCKS)
          set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${T_PREFIX_LOCKS}")
        endif()
        if(T_GROUPS)
          set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "${T_GROUPS}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# ovel_add_window_test(<name> [FOLDER <dir>] [STAGE <target>...] [ART <table>...]
#                      [TEXTS <file>... [TEXTS_DIR <subfolder>]]
#                      <arguments of ovel_add_gtest>)
# A test program of windows, as ovel_add_gtest makes it, with the test
# sources' folder on its include path and what a window module finds beside
# its host:
#   FOLDER:    the program's own folder (its RUNTIME_OUTPUT_DIRECTORY).
#   STAGE:     programs and DLLs copied into FOLDER by <name>_files, on every
#              build (not only when the test program relinks: a rebuilt DLL
#              alone must reach the folder too).
#   ART:       picture tables drawn into the program's resources; their
#              art_probes.h is on the include path.
#   TEXTS:     language files written below FOLDER, in TEXTS_DIR (default
#              res).
function(ovel_add_window_test name)
  cmake_parse_arguments(W "${_OVEL_GTEST_OPTIONS}" "FOLDER;TEXTS_DIR;${_OVEL_GTEST_ONE_VALUE}"
    "STAGE;ART;TEXTS;${_OVEL_GTEST_MULTI_VALUE}" ${ARGN})
  if((W_STAGE OR W_TEXTS) AND NOT W_FOLDER)
    message(FATAL_ERROR "ovel_add_window_test(${name}): STAGE and TEXTS need a FOLDER")
  endif()
  if(W_STAGE)
    set(files)
    foreach(target IN LISTS W_STAGE)
      list(APPEND files $<TARGET_FILE:${target}>)
    endforeach()
    add_custom_target(${name}_files
      COMMAND ${CMAKE_COMMAND} -E make_directory ${W_FOLDER}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${W_FOLDER}
      DEPENDS ${W_STAGE})
    list(APPEND W_DEPENDS ${name}_files)
  endif()
  # The arguments of ovel_add_gtest as they were given.
  set(args)
  foreach(option IN LISTS _OVEL_GTEST_OPTIONS)
    if(W_${option})
      list(APPEND args ${option})
    endif()
  endforeach()
  foreach(key IN LISTS _OVEL_GTEST_ONE_VALUE _OVEL_GTEST_MULTI_VALUE)
    if(DEFINED W_${key})
      list(APPEND args ${key} ${W_${key}})
    endif()
  endforeach()
  ovel_add_gtest(${name} ${args})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(W_ART)
    set(art ${CMAKE_CURRENT_BINARY_DIR}/${name}-art)
    ovel_generate_art(${name} TABLE ${W_ART} OUT ${art})
    target_include_directories(${name} PRIVATE ${art})
  endif()
  if(W_FOLDER)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${W_FOLDER})
  endif()
  if(W_TEXTS)
    if(NOT W_TEXTS_DIR)
      set(W_TEXTS_DIR res)
    endif()
    ovel_language_files(${name} OUT ${W_FOLDER}/${W_TEXTS_DIR} FILES ${W_TEXTS})
  endif()
endfunction()

# One precompiled header for every C++ target of the suite: windows.h and
# the standard headers most sources include, built once (ovel_pch) and
# reused by each target (REUSE_FROM). It is compiled with the suite's global
# flags only; a target's own defines are no hindrance as long as these
# headers do not read them (GCC checks: -Winvalid-pch warns and compiles
# without it). windows.h comes first in every source that would see it
# anyway; a target or source that must include something before windows.h
# (winsock2.h, initguid.h) sets DISABLE_PRECOMPILE_HEADERS or
# SKIP_PRECOMPILE_HEADERS.
#
# With the compiler cache, scripts/build.sh sets the sloppiness that ccache
# needs for precompiled headers.
option(OVEL_PCH "Precompile the common system and standard headers" ON)

set(OVEL_PCH_HEADERS
  <windows.h>
  <algorithm> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <cwchar>
  <functional> <map> <memory> <mutex> <optional> <string> <vector>)

# Targets not to give the header: the third-party code, compiled as it comes.
set(_ovel_pch_foreign tinyxml hidapi gtest gtest_main gmock gmock_main)

# Every target defined in a folder and the folders below it (here and in
# cmake/OvelRuntime.cmake).
function(ovel_targets_in out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    ovel_targets_in(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(ovel_precompile_headers)
  if(NOT OVEL_PCH)
    return()
  endif()
  add_library(ovel_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/ovel_pch.cpp)
  target_precompile_headers(ovel_pch PRIVATE ${OVEL_PCH_HEADERS})
  ovel_targets_in(targets ${CMAKE_SOURCE_DIR})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t STREQUAL "ovel_pch" OR t IN_LIST _ovel_pch_foreign
       OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM ovel_pch)
  endforeach()
endfunction()

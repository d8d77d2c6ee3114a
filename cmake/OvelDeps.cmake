# Third-party code built from Debian's source packages with the cross compiler.
# TinyXML and hidapi are unpacked by scripts/setup.sh; GoogleTest comes from
# Debian's googletest package (/usr/src/googletest).

set(_tinyxml ${OVEL_DEPS_DIR}/tinyxml)
if(NOT EXISTS ${_tinyxml}/tinyxml.cpp)
  message(FATAL_ERROR "TinyXML sources not found in ${_tinyxml}: run scripts/setup.sh")
endif()
add_library(tinyxml STATIC
  ${_tinyxml}/tinystr.cpp ${_tinyxml}/tinyxml.cpp
  ${_tinyxml}/tinyxmlerror.cpp ${_tinyxml}/tinyxmlparser.cpp)
target_include_directories(tinyxml SYSTEM PUBLIC ${_tinyxml})
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
target_compile_options(tinyxml PRIVATE -w)
set_target_properties(tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(_hidapi ${OVEL_DEPS_DIR}/hidapi)
if(NOT EXISTS ${_hidapi}/windows/hid.c)
  message(FATAL_ERROR "hidapi sources not found in ${_hidapi}: run scripts/setup.sh")
endif()
add_library(hidapi STATIC ${_hidapi}/windows/hid.c)
target_include_directories(hidapi SYSTEM PUBLIC ${_hidapi}/hidapi ${_hidapi}/windows)
target_compile_options(hidapi PRIVATE -w)
target_link_libraries(hidapi PUBLIC setupapi cfgmgr32)

if(OVEL_BUILD_TESTS)
  set(OVEL_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources (Debian googletest package)")
  if(NOT EXISTS ${OVEL_GTEST_SRC}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${OVEL_GTEST_SRC}: run scripts/setup.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${OVEL_GTEST_SRC} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
endif()

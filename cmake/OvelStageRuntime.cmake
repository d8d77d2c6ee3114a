# Copies the runtime DLLs (DLLS, separated by "|") into every folder of the
# build (BUILD_DIR) that holds a program or DLL, less CMakeFiles and the Wine
# prefixes in wine/ (whose drives lead out of the build):
#   cmake -DBUILD_DIR=<dir> -DDLLS=<dll>|<dll> -P OvelStageRuntime.cmake
cmake_minimum_required(VERSION 3.20)  # links are not followed
string(REPLACE "|" ";" dlls "${DLLS}")
set(patterns "*.[eE][xX][eE]" "*.[dD][lL][lL]")
list(TRANSFORM patterns PREPEND "${BUILD_DIR}/" OUTPUT_VARIABLE top_patterns)
file(GLOB modules LIST_DIRECTORIES false ${top_patterns})
file(GLOB entries LIST_DIRECTORIES true "${BUILD_DIR}/*")
foreach(entry IN LISTS entries)
  get_filename_component(name "${entry}" NAME)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}" AND NOT name MATCHES "^(CMakeFiles|wine)$")
    list(TRANSFORM patterns PREPEND "${entry}/" OUTPUT_VARIABLE sub_patterns)
    file(GLOB_RECURSE more LIST_DIRECTORIES false ${sub_patterns})
    list(APPEND modules ${more})
  endif()
endforeach()
set(folders)
foreach(module IN LISTS modules)
  if(module MATCHES "/CMakeFiles/")
    continue()
  endif()
  # Pictures are staged under DLL names too.
  file(READ "${module}" magic LIMIT 2 HEX)
  if(magic STREQUAL "4d5a")
    get_filename_component(folder "${module}" DIRECTORY)
    list(APPEND folders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  file(COPY ${dlls} DESTINATION "${folder}")
endforeach()

# Copies the runtime DLLs (DLLS, separated by "|") into every folder of the
# build (BUILD_DIR) that holds a program or DLL, less CMakeFiles and the Wine
# prefixes in wine/:
#   cmake -DBUILD_DIR=<dir> -DDLLS=<dll>|<dll> -P OvelStageRuntime.cmake
string(REPLACE "|" ";" dlls "${DLLS}")
file(GLOB_RECURSE modules LIST_DIRECTORIES false
  "${BUILD_DIR}/*.[eE][xX][eE]" "${BUILD_DIR}/*.[dD][lL][lL]")
set(folders)
foreach(module IN LISTS modules)
  file(RELATIVE_PATH rel "${BUILD_DIR}" "${module}")
  if(rel MATCHES "(^|/)CMakeFiles/" OR rel MATCHES "^wine/")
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

# Shared part of the MinGW-w64 toolchain files. Expects OVEL_MINGW_TRIPLE.
set(CMAKE_C_COMPILER   ${OVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${OVEL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${OVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # 32-bit code unwinds through DWARF-2 tables, which each module registers
  # with the unwinder it links; one shared unwinder for every module
  # (mingw-i686-runtime.cmake, loaded after CMake's platform rules).
  set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-i686-runtime.cmake)
  # A build folder configured when this build linked with -static keeps the
  # flag in its cache, which would win over the shared unwinder.
  foreach(_kind EXE SHARED MODULE)
    if("$CACHE{CMAKE_${_kind}_LINKER_FLAGS}" STREQUAL "-static")
      unset(CMAKE_${_kind}_LINKER_FLAGS CACHE)
    endif()
  endforeach()
else()
  # No MinGW runtime DLL ships beside the 64-bit modules, which unwind through
  # Windows' own tables: libgcc, libstdc++ and winpthread are linked
  # statically (Windows import libraries stay import libraries under -static).
  set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
endif()

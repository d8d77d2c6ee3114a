# Shared part of the MinGW-w64 toolchain files. Expects OVEL_MINGW_TRIPLE.
set(CMAKE_C_COMPILER   ${OVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${OVEL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${OVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# No MinGW runtime DLL ships beside the suite: libgcc, libstdc++ and
# winpthread are linked statically (Windows import libraries stay import
# libraries under -static).
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

#!/usr/bin/env bash
# Configures and builds the suite for x86_64 and i686 into build/<arch>.
#   scripts/build.sh [x86_64|i686 ...]
# OVEL_BUILD_ROOT: build folder (default: build/ in the tree).
# OVEL_TARGETS: build only these targets (space-separated).
# OVEL_BUILD_TESTS=ON|OFF: build the tests (default: x86_64 only).
# OVEL_BUILD_STANDINS=ON|OFF: build the stand-ins and the simulated notebook
#   of platform/ (default ON; the tests need them).
# OVEL_DEBUG_INFO=ON|OFF: debug information (default: off when CI=true).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x86_64 i686)
jobs=${OVEL_JOBS:-$(nproc)}
# The compiler cache lives outside the checkout and hashes paths relative to
# it, so another clone of the tree reuses it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ovel-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# The precompiled header (cmake/OvelPch.cmake) is cacheable only with these:
# its macros and time macros are not seen in a source's preprocessed text,
# and it is newer than the configure step's files.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Each file's hash is kept between compilations (the precompiled header is
# large; every compilation that uses it would hash it again).
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-1}"
# Debian source packages (scripts/setup.sh) from the cache outside the
# checkout; a checkout that still holds its own .deps/src uses that.
deps="${OVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ovel-deps}/src"
if [ ! -f "$deps/tinyxml.dir" ] && [ -f "$root/.deps/src/tinyxml.dir" ]; then deps="$root/.deps/src"; fi
# CI builds leave out debug information.
debug_info=ON
[ "${CI:-}" = true ] && debug_info=OFF
debug_info=${OVEL_DEBUG_INFO:-$debug_info}
for arch in "${archs[@]}"; do
  dir="${OVEL_BUILD_ROOT:-$root/build}/$arch"
  # The i686 build makes the deliverables only: its tests cannot run here.
  tests=ON
  [ "$arch" = i686 ] && tests=OFF
  tests=${OVEL_BUILD_TESTS:-$tests}
  standins=${OVEL_BUILD_STANDINS:-ON}
  if [ ! -f "$dir/build.ninja" ] ||
     ! grep -qx "OVEL_BUILD_TESTS:BOOL=$tests" "$dir/CMakeCache.txt" ||
     ! grep -qx "OVEL_BUILD_STANDINS:BOOL=$standins" "$dir/CMakeCache.txt" ||
     ! grep -qx "OVEL_DEBUG_INFO:BOOL=$debug_info" "$dir/CMakeCache.txt" ||
     ! grep -qx "OVEL_DEPS_DIR:PATH=$deps" "$dir/CMakeCache.txt"; then
    cmake -S "$root" -B "$dir" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOVEL_BUILD_TESTS=$tests -DOVEL_BUILD_STANDINS=$standins -DOVEL_DEBUG_INFO=$debug_info -DOVEL_DEPS_DIR="$deps" >/dev/null
  fi
  echo "build: $arch"
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" ${OVEL_TARGETS:+--target $OVEL_TARGETS}
done

#!/usr/bin/env bash
# Configures and builds the suite for x86_64 and i686 into build/<arch>.
#   scripts/build.sh [x86_64|i686 ...]
# OVEL_BUILD_ROOT: build folder (default: build/ in the tree).
# OVEL_TARGETS: build only these targets (space-separated).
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
for arch in "${archs[@]}"; do
  dir="${OVEL_BUILD_ROOT:-$root/build}/$arch"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  echo "build: $arch"
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" ${OVEL_TARGETS:+--target $OVEL_TARGETS}
done

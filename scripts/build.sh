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

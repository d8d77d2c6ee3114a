#!/usr/bin/env bash
# Sets up the machine, builds x86_64 and i686, and runs the tests under Wine
# (x86_64 only: this kernel cannot execute 32-bit code). Extra arguments go to
# ctest, e.g. scripts/test.sh -R harness. OVEL_BUILD_ROOT and OVEL_TARGETS
# as for scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${OVEL_SKIP_SETUP:-0}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then "$root/scripts/setup.sh"; else sudo "$root/scripts/setup.sh"; fi
fi
"$root/scripts/build.sh" x86_64 i686

. "$root/scripts/wine-env.sh"
wine_env_init "${OVEL_BUILD_ROOT:-$root/build}/x86_64"
trap wine_stop EXIT
echo "test: starting Xvfb and Wine prefixes"
wine_start

echo "test: running tests"
ctest --test-dir "${OVEL_BUILD_ROOT:-$root/build}/x86_64" --output-on-failure --timeout 300 \
  -j "${OVEL_TEST_JOBS:-$(nproc)}" "$@"

#!/usr/bin/env bash
# Builds the benchmarks (x86_64) and runs them under Wine with Xvfb.
# OVEL_BUILD_ROOT as for scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OVEL_BUILD_ROOT:-$root/build}/x86_64"

OVEL_TARGETS="cmd_roundtrip_bench ${OVEL_TARGETS:-}" "$root/scripts/build.sh" x86_64

. "$root/scripts/wine-env.sh"
wine_env_init "$build"
trap wine_stop EXIT
echo "bench: starting Xvfb and Wine prefixes"
wine_start

echo "bench: command round trip"
(cd "$build/bin/bench" && "$WINE64" cmd_roundtrip_bench.exe)

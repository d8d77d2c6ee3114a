#!/usr/bin/env bash
# Builds the benchmarks (x86_64) and runs them under Wine with Xvfb.
# OVEL_BUILD_ROOT as for scripts/build.sh. OVEL_SOAK=full runs the full soak
# and fault run of the command server (default: its quick version),
# OVEL_SOAK=off leaves it out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OVEL_BUILD_ROOT:-$root/build}/x86_64"

OVEL_TARGETS="cmd_roundtrip_bench cmd_soak ${OVEL_TARGETS:-}" "$root/scripts/build.sh" x86_64

. "$root/scripts/wine-env.sh"
wine_env_init "$build"
trap wine_stop EXIT
echo "bench: starting Xvfb and Wine prefixes"
wine_start

echo "bench: command round trip"
(cd "$build/bin/bench" && "$WINE64" cmd_roundtrip_bench.exe)

# The soak prints its figures; a finding (crash, hang, lost setting, hostile
# request answered) makes this script fail after it.
status=0
case "${OVEL_SOAK:-quick}" in
  off) ;;
  full) echo "bench: soak and fault run (full)"
        (cd "$build/bin/bench" && "$WINE64" cmd_soak.exe) || status=$? ;;
  *)    echo "bench: soak and fault run (quick)"
        (cd "$build/bin/bench" && "$WINE64" cmd_soak.exe --quick) || status=$? ;;
esac
exit "$status"

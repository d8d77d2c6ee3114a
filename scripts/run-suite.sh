#!/usr/bin/env bash
# Sets up the machine, builds the suite and brings it up under Wine on the
# simulated notebook, in the Windows 7 prefix of build/x86_64.
#   scripts/run-suite.sh          set up, build, start
#   scripts/run-suite.sh --stop   stop Wine and Xvfb started by an earlier run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
state="${OVEL_BUILD_ROOT:-$root/build}/x86_64/run-suite.env"

. "$root/scripts/wine-env.sh"
wine_env_init "${OVEL_BUILD_ROOT:-$root/build}/x86_64"

if [ "${1:-}" = "--stop" ]; then
  if [ -f "$state" ]; then . "$state"; fi
  wine_stop
  rm -f "$state"
  echo "run-suite: stopped"
  exit 0
fi

if [ "${OVEL_SKIP_SETUP:-0}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then "$root/scripts/setup.sh"; else sudo "$root/scripts/setup.sh"; fi
fi
"$root/scripts/build.sh" x86_64 i686

wine_start
printf 'OVEL_XVFB_PID=%s\nDISPLAY=%s\n' "${OVEL_XVFB_PID:-}" "$DISPLAY" > "$state"

bin="${OVEL_BUILD_ROOT:-$root/build}/x86_64/bin"
echo "run-suite: Wine prefix $WINEPREFIX (Windows 7), display $DISPLAY"
echo "run-suite: built programs and libraries in $bin:"
(cd "$bin" && ls -1 *.exe *.dll 2>/dev/null | grep -v -E '_tests(_win8)?\.exe$|^harness_' | sed 's/^/  /')
echo "run-suite: the suite's start-up programs are not built yet; nothing else to start."
echo "run-suite: stop with: scripts/run-suite.sh --stop"

#!/usr/bin/env bash
# Builds x86_64 whole (the soak needs the suite and its stand-ins) and runs
# the benchmarks under Wine with Xvfb.
# OVEL_BUILD_ROOT as for scripts/build.sh. OVEL_SOAK=full runs the full soak
# and fault run of the command server (default: its quick version),
# OVEL_SOAK=off leaves it out.
# OVEL_IDLE=off leaves out the idle run of the suite; OVEL_IDLE_SECONDS sets
# its idle window (default 60 s; its figures are per minute either way).
# OVEL_SESSION_BENCH=off leaves out the sessions of the settings window (the
# main program's memory after every page, sub-page and popup was shown).
# OVEL_WINDOW_BENCH=off leaves out the window-open benchmark (default: on;
# OVEL_WINDOW_ROUNDS rounds, default 7), which brings the suite up with
# scripts/run-suite.sh (its own build and prefixes) in each Windows version.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OVEL_BUILD_ROOT:-$root/build}/x86_64"

# The whole x86_64 build: the soak drives the real engine through the whole
# catalogue and needs every module and stand-in of the suite beside it (a
# build of the benchmarks' targets alone left those out on a fresh checkout,
# and the soak then ran against half a suite).
OVEL_TARGETS= "$root/scripts/build.sh" x86_64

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

# The suite's programs and modules in folder $1 out of the page cache, once
# the suite is up and before the settings window opens: how many pages of a
# module a read maps depends on how the file sits in the page cache (just
# linked or copied, or read back from the disk): the settings window's
# module, freshly built, was resident by up to 1 MB more in one of two builds
# that read the same resources of it. Read back from the disk, the figures
# count what the programs read. Files mapped now stay as they are.
_evict_suite_files() {
  local file
  while IFS= read -r -d '' file; do
    sync "$file" 2>/dev/null || true
    dd if="$file" iflag=nocache count=0 status=none 2>/dev/null || true
  done < <(find "$1" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0)
}

# ---- idle cost and memory of the suite ----
# The suite brought up by the run command (its own build and prefix), left
# alone with the main program hidden; the benchmark starts the bare program
# in that prefix and prints the CPU ticks and resident sets. The suite's
# start-up work (the first pushes, thread-pool workers ending) is left 30 s
# to finish first.
if [ "${OVEL_IDLE:-on}" != off ]; then
  echo "bench: idle suite"
  OVEL_TARGETS=idle_bench "$root/scripts/build.sh" x86_64
  run_root="${OVEL_BUILD_ROOT:-$root/build}/run"
  trap '"$root/scripts/run-suite.sh" --stop >/dev/null 2>&1 || true; wine_stop' EXIT
  if OVEL_SKIP_SETUP=1 "$root/scripts/run-suite.sh" --no-window | sed -n 's/^run-suite: \(Wine prefix\|the suite\)/bench: \1/p'; then
    run_prefix=$(. "$run_root/run-suite.env" && echo "$OVEL_RUN_PREFIX")
    (cd "$build/bin/bench" && WINEPREFIX="$run_prefix" "$WINE64" idle_bench.exe \
      --seconds "${OVEL_IDLE_SECONDS:-60}" --settle 30 --threads) || status=$?
    # The main program again after one open and close of the settings
    # window (what the closed window leaves resident).
    echo "bench: idle suite after one open and close of the settings window"
    run_bin=$(cd "$run_root/x86_64/bin" && pwd)
    _evict_suite_files "$run_bin"
    (cd "$build/bin/bench" && WINEPREFIX="$run_prefix" "$WINE64" idle_bench.exe --seconds 10 --settle 10 \
      --after-window "Z:${run_bin//\//\\}\\OvelSettings.exe" "_Korvane Settings Hub") || status=$?
  else
    echo "bench: the suite did not come up" >&2
    status=1
  fi
  "$root/scripts/run-suite.sh" --stop >/dev/null 2>&1 || true
fi

# ---- the main program after whole sessions of the settings window ----
# The suite up with the main program hidden (the run command), then sessions
# that open the settings window, show each of its pages, sub-pages and
# popups (the run command's simshot tour) and close it again: the figures of
# the main program hidden again after one session and after five, next to a
# bare program's, in each Windows version.
_window_session_bench() {
  local version=$1 title=$2 run_root="${OVEL_BUILD_ROOT:-$root/build}/run" flag="" sessions label
  [ "$version" = win8 ] && flag=--win8
  echo "bench: settings window sessions ($version): bringing the suite up"
  (unset DISPLAY; OVEL_SKIP_SETUP="${OVEL_SKIP_SETUP:-1}" "$root/scripts/run-suite.sh" $flag --no-window >/dev/null) ||
    return 1
  local OVEL_RUN_PREFIX="" OVEL_RUN_XVFB_DISPLAY="" result=0
  . "$run_root/run-suite.env"
  local bin
  bin=$(cd "$run_root/x86_64/bin" && pwd)
  for sessions in 1 4; do
    if [ "$sessions" = 1 ]; then label="one session"; else label="five sessions (four more)"; fi
    echo "bench: settings window sessions ($version): the main program after $label"
    _evict_suite_files "$bin"
    (cd "$build/bin/bench" && DISPLAY="$OVEL_RUN_XVFB_DISPLAY" WINEPREFIX="$OVEL_RUN_PREFIX" "$WINE64" idle_bench.exe \
       --seconds 10 --settle 10 --after-window "Z:${bin//\//\\}\\OvelSettings.exe" "$title" \
       --tour "Z:${bin//\//\\}\\simshot.exe" --sessions "$sessions") || result=1
  done
  "$root/scripts/run-suite.sh" --stop >/dev/null || true
  return "$result"
}
if [ "${OVEL_SESSION_BENCH:-on}" != off ]; then
  OVEL_TARGETS=idle_bench "$root/scripts/build.sh" x86_64
  trap '"$root/scripts/run-suite.sh" --stop >/dev/null 2>&1 || true; wine_stop' EXIT
  _window_session_bench win7 "_Korvane Settings Hub" || status=1
  _window_session_bench win8 "Settings" || status=1
fi

# ---- window open ----
# The suite up as the run command brings it up, on a display of its own,
# then the window-open benchmark in its prefix; the Windows 8 prefix after
# the Windows 7 one.
_window_open_bench() {
  local version=$1 title=$2 run_root="${OVEL_BUILD_ROOT:-$root/build}/run" flag=""
  [ "$version" = win8 ] && flag=--win8
  echo "bench: window open ($version): bringing the suite up"
  (unset DISPLAY; OVEL_SKIP_SETUP="${OVEL_SKIP_SETUP:-1}" "$root/scripts/run-suite.sh" $flag >/dev/null) || return 1
  local OVEL_RUN_PREFIX="" OVEL_RUN_XVFB_DISPLAY="" result=0
  . "$run_root/run-suite.env"
  local bin
  bin=$(cd "$run_root/x86_64/bin" && pwd)
  (cd "$bin" && DISPLAY="$OVEL_RUN_XVFB_DISPLAY" WINEPREFIX="$OVEL_RUN_PREFIX" \
     "$WINE64" "$build/bin/bench/window_open_bench.exe" "Z:${bin//\//\\}" \
     "$title" --rounds "${OVEL_WINDOW_ROUNDS:-7}" --label "$version") || result=$?
  "$root/scripts/run-suite.sh" --stop >/dev/null || true
  return "$result"
}
if [ "${OVEL_WINDOW_BENCH:-on}" != off ]; then
  _window_open_bench win7 "_Korvane Settings Hub" || status=1
  _window_open_bench win8 "Settings" || status=1
fi
exit "$status"

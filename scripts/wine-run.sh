#!/bin/sh
# Launcher of the test programs.
# - A test that holds a screen runs in that screen's prefix (see below).
# - Tells the program the build's screenshots folder (OVEL_SCREENSHOTS).
# - Runs wine64 with the X display of the test's prefix (scripts/wine-env.sh
#   gives each prefix one and writes it to <prefix>/.ovel-display), so windows
#   of the two prefixes never overlap; a program with OVEL_SHELL_SCREEN=1
#   (one that makes shell desktops and reads no pixels) gets the prefix's
#   second display, <prefix>/.ovel-shell-display, where its desktops cover
#   no window another test reads.
# - Gives Wine the TMPDIR recorded for the prefix's build folder, so that the
#   program reaches the prefix's running server (see scripts/wine-env.sh).
# - The program's output goes through a file that is followed until the
#   program ends: a process it started that lives on (a Wine helper, a server
#   under test) then keeps only that file open, not ctest's pipe, which ctest
#   would wait on until the time-out.
# - A failed run that printed nothing never reached the program's main (every
#   test program prints before its first case): the exit status is shown and
#   the program runs once more.
# A test that reads the screen holds one of ctest's "screen_<version>"
# resources (scripts/test.sh): it runs in that screen's copy of its prefix,
# <build>/wine/s<id>/<version>, which has a display of its own.
if [ -n "${WINEPREFIX:-}" ] && [ "${CTEST_RESOURCE_GROUP_COUNT:-0}" -gt 0 ]; then
  version=${WINEPREFIX##*/}
  eval "screen=\${CTEST_RESOURCE_GROUP_0_SCREEN_$(echo "$version" | tr a-z A-Z):-}"
  screen=${screen#id:}
  screen=${screen%%,*}
  if [ -n "$screen" ] && [ -d "${WINEPREFIX%/*}/s$screen/$version" ]; then
    WINEPREFIX="${WINEPREFIX%/*}/s$screen/$version"
    export WINEPREFIX
    own_prefix=1
  fi
fi
# Programs an earlier test left running in this test's own copy of the prefix
# (a test that reached its time limit leaves its servers, windows and shell
# desktops behind, and they would hold the mutexes, windows and screen this
# test needs) are ended first: everything of the copy but Wine's own
# processes under C:\windows (a test's shell desktop there included).
# One grep reads every process's environment: a program or two per process
# would cost a minute a test on a machine running a thousand processes.
_end_leftovers() {
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    dir=${environ%/environ}
    args=$({ tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null)
    case ${args%% *} in *.exe|*.EXE) ;; *) continue ;; esac
    case $args in
      [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\*) case $args in *" /desktop=ovel-"*) ;; *) continue ;; esac ;;
    esac
    kill -9 "${dir#/proc/}" 2>/dev/null
  done
}
[ "${own_prefix:-0}" = 1 ] && _end_leftovers
# Every test program keeps its screenshots in the build's one folder,
# <build>/bin/screenshots, also one that runs from a folder of its own
# (Wine's Z: is the root).
case ${WINEPREFIX:-} in
  */wine/*) OVEL_SCREENSHOTS="Z:${WINEPREFIX%%/wine/*}/bin/screenshots"; export OVEL_SCREENSHOTS ;;
esac
if [ -n "${WINEPREFIX:-}" ] && [ -r "$WINEPREFIX/.ovel-display" ]; then
  DISPLAY=$(cat "$WINEPREFIX/.ovel-display")
  if [ "${OVEL_SHELL_SCREEN:-0}" = 1 ] && [ -r "$WINEPREFIX/.ovel-shell-display" ]; then
    DISPLAY=$(cat "$WINEPREFIX/.ovel-shell-display")
  fi
  export DISPLAY
fi
out=$(mktemp "${TMPDIR:-/tmp}/ovel-test.XXXXXX") || exec "$@"
trap 'rm -f "$out"' EXIT
# Wine gets the TMPDIR recorded for the prefix's build folder (see
# _wine_build_tmpdir in scripts/wine-env.sh), whatever ctest's is: with
# another one it would start a second server on the prefix.
case ${WINEPREFIX:-} in
  */wine/*)
    if [ -r "${WINEPREFIX%/wine/*}/wine/tmpdir" ] && read -r wine_tmpdir <"${WINEPREFIX%/wine/*}/wine/tmpdir" &&
       [ -n "$wine_tmpdir" ]; then
      TMPDIR=$wine_tmpdir
      export TMPDIR
    fi ;;
esac

run() {
  : >"$out"
  "$@" >"$out" 2>&1 </dev/null &
  pid=$!
  tail -n +1 -s 0.05 -f --pid="$pid" "$out"
  wait "$pid"
}

run "$@"
rc=$?
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: exit status $rc with no output; running again" >&2
  run "$@"
  rc=$?
fi
[ "$rc" -eq 0 ] || echo "wine-run: exit status $rc" >&2
exit $rc

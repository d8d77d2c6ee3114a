#!/bin/sh
# Launcher of the test programs.
# - Runs wine64 with the X display of the test's prefix (scripts/wine-env.sh
#   gives each prefix one and writes it to <prefix>/.ovel-display), so windows
#   of the two prefixes never overlap.
# - The program's output goes through a file that is followed until the
#   program ends: a process it started that lives on (a Wine helper, a server
#   under test) then keeps only that file open, not ctest's pipe, which ctest
#   would wait on until the time-out.
if [ -n "${WINEPREFIX:-}" ] && [ -r "$WINEPREFIX/.ovel-display" ]; then
  DISPLAY=$(cat "$WINEPREFIX/.ovel-display")
  export DISPLAY
fi
out=$(mktemp "${TMPDIR:-/tmp}/ovel-test.XXXXXX") || exec "$@"
"$@" >"$out" 2>&1 </dev/null &
pid=$!
tail -s 0.05 -f --pid="$pid" "$out"
wait "$pid"
rc=$?
rm -f "$out"
exit $rc

#!/bin/sh
# Launcher of the test programs: runs wine64 with the X display of the test's
# prefix (scripts/wine-env.sh gives each prefix one and writes it to
# <prefix>/.ovel-display), so windows of the two prefixes never overlap.
if [ -n "${WINEPREFIX:-}" ] && [ -r "$WINEPREFIX/.ovel-display" ]; then
  DISPLAY=$(cat "$WINEPREFIX/.ovel-display")
  export DISPLAY
fi
exec "$@"

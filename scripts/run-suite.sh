#!/usr/bin/env bash
# Sets up the machine, builds the suite and brings it up under Wine on the
# simulated notebook, in the Windows 7 prefix of build/x86_64: installs and
# starts the launcher service, which starts the command server, then starts
# the main program with "/s".
#   scripts/run-suite.sh          set up, build, start
#   scripts/run-suite.sh --stop   remove the service, stop Wine and Xvfb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OVEL_BUILD_ROOT:-$root/build}/x86_64"
state="$build/run-suite.env"
bin="$build/bin"

. "$root/scripts/wine-env.sh"
wine_env_init "$build"

# The suite's programs running in the prefix: "<pid> <command line>".
_suite_processes() {
  local pid
  for pid in $(pgrep -f 'Ovel(Launcher|SettingsCmdServer|Settings)\.exe' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ *$//')"
    fi
  done
}

_reg() { "$WINE64" reg "$@" </dev/null >/dev/null 2>&1 || true; }

# The command server starts once the taskbar is visible, which Wine shows
# only on a shell desktop: for the run, the default desktop of the prefix's
# user becomes one (a virtual desktop with the taskbar), from a fresh start
# of the prefix. --stop puts the prefix back to Wine's root-window mode.
_suite_desktop_up() {
  _reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
  _reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x1024 /f
  _reg add 'HKCU\Software\Wine\Explorer\Desktops\Default' /v EnableShell /t REG_DWORD /d 1 /f
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  _wine_prefix_up "$WINEPREFIX" win7
}

_suite_desktop_down() {
  _reg delete 'HKCU\Software\Wine\Explorer\Desktops\Default' /f
  _reg delete 'HKCU\Software\Wine\Explorer\Desktops' /v Default /f
  _reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f
}

if [ "${1:-}" = "--stop" ]; then
  if [ -f "$state" ]; then
    . "$state"
    if [ -x "$bin/OvelLauncher.exe" ]; then
      (cd "$bin" && "$WINE64" OvelLauncher.exe -u </dev/null 2>/dev/null | tr -d '\r' | sed 's/^/run-suite: /') || true
    fi
    _suite_desktop_down
    _reg delete 'HKLM\SOFTWARE\Korvane\OvelSettings' /v ServerAccount /f
  fi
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
printf "OVEL_XVFB_PID='%s'\nDISPLAY=%s\n" "${OVEL_XVFB_PID:-}" "$DISPLAY" > "$state"
_suite_desktop_up

echo "run-suite: Wine prefix $WINEPREFIX (Windows 7), display $DISPLAY"
echo "run-suite: built programs and libraries in $bin:"
(cd "$bin" && ls -1 *.exe *.dll 2>/dev/null | grep -v -E '_tests(_win8)?\.exe$|^harness_' | sed 's/^/  /')

# Wine runs no process as the local system account: the server runs as the
# prefix's user, whom the command client must then accept.
user=$("$WINE64" cmd /c 'echo %USERNAME%' </dev/null 2>/dev/null | tr -d '\r')
_reg add 'HKLM\SOFTWARE\Korvane\OvelSettings' /v ServerAccount /t REG_SZ /d "$user" /f
_reg delete 'HKLM\SOFTWARE\Korvane\OvelSettings' /v ServerStart /f

cd "$bin"
"$WINE64" OvelLauncher.exe -u </dev/null >/dev/null 2>&1 || true  # a service left by an earlier run
"$WINE64" OvelLauncher.exe -i </dev/null 2>/dev/null | tr -d '\r' | sed 's/^/run-suite: /'

server_up=0
for _ in $(seq 1 60); do
  if "$WINE64" reg query 'HKLM\SOFTWARE\Korvane\OvelSettings' /v ServerStart </dev/null 2>/dev/null | grep -q '0x1'; then
    server_up=1
    break
  fi
  sleep 1
done
if [ "$server_up" != 1 ]; then
  echo "run-suite: the command server did not come up (ServerStart is not 1)" >&2
fi

setsid "$WINE64" OvelSettings.exe /s </dev/null >"$build/run-suite-main.log" 2>&1 &
sleep 3

echo "run-suite: running in the prefix (pid, command line):"
_suite_processes | sed 's/^/  /'
echo "run-suite: a second start asks the main program to open the settings window:"
echo "  (cd $bin && DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX $WINE64 OvelSettings.exe)"
echo "run-suite: stop with: scripts/run-suite.sh --stop (removes the service, stops Wine and Xvfb)"

#!/usr/bin/env bash
# Builds the suite and brings it up under Wine on a simulated notebook, in a
# build and Wine prefixes of its own (build/run/x86_64, which the tests never
# use): installs and starts the launcher service "Ovel Launcher", which starts
# the command server, starts the main program with "/s", then opens the
# settings window as a second start of the main program does and waits until
# it shows.
#   scripts/run-suite.sh [--win8] [--preset NAME] [--shots DIR | --no-window]
#   scripts/run-suite.sh --stop
# --win8        the Windows 8 prefix: the Windows 8 settings window and OSD
#               (default: the Windows 7 prefix)
# --preset NAME the simulated machine (platform/simnb/presets): notebook, the
#               default, with every feature the suite shows; desktop,
#               allinone or slate
# --shots DIR   also a screenshot of every page of the settings window, each
#               menu entry clicked as a user would
# --no-window   the suite up, the settings window not opened: the main
#               program stays hidden (the idle benchmark)
# With DISPLAY naming a reachable X display, the suite runs there in a Wine
# virtual desktop window; otherwise on an Xvfb of its own. Either way a PNG of
# the desktop with the settings window is written and its path printed.
# The build holds the x86_64 deliverables and stand-ins only: no tests, no
# i686, no debug information unless OVEL_DEBUG_INFO=ON. A second run reuses
# the build and the prefix; --stop removes the service and stops Wine and
# the Xvfb, and exits 1 when no start is recorded. OVEL_BUILD_ROOT as for
# scripts/build.sh (the run's build is <root>/run); the commands printed to
# open the window and to stop name it.
set -Eeuo pipefail
# A step that fails ends the run, and says where.
_failed() {
  local rc=$1 where="" i
  for ((i = 1; i < ${#FUNCNAME[@]}; i++)); do where+=" line ${BASH_LINENO[i-1]} (${FUNCNAME[i]}),"; done
  echo "run-suite: a step failed with exit $rc at${where%,}" >&2
}
trap '_failed $?' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
# The build root by its full path: the commands printed for a user name it.
build_root=${OVEL_BUILD_ROOT:-$root/build}
case $build_root in /*) ;; *) build_root=$PWD/$build_root ;; esac
run_root="$build_root/run"
build="$run_root/x86_64"
state="$run_root/run-suite.env"
bin="$build/bin"
# The stop for a user to type into a new shell, from any folder: it names
# the build root unless it is the default one.
stop_command="$(printf %q "$root/scripts/run-suite.sh") --stop"
[ -z "${OVEL_BUILD_ROOT:-}" ] || stop_command="OVEL_BUILD_ROOT=$(printf %q "$build_root") $stop_command"

usage() {
  echo "usage: scripts/run-suite.sh [--win8] [--preset NAME] [--shots DIR | --no-window] | --stop" >&2
  exit 2
}

version=win7 preset=notebook shots="" stop=0 window=1
while [ $# -gt 0 ]; do
  case "$1" in
    --win8) version=win8 ;;
    --preset) [ $# -ge 2 ] || usage; preset=$2; shift ;;
    --shots) [ $# -ge 2 ] || usage; shots=$2; shift ;;
    --stop) stop=1 ;;
    --no-window) window=0 ;;
    *) usage ;;
  esac
  shift
done
# A stop that finds no start of this build root says so, and makes nothing.
if [ "$stop" = 1 ] && [ ! -f "$state" ]; then
  echo "run-suite: nothing to stop in $run_root (no start recorded there)" >&2
  exit 1
fi

. "$root/scripts/wine-env.sh"
wine_env_init "$build"

_in_prefix() { "$WINE64" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
_reg() { "$WINE64" reg "$@" </dev/null >/dev/null 2>&1 || true; }
# A registry value as reg prints it; empty when there is none.
_reg_value() {
  { _in_prefix reg query "$1" /v "$2" || true; } | sed -n "s/^ *$2 \{2,\}REG_[A-Z_]* \{2,\}//p"
}
# A value the start depends on, read back after it is written: a write that
# did not land is written again, and the run ends when it never lands.
_reg_set() {
  local key=$1 name=$2 type=$3 data=$4 try
  for try in 1 2 3; do
    _reg add "$key" /v "$name" /t "$type" /d "$data" /f
    [ "$(_reg_value "$key" "$name")" != "$data" ] || return 0
    echo "run-suite: $key\\$name was not set (write $try of 3)" >&2
  done
  echo "run-suite: $key\\$name could not be set to \"$data\"; stop with: $stop_command" >&2
  exit 1
}
# A path of this machine as Wine's programs name it (drive Z: is the root).
_windows_path() {
  local p
  if [ -d "$1" ]; then p=$(cd "$1" && pwd); else p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); fi
  echo "Z:${p//\//\\}"
}

# The suite's programs running in the prefix: "<pid> <command line>".
_suite_processes() {
  local pid
  for pid in $(pgrep -f 'Ovel(Launcher|SettingsCmdServer|Settings)\.exe' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ *$//')"
    fi
  done
}

# Ends what the last start left: the service, the prefix's Wine processes and
# the Xvfb it started, if the process of the saved id is still that Xvfb (the
# id may be another process's after a restart of the machine).
_stop() {
  [ -f "$state" ] || return 0
  local OVEL_RUN_PREFIX="" OVEL_RUN_XVFB_PID="" OVEL_RUN_XVFB_DISPLAY="" pid list
  . "$state"
  if [ -n "$OVEL_RUN_PREFIX" ] && [ -d "$OVEL_RUN_PREFIX" ]; then
    if [ -x "$bin/OvelLauncher.exe" ]; then
      (cd "$bin" && WINEPREFIX="$OVEL_RUN_PREFIX" _in_prefix OvelLauncher.exe -u | sed 's/^/run-suite: /') || true
    fi
    _wine_server_down "$OVEL_RUN_PREFIX"
  fi
  list="/tmp/.ovel-xvfbs/${OVEL_RUN_XVFB_DISPLAY#:}"
  for pid in $OVEL_RUN_XVFB_PID; do
    if _wine_xvfb_ours "$pid"; then
      kill "$pid" 2>/dev/null || true
    elif [ -e "/proc/$pid" ]; then
      echo "run-suite: the Xvfb of display $OVEL_RUN_XVFB_DISPLAY has ended; its process id $pid is another process's now, left alone"
    fi
    if [ "$(tr -dc 0-9 <"$list" 2>/dev/null)" = "$pid" ]; then rm -f "$list"; fi
  done
  rm -f "$state"
}

if [ "$stop" = 1 ]; then
  _stop
  echo "run-suite: stopped"
  exit 0
fi
# A preset is named, never a path.
case "$preset" in *[!A-Za-z0-9_-]*|"") echo "run-suite: no preset \"$preset\"" >&2; usage ;; esac
[ -f "$root/platform/simnb/presets/$preset.sim" ] || { echo "run-suite: no preset \"$preset\"" >&2; usage; }
_stop
# The record of Wine's TMPDIR again, with the last start's server gone.
wine_env_init "$build"

# The display the suite is shown on: the user's, or an Xvfb of its own.
_display_up() {
  xvfb_pid=""
  if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    shown_on="the X display $DISPLAY, in a Wine virtual desktop window"
    return 0
  fi
  DISPLAY=$(_wine_xvfb) || { echo "run-suite: Xvfb did not start" >&2; exit 1; }
  export DISPLAY
  xvfb_pid=$(_wine_xvfb_pids "$DISPLAY")
  shown_on="an Xvfb of its own, display $DISPLAY"
}

# The command server starts once the taskbar is visible, which Wine shows
# only on a shell desktop: the default desktop of the prefix's user is one (a
# virtual desktop with the taskbar), from a fresh start of the prefix.
_prefix_up() {
  _wine_prefix_up "$WINEPREFIX" "$version"
  if [ ! -f "$WINEPREFIX/.ovel-run-desktop" ]; then
    _reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
    _reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x1024 /f
    _reg add 'HKCU\Software\Wine\Explorer\Desktops\Default' /v EnableShell /t REG_DWORD /d 1 /f
    _wine_server_down "$WINEPREFIX"
    _wine_prefix_up "$WINEPREFIX" "$version"
    touch "$WINEPREFIX/.ovel-run-desktop"
  fi
  _shell_up
}

# The taskbar shown. The desktop's process can end while the prefix starts,
# leaving a desktop that no process draws, without a taskbar, where the
# server would wait for one forever: Wine is then started again.
_shell_up() {
  local start
  for start in 1 2 3; do
    _in_prefix "$bin/simshot.exe" taskbar 30000 && return 0
    [ "$start" -lt 3 ] || break
    echo "run-suite: the prefix's desktop shows no taskbar; Wine starts again" >&2
    _wine_server_down "$WINEPREFIX"
    _wine_prefix_up "$WINEPREFIX" "$version"
  done
  echo "run-suite: the prefix's desktop shows no taskbar, which the command server waits for;" \
    "stop with: $stop_command" >&2
  exit 1
}

# Outside software of the machine that the suite finds by its files and its
# registration rather than through the notebook's state (stand-ins from
# platform/, whose state can make each absent): the disk-cache library, the
# touchpad library and its tool, the audio-effect COM server, the maker's
# FFSR tool (the recorder) and mode-shift program; and the suite's hotspot
# library, which the build keeps out of the suite's folder for the tests,
# and its module lists.
_machine_software() {
  local from="$build/platform-bin" programs="$WINEPREFIX/drive_c/Program Files"
  local cache="$programs/Diskeeper Corporation/ExpressCache" touchpad="$programs/Elantech"
  local ffsr="$programs/Korvane/FFSR"
  mkdir -p "$cache" "$touchpad" "$ffsr"
  cp -f "$from/ECAPI.dll" "$cache/ECAPI.dll"
  cp -f "$from/ETDApi.dll" "$touchpad/ETDApi.dll"
  cp -f "$from/ETDApi.dll" "$touchpad/TouchPadEnableDisable.exe"
  cp -f "$from/AurivoxFx.dll" "$WINEPREFIX/drive_c/windows/system32/AurivoxFx.dll"
  local key='HKLM\Software\Classes\CLSID\{38361248-B055-4EA8-A373-940464FB318E}\InprocServer32'
  _reg add "$key" /ve /t REG_SZ /d 'C:\windows\system32\AurivoxFx.dll' /f
  _reg add "$key" /v ThreadingModel /t REG_SZ /d Both /f
  cp -f "$from/recorder.exe" "$ffsr/FFSRTool.exe"
  printf '[ModelEnvironment]\r\nIsECSSD=1\r\n' >"$ffsr/ModelEnvironment.ini"
  _reg add 'HKLM\SOFTWARE\Korvane\FFSR' /v FFSRPath /t REG_SZ /d 'C:\Program Files\Korvane\FFSR\FFSRTool.exe' /f
  # The build puts the hotspot library in the suite's folder now; an older
  # build kept it beside it.
  [ ! -f "$build/hotspot/HotspotCore.dll" ] || cp -f "$build/hotspot/HotspotCore.dll" "$bin/HotspotCore.dll"
  # The maker's wireless manager's flags of the radio modules it found, which
  # the hardware feature library reads (the notebook's BIOS says which of
  # them is there), and the module lists shipped beside the suite (the tree
  # has none): the simulated notebook's Bluetooth module and 3G modem, as WMI
  # lists them.
  _reg add 'HKCU\Software\Korvane\pdlcore\wifimanager' /v BT /t REG_DWORD /d 1 /f
  _reg add 'HKCU\Software\Korvane\pdlcore\wifimanager' /v 3G /t REG_DWORD /d 1 /f
  printf '1 USB\\VID_53A1&PID_B701\r\n' >"$bin/btModules.dat"
  printf '1 USB\\VID_53A1&PID_3E01\r\n' >"$bin/hsdpaModules.dat"
  # The maker's mode-shift program, running, on a machine that has it.
  if [ "$(_in_prefix simctl.exe get Shiftora Installed)" = 1 ]; then
    mkdir -p "$programs/Korvane/Shiftora"
    cp -f "$from/Shiftora.exe" "$programs/Korvane/Shiftora/Shiftora.exe"
    setsid "$WINE64" 'C:\Program Files\Korvane\Shiftora\Shiftora.exe' </dev/null >/dev/null 2>&1 &
    _in_prefix simshot.exe wait Shiftora 30000 || echo "run-suite: the mode-shift program did not start" >&2
  else
    rm -rf "$programs/Korvane/Shiftora"
  fi
}

# The simulated machine fresh from its preset at every start, and the suite
# on it as just installed: nothing it stored in an earlier run is left.
_fresh_machine() {
  _in_prefix simctl.exe clear
  _in_prefix simctl.exe load "$preset" | sed 's/^/run-suite: /'
  local view user
  for view in 32 64; do _reg delete 'HKLM\SOFTWARE\Korvane' /f /reg:$view; done
  _reg delete 'HKCU\Software\Korvane' /f
  # Wine runs no process as the local system account: the server runs as
  # the prefix's user, whom the command client must then accept. Without
  # the value the launcher expects the local system at the session's
  # winlogon process and starts no server.
  user=$(_in_prefix cmd /c 'echo %USERNAME%')
  [ -n "$user" ] || { echo "run-suite: the prefix's user name could not be read" >&2; exit 1; }
  _reg_set 'HKLM\SOFTWARE\Korvane\OvelSettings' ServerAccount REG_SZ "$user"
  _machine_software
  # What the disk cache reported at an earlier boot, as the suite's runner
  # records it: the settings window reads it when it opens.
  _in_prefix HwCallHost64.exe /info >/dev/null || true
}

# The launcher service and the command server it starts, once ServerStart
# is 1 (a loaded machine may take a minute or two). Without the server the
# main program would wait for it forever: the run ends here.
_server_up() {
  local key='HKLM\SOFTWARE\Korvane\OvelSettings' start=""
  _reg delete "$key" /v ServerStart /f
  _in_prefix OvelLauncher.exe -u >/dev/null || true  # a service left by an earlier start
  _in_prefix OvelLauncher.exe -i | sed 's/^/run-suite: /'
  for _ in $(seq 1 240); do
    start=$(_reg_value "$key" ServerStart)
    [ "$start" != 0x1 ] || return 0
    sleep 0.5
  done
  local taskbar="a taskbar"
  _in_prefix simshot.exe taskbar 0 || taskbar="no taskbar"
  echo "run-suite: the command server did not come up (ServerStart is ${start:-not set}," \
    "ServerAccount \"$(_reg_value "$key" ServerAccount)\", $taskbar on the desktop); running in the prefix:" >&2
  _suite_processes | sed 's/^/  /' >&2
  echo "run-suite: stop with: $stop_command" >&2
  exit 1
}

# The launcher service and the command server, then the main program.
_suite_up() {
  _server_up
  setsid "$WINE64" OvelSettings.exe /s </dev/null >"$run_root/run-suite-main.log" 2>&1 &
  if ! _in_prefix simshot.exe wait OvelSettingsMainDlg 60000; then
    echo "run-suite: the main program did not come up (no \"OvelSettingsMainDlg\"); see $run_root/run-suite-main.log" >&2
    exit 1
  fi
}

# A second start of the main program asks the first to open the settings
# window; then the desktop with it, and each page when asked.
_window_up() {
  _in_prefix OvelSettings.exe >/dev/null || true
  if ! _in_prefix simshot.exe shown "$title" 60000; then
    echo "run-suite: the settings window \"$title\" did not show" >&2
    exit 1
  fi
  mkdir -p "$run_root/screenshots"
  local shot="$run_root/screenshots/run-suite-$version-$preset.png"
  _in_prefix simshot.exe desktop "$(_windows_path "$shot")" "$title" ||
    echo "run-suite: the window had not painted when the desktop was shot, or no shot was saved" >&2
  echo "run-suite: the settings window \"$title\" is open; the desktop: $shot"
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  echo "run-suite: every page of the settings window in $shots:"
  _in_prefix simshot.exe pages "$(_windows_path "$shots")" "$title" | sed 's/^/  /' ||
    echo "run-suite: not every page could be shown" >&2
}

if [ "${OVEL_SKIP_SETUP:-0}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then "$root/scripts/setup.sh"; else sudo "$root/scripts/setup.sh"; fi
fi
OVEL_BUILD_ROOT="$run_root" OVEL_BUILD_TESTS=OFF OVEL_BUILD_STANDINS=ON OVEL_DEBUG_INFO="${OVEL_DEBUG_INFO:-OFF}" \
  "$root/scripts/build.sh" x86_64

if [ "$version" = win8 ]; then export WINEPREFIX="$OVEL_PREFIX_WIN8"; title="Settings"
else export WINEPREFIX="$OVEL_PREFIX_WIN7"; title="_Korvane Settings Hub"; fi
_display_up
mkdir -p "$run_root"
printf 'OVEL_RUN_PREFIX=%q\nOVEL_RUN_XVFB_PID=%q\nOVEL_RUN_XVFB_DISPLAY=%q\n' \
  "$WINEPREFIX" "${xvfb_pid% }" "${xvfb_pid:+$DISPLAY}" >"$state"
_prefix_up
cd "$bin"
_fresh_machine
echo "run-suite: Wine prefix $WINEPREFIX ($version), simulated $preset, on $shown_on"
echo "run-suite: built programs and libraries in $bin:"
ls -1 ./*.exe ./*.dll ./*.DLL 2>/dev/null | sed 's|^\./|  |'
_suite_up
if [ "$window" = 1 ]; then _window_up; else echo "run-suite: the suite is up, the main program hidden"; fi

echo "run-suite: running in the prefix (pid, command line):"
_suite_processes | sed 's/^/  /'
if [ "$window" = 1 ]; then echo "run-suite: open the window again with:"; else echo "run-suite: open the settings window with:"; fi
echo "  $(wine_command "$bin" OvelSettings.exe)"
echo "run-suite: stop with: $stop_command (removes the service, stops Wine and the Xvfb)"

# Wine environment of the tests and of the run command: source this file.
#
#   wine_env_init <build-dir>   sets the variables below
#   wine_start                  starts Xvfb and persistent wineservers, creates
#                               and boots the Windows 7 and Windows 8 prefixes,
#                               stages the simulated notebook into them
#   wine_stop                   stops what wine_start started
#
#   wine_command <dir> <program> [args]
#                               prints a command for a user that runs the
#                               program under Wine from the folder, in the
#                               prefix and on the display of WINEPREFIX and
#                               DISPLAY, reaching the prefix's running server
#
# WINE64, WINESERVER (the build's launchers, below), OVEL_PREFIX_WIN7,
# OVEL_PREFIX_WIN8, DISPLAY, WINEPREFIX (the Windows 7 prefix), WINEDEBUG and
# WINEDLLOVERRIDES are exported. TMPDIR stays the caller's: only Wine's own
# commands get the build's (see _wine_build_tmpdir).
#
# With OVEL_SCREENS=N (N > 0), wine_start also makes N screens of Windows 7
# and OVEL_SCREENS_WIN8 (default N) of Windows 8 for the tests that hold a
# screen: copies of the booted prefix at <build>/wine/s<i>/win7 and
# s<i>/win8, each with an X display and a persistent wineserver of its own. scripts/wine-run.sh moves a test that
# ctest gave screen i into that copy.

wine_env_init() {
  OVEL_BUILD_DIR=$1
  local libdir wine64="" wineserver=""
  for libdir in /usr/lib/wine /usr/lib64/wine /usr/libexec/wine; do
    if [ -x "$libdir/wine64" ]; then wine64="$libdir/wine64"; wineserver="$libdir/wineserver"; break; fi
  done
  if [ -z "$wine64" ]; then wine64=$(command -v wine64); wineserver=$(command -v wineserver); fi
  _WINE64_PROGRAM=$wine64
  _wine_build_tmpdir "$OVEL_BUILD_DIR" >/dev/null || return 1
  _wine_launcher "$OVEL_BUILD_DIR/wine/wine64" "$wine64"
  _wine_launcher "$OVEL_BUILD_DIR/wine/wineserver" "$wineserver"
  export WINE64="$OVEL_BUILD_DIR/wine/wine64" WINESERVER="$OVEL_BUILD_DIR/wine/wineserver"
  export OVEL_PREFIX_WIN7="$OVEL_BUILD_DIR/wine/win7"
  export OVEL_PREFIX_WIN8="$OVEL_BUILD_DIR/wine/win8"
  export WINEPREFIX="$OVEL_PREFIX_WIN7"
  export WINEDEBUG=-all
  # Stand-ins of system DLLs that Wine only stubs are loaded from the suite's
  # folder or system32 in place of Wine's own; so are the recorder copies over
  # Wine's own shutdown.exe (which would end the prefix's programs) and
  # icacls.exe.
  export WINEDLLOVERRIDES="mscoree,mshtml=;powrprof,taskschd,wlanapi,mmdevapi,shutdown.exe,icacls.exe=n,b"
  export WINEARCH=win64
}

# The TMPDIR of every Wine command of a build folder's prefixes, printed.
# Debian's Wine keeps a prefix's server folder (its socket, and a file behind
# every section backed by the paging file) in /run/user/<uid>/wine where
# that folder exists, whatever TMPDIR says; elsewhere in a folder under
# TMPDIR (/tmp when unset) whose name, relative to TMPDIR, it writes into
# the prefix. A command with another TMPDIR finds no server there and starts
# a second one on the same prefix, with its own registry and objects. So the
# choice is made once, at the build folder's first run, and kept in
# <build>/wine/tmpdir (it goes with the prefixes): the folder of a server
# already running on one of them (a build folder from before the record), or
# the caller's TMPDIR, or /dev/shm when it is a memory file system with room
# (there, making a section, mapping it and first writing each page stay in
# memory, as on Windows, rather than going to a disk: about a quarter of a
# command request's time here), or /tmp. A recorded folder that is gone is
# chosen again: no server can be reached there any more. So is a recorded
# /dev/shm that no longer has room, when no server of the build runs (one
# that runs keeps its folder: every Wine command must reach it).
_wine_build_tmpdir() {
  local build=$1 record="$1/wine/tmpdir" dir="" tmp
  if [ -e "$record" ]; then
    if read -r dir <"$record" && [ -n "$dir" ] && [ -d "$dir" ] && [ -w "$dir" ] &&
       { [ "$dir" != /dev/shm ] || _wine_memory_tmpdir /dev/shm || [ -n "$(_wine_running_tmpdir "$build")" ]; }; then
      echo "$dir"
      return 0
    fi
    rm -f "$record"
  fi
  dir=$(_wine_running_tmpdir "$build")
  if [ -z "$dir" ]; then
    if [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ] && [ -w "$TMPDIR" ]; then dir=$(cd "$TMPDIR" && pwd)
    elif _wine_memory_tmpdir /dev/shm; then dir=/dev/shm
    else dir=/tmp; fi
  fi
  # The record is put in place whole and only where none is, so that of two
  # first runs at once the one that wrote first stands for both: a hard
  # link, or where the file system makes none, a rename that replaces
  # nothing.
  mkdir -p "$build/wine"
  tmp=$(mktemp "$record.XXXXXX")
  echo "$dir" >"$tmp"
  ln "$tmp" "$record" 2>/dev/null || mv -n "$tmp" "$record" 2>/dev/null || true
  rm -f "$tmp"
  if ! read -r dir <"$record" 2>/dev/null || [ -z "$dir" ]; then
    echo "wine-env: the TMPDIR of Wine's commands could not be recorded in $record" >&2
    return 1
  fi
  echo "$dir"
}

# True when the folder is a writable tmpfs with at least 1 GiB free.
_wine_memory_tmpdir() {
  local dir=$1 free
  [ -d "$dir" ] && [ -w "$dir" ] || return 1
  [ "$(awk -v d="$dir" '$2 == d { print $3 }' /proc/mounts 2>/dev/null | tail -1)" = tmpfs ] || return 1
  free=$(df -Pk "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$free" ] && [ "$free" -ge 1048576 ]
}

# The TMPDIR under which a server of one of the build folder's prefixes runs
# (its working folder is <TMPDIR>/<name>/server-<device>-<inode>); nothing
# when none runs or it runs in /run/user.
_wine_running_tmpdir() {
  local build=$1 environ cwd
  # grep fails on a process gone while it reads, and finds none at times:
  # neither is a failure of the caller.
  for environ in $(grep -lzF "WINEPREFIX=$build/wine/" /proc/[0-9]*/environ 2>/dev/null || true); do
    cwd=$(readlink "${environ%/environ}/cwd" 2>/dev/null) || continue
    case $cwd in
      /run/user/*) ;;
      /*/server-*) echo "${cwd%/*/*}"; return 0 ;;
    esac
  done
}

# The TMPDIR recorded for the build folder of a prefix (<build>/wine/<name>
# or a screen's copy, <build>/wine/s<i>/<name>); nothing for another prefix.
_wine_prefix_tmpdir() {
  local record dir=""
  case $1 in */wine/*) record="${1%/wine/*}/wine/tmpdir" ;; *) return 0 ;; esac
  [ -r "$record" ] && read -r dir <"$record" && echo "$dir"
  return 0
}

# Writes a launcher of a Wine program (wine64, wineserver) that gives it the
# TMPDIR recorded for the build folder of WINEPREFIX, so that it reaches
# the prefix's one server whichever build's launcher runs it; another
# prefix keeps the caller's TMPDIR. Rewritten only when it changes (a
# parallel run may be starting it).
_wine_launcher() {
  local file=$1 program=$2 text tmp
  text=$(cat <<EOF
#!/bin/sh
# Wine with the TMPDIR recorded for the build folder of WINEPREFIX
# (scripts/wine-env.sh): every Wine command of a prefix reaches its one server.
case \${WINEPREFIX:-} in
  */wine/*)
    if [ -r "\${WINEPREFIX%/wine/*}/wine/tmpdir" ] &&
       read -r ovel_tmpdir <"\${WINEPREFIX%/wine/*}/wine/tmpdir" && [ -n "\$ovel_tmpdir" ]; then
      TMPDIR=\$ovel_tmpdir
      export TMPDIR
    fi
    unset ovel_tmpdir ;;
esac
exec $(printf %q "$program") "\$@"
EOF
)
  [ "$(cat "$file" 2>/dev/null)" != "$text" ] || return 0
  mkdir -p "${file%/*}"
  tmp=$(mktemp "$file.XXXXXX")
  printf '%s\n' "$text" >"$tmp"
  chmod +x "$tmp"
  mv -f "$tmp" "$file"
}

# A command line for a user: the program run under Wine from the folder, in
# the prefix and on the display of WINEPREFIX and DISPLAY, with the TMPDIR
# that reaches the prefix's server (typed into a shell with another TMPDIR
# or none, a plain wine64 would start a second server on the prefix).
wine_command() {
  local dir=$1 tmpdir arg line
  shift
  tmpdir=$(_wine_prefix_tmpdir "$WINEPREFIX")
  line="cd $(printf %q "$dir") && DISPLAY=$(printf %q "${DISPLAY:-}") WINEPREFIX=$(printf %q "$WINEPREFIX")"
  [ -z "$tmpdir" ] || line+=" TMPDIR=$(printf %q "$tmpdir")"
  line+=" $(printf %q "$_WINE64_PROGRAM")"
  for arg in "$@"; do line+=" $(printf %q "$arg")"; done
  echo "($line)"
}

# Fonts the suite draws with, which Wine lacks, mapped to Debian's free ones
# (scripts/setup.sh installs them): "Segoe UI" to Liberation Sans, of the
# installed faces the closest in width in both weights (DejaVu Sans
# Condensed is as wide in regular but wider in bold, and wraps captions laid
# out for "Segoe UI"; Latin, Greek, Cyrillic), the Korean and Chinese faces
# to WenQuanYi Micro Hei. GDI links DejaVu Sans Condensed (Arabic, Hebrew)
# and WenQuanYi in for the characters Liberation lacks; GDI+ under Wine
# links nothing, so what it draws in "Segoe UI" relies on Liberation's
# scripts. "MS Shell Dlg" is Wine's own
# substitute for its Tahoma; Wine's fonts (Tahoma, Marlett for the caption
# buttons) go into the prefix's font folder, as this Wine build does not
# look for them where Debian puts them. Text is smoothed as on Windows 7
# (ClearType), and Wine draws the window frames itself (there is no window
# manager).
_wine_prefix_settings() {
  local prefix=$1 reg="$1/ovel-settings.reg"
  cat >"$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="Liberation Sans"
"Malgun Gothic"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft JhengHei"="WenQuanYi Micro Hei"

[HKEY_CURRENT_USER\Control Panel\Desktop]
"FontSmoothing"="2"
"FontSmoothingType"=dword:00000002
"FontSmoothingGamma"=dword:00000578
"FontSmoothingOrientation"=dword:00000001

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
REG
  cp -f /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  WINEPREFIX="$prefix" "$WINE64" regedit /S "$reg" </dev/null >/dev/null 2>&1
  rm -f "$reg"
  local face
  for face in "Segoe UI" "Liberation Sans"; do
    WINEPREFIX="$prefix" "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ \
      /d 'DejaVuSansCondensed.ttf,DejaVu Sans Condensed\0wqy-microhei.ttc,WenQuanYi Micro Hei' /f \
      </dev/null >/dev/null 2>&1
  done
  touch "$prefix/$_WINE_FONTS_MARKER"
}

# The version of the font settings above: a prefix made with older ones gets
# them again at its next start.
_WINE_FONTS_MARKER=.ovel-fonts-2

# Radios, sensors and services of the simulated notebook that live in the
# prefix's registry: the Sensor API, Mobile Broadband, Wi-Fi ad hoc
# manager and connection sharing COM servers, the
# graphics component and display-switch COM servers (registered by their own
# DllRegisterServer), the Windows Runtime toast classes, the Bluetooth stack's
# radio support library, and the
# sensor and device-configuration services (a do-nothing service program).
# Done once per prefix, after the stand-ins are first staged; every step is
# idempotent.
_wine_prefix_devices() {
  local prefix=$1 marker="$1/.ovel-devices-7"
  local sys32='C:\windows\system32'
  [ -f "$prefix/drive_c/windows/system32/simsvc.exe" ] || return 0
  [ -f "$marker" ] && return 0
  _wine_in() { WINEPREFIX="$prefix" "$WINE64" "$@" </dev/null >/dev/null 2>&1; }
  local clsid dll
  for clsid in '{77A1C827-FCD2-4689-8915-9D613CC5FA3E}=sensorsapi.dll' \
               '{0C15D503-D017-47CE-9016-7B3F978721CC}=PortableDeviceTypes.dll' \
               '{BDFEE05B-4418-11DD-90ED-001C257CCFF1}=wwanapi.dll' \
               '{DD06A84F-83BD-4D01-8AB9-2389FEA0869E}=wlanapi.dll' \
               '{5C63C1AD-3956-4FF8-8486-40034758315B}=netshell.dll'; do
    dll=${clsid#*=}; clsid=${clsid%%=*}
    _wine_in reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve /t REG_SZ /d "$sys32\\$dll" /f
    _wine_in reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel /t REG_SZ /d Both /f
  done
  for dll in igfxext.dll dispswitch.dll; do
    [ -f "$prefix/drive_c/windows/system32/$dll" ] && _wine_in regsvr32 /s "$sys32\\$dll"
  done
  local class
  for class in Windows.UI.Notifications.ToastNotificationManager Windows.UI.Notifications.ToastNotification; do
    _wine_in reg add "HKLM\\Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\$class" \
      /v DllPath /t REG_SZ /d "$sys32\\toastsim.dll" /f
  done
  _wine_in reg add 'HKLM\SYSTEM\CurrentControlSet\Services\BTHPORT\Parameters\Radio Support' \
    /v SupportDLL /t REG_SZ /d '%SystemRoot%\system32\radiosupport.dll' /f
  local svc
  for svc in SensrSvc KorvaneDeviceConfiguration; do
    _wine_in sc query "$svc" || _wine_in sc create "$svc" binpath= "$sys32\\simsvc.exe $svc" start= demand
  done
  # The Bluetooth stack's services, which carry blanks in their names.
  for svc in "Bluetooth Device Monitor" "Bluetooth Media Service" "Bluetooth OBEX Service"; do
    _wine_in sc query "$svc" || _wine_in sc create "$svc" binpath= "$sys32\\simsvc.exe \"$svc\"" start= demand
  done
  touch "$marker"
}

# DLL overrides of single programs: TouchCtl talks to the simulated touch
# controller through the stand-ins of hid.dll and cfgmgr32.dll beside it,
# which no other program loads in place of Wine's.
_wine_prefix_app_overrides() {
  local prefix=$1 marker="$1/.ovel-app-overrides-1" dll
  [ -f "$marker" ] && return 0
  for dll in hid cfgmgr32; do
    WINEPREFIX="$prefix" "$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\TouchCtl.exe\DllOverrides' \
      /v "$dll" /t REG_SZ /d native,builtin /f </dev/null >/dev/null 2>&1
  done
  touch "$marker"
}

# DLL stand-ins that only one program may load: Wine's own stays the choice
# of every other program (a native DLL beside a program would otherwise win).
# No window manager runs on the test displays: Wine's X11 driver leaves no
# window to one ("Managed" = N), or every hide of a shown top-level window
# waits 2 s for a withdrawal that no window manager confirms.
_wine_program_overrides() {
  local prefix=$1 reg="$1/ovel-overrides.reg"
  cat >"$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"setupapi"="builtin"
"netapi32"="builtin"

[HKEY_CURRENT_USER\Software\Wine\AppDefaults\DockChime.exe\DllOverrides]
"setupapi"="native,builtin"

[HKEY_CURRENT_USER\Software\Wine\AppDefaults\OvelSettingsCmdServer.exe\DllOverrides]
"netapi32"="native,builtin"

[HKEY_CURRENT_USER\Software\Wine\AppDefaults\netapi32_standin_tests.exe\DllOverrides]
"netapi32"="native,builtin"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
  WINEPREFIX="$prefix" "$WINE64" regedit /S "$reg" </dev/null >/dev/null 2>&1
  rm -f "$reg"
}

# Both WMI locator classes are served by the stand-in in front of Wine's WMI
# provider (it answers what the simulated notebook knows and hands the rest
# on), or by Wine's own provider when the stand-in is not staged. Written at
# every start: a prefix update registers Wine's own again.
_wine_prefix_wmi() {
  local prefix=$1 reg="$1/ovel-wmi.reg" server='C:\\windows\\system32\\wbem\\wbemprox.dll' clsid
  [ -f "$prefix/drive_c/windows/system32/wbemsim.dll" ] && server='C:\\windows\\system32\\wbemsim.dll'
  {
    printf 'Windows Registry Editor Version 5.00\n'
    for clsid in 4590F811-1D3A-11D0-891F-00AA004B2E24 CB8555CC-9128-11D1-AD9B-00C04FD8FDFF; do
      printf '\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{%s}\\InprocServer32]\n@="%s"\n"ThreadingModel"="Both"\n' \
        "$clsid" "$server"
    done
  } >"$reg"
  WINEPREFIX="$prefix" "$WINE64" regedit /S "$reg" </dev/null >/dev/null 2>&1
  rm -f "$reg"
}

_wine_prefix_up() {
  local prefix=$1 version=$2
  local marker="$prefix/.ovel-ready" fresh=0
  mkdir -p "$prefix"
  # A persistent server: every process then starts in a fraction of a second.
  # Its output, and that of Wine's service processes, must not reach the
  # caller's pipes (ctest would wait for them forever).
  WINEPREFIX="$prefix" setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1 &
  sleep 0.2
  if [ ! -f "$marker" ]; then
    fresh=1
    WINEPREFIX="$prefix" "$WINE64" wineboot -i </dev/null >/dev/null 2>&1
    _wine_prefix_settings "$prefix"
    WINEPREFIX="$prefix" "$WINE64" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$version" /f </dev/null >/dev/null 2>&1
    # A crash ends the process instead of starting the debugger.
    WINEPREFIX="$prefix" "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d "" /f </dev/null >/dev/null 2>&1
    touch "$marker"
  else
    WINEPREFIX="$prefix" "$WINE64" wineboot </dev/null >/dev/null 2>&1
    [ -f "$prefix/$_WINE_FONTS_MARKER" ] || _wine_prefix_settings "$prefix"
  fi
  # Simulated notebook: stand-ins that belong in system32.
  if [ -d "$OVEL_BUILD_DIR/sys32" ]; then
    cp -f "$OVEL_BUILD_DIR"/sys32/* "$prefix/drive_c/windows/system32/" 2>/dev/null || true
  fi
  _wine_prefix_devices "$prefix"
  _wine_prefix_app_overrides "$prefix"
  _wine_program_overrides "$prefix"
  _wine_prefix_wmi "$prefix"
  _wine_session_up "$prefix" "$fresh"
}

# Stops a prefix's server and waits until it has ended (it writes the
# registry to disk as it ends). A Wine process that outlives the server's
# order to end (a device host now and then does) is ended after 10 s.
_wine_server_down() {
  local prefix=$1 pid
  WINEPREFIX="$prefix" "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" timeout 10 "$WINESERVER" -w </dev/null >/dev/null 2>&1 && return 0
  for pid in $(pgrep -f '\.exe' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  WINEPREFIX="$prefix" timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}

# Services and the console session as the launcher service expects them.
# A prefix that was just created runs two service control managers (services
# created through one are missing in the other, and starts fail with 1053
# or 1055): restarting it once leaves one. Wine has no winlogon process, so
# the stand-in from system32 runs in its place (a second one ends at once).
_wine_session_up() {
  local prefix=$1 fresh=$2
  if [ "$fresh" = 1 ]; then
    _wine_server_down "$prefix"
    WINEPREFIX="$prefix" setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1 &
    sleep 0.2
    WINEPREFIX="$prefix" "$WINE64" wineboot </dev/null >/dev/null 2>&1
  fi
  if [ -f "$prefix/drive_c/windows/system32/winlogon.exe" ]; then
    WINEPREFIX="$prefix" setsid "$WINE64" 'C:\windows\system32\winlogon.exe' </dev/null >/dev/null 2>&1 &
  fi
}

# Starts an Xvfb on a display it picks itself (-displayfd: no race with
# another checkout's run starting its own) and prints the display once the
# server takes connections. Such a server writes no lock file: its process
# id goes to /tmp/.ovel-xvfbs/<display number>, and its environment names its
# owner (the build folder), so that a run stops only servers of its own, not
# one of another run that got a display number this run's files still name.
_wine_xvfb_owner() { echo "${OVEL_BUILD_DIR:-pid$$}"; }
_wine_xvfb() {
  local out n="" i pid
  out=$(mktemp)
  OVEL_XVFB_OWNER=$(_wine_xvfb_owner) setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$out" </dev/null >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 1 100); do
    if [ "$(wc -l <"$out")" -gt 0 ]; then n=$(tr -dc 0-9 <"$out"); break; fi
    sleep 0.1
  done
  rm -f "$out"
  [ -n "$n" ] || return 1
  mkdir -p /tmp/.ovel-xvfbs
  echo "$pid" >"/tmp/.ovel-xvfbs/$n"
  echo ":$n"
}

# True when the process is an X server of this run (_wine_xvfb): an Xvfb
# whose environment names the run's owner. A saved id may have gone to
# another process since (a restart of the machine, an id used again).
_wine_xvfb_ours() {
  local pid=$1 program
  program=$({ tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | head -n 1) || return 1
  [ "${program##*/}" = Xvfb ] || return 1
  { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "OVEL_XVFB_OWNER=$(_wine_xvfb_owner)"
}

# Process ids of this run's X servers (_wine_xvfb) on the displays given
# (":12 :13").
_wine_xvfb_pids() {
  local d pid
  for d in "$@"; do
    pid=$(tr -dc 0-9 <"/tmp/.ovel-xvfbs/${d#:}" 2>/dev/null) && [ -n "$pid" ] || continue
    _wine_xvfb_ours "$pid" && printf '%s ' "$pid"
  done
  return 0
}

# Each prefix gets an X display of its own, so that windows of tests running
# side by side in the two prefixes never cover each other. The display is
# written to <prefix>/.ovel-display, where scripts/wine-run.sh (the tests'
# launcher) reads it; DISPLAY stays the Windows 7 prefix's. A shell desktop
# is a window of 1024x768 at the top left of its display: programs that make
# one and do not read the screen run on a second display of the prefix,
# <prefix>/.ovel-shell-display, and never cover what the others read.
wine_start() {
  local d7="" d8="" s7="" s8=""
  if [ -z "${DISPLAY:-}" ] || [ "${OVEL_OWN_XVFB:-1}" = 1 ]; then
    OVEL_XVFB_PID=
    d7=$(_wine_xvfb) && d8=$(_wine_xvfb) && s7=$(_wine_xvfb) && s8=$(_wine_xvfb) || return 1
    # _wine_xvfb ran in a subshell: find the servers by their displays.
    OVEL_XVFB_PID=$(_wine_xvfb_pids "$d7" "$d8" "$s7" "$s8")
    export DISPLAY="$d7"
  fi
  mkdir -p "$OVEL_PREFIX_WIN7" "$OVEL_PREFIX_WIN8"
  if [ -n "$d7" ]; then
    echo "$d7" >"$OVEL_PREFIX_WIN7/.ovel-display"
    echo "$d8" >"$OVEL_PREFIX_WIN8/.ovel-display"
    echo "$s7" >"$OVEL_PREFIX_WIN7/.ovel-shell-display"
    echo "$s8" >"$OVEL_PREFIX_WIN8/.ovel-shell-display"
  else
    rm -f "$OVEL_PREFIX_WIN7/.ovel-display" "$OVEL_PREFIX_WIN8/.ovel-display" \
      "$OVEL_PREFIX_WIN7/.ovel-shell-display" "$OVEL_PREFIX_WIN8/.ovel-shell-display"
  fi
  DISPLAY="${d7:-$DISPLAY}" _wine_prefix_up "$OVEL_PREFIX_WIN7" win7 &
  local p7=$!
  DISPLAY="${d8:-$DISPLAY}" _wine_prefix_up "$OVEL_PREFIX_WIN8" win8 &
  local p8=$!
  wait "$p7" "$p8"
  if [ "${OVEL_SCREENS:-0}" -gt 0 ]; then
    _wine_screens_up "$OVEL_SCREENS" "${OVEL_SCREENS_WIN8:-$OVEL_SCREENS}" || return 1
  fi
}

# Folders of the screen copies: <build>/wine/s<i>.
_wine_screen_dirs() { ls -d "$OVEL_BUILD_DIR"/wine/s[0-9]* 2>/dev/null || true; }

# Copies a prefix. Wine's own modules in system32 (the files of Wine's
# x86_64-windows folder, about 630 MB a prefix) are hard links, which
# nothing under test writes; every other file, the stand-ins staged there
# included, is a copy of its own.
_wine_copy_prefix() {
  local src=$1 dst=$2 wine_pe="" d f
  for d in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib64/wine/x86_64-windows \
           /usr/lib/wine/x86_64-windows; do
    [ -d "$d" ] && { wine_pe=$d; break; }
  done
  if [ -z "$wine_pe" ]; then cp -a "$src" "$dst"; return; fi
  # Everything but drive_c/windows/system32, level by level.
  local level
  for level in "" /drive_c /drive_c/windows; do
    mkdir -p "$dst$level"
    (cd "$src$level" && find . -mindepth 1 -maxdepth 1 ! -name drive_c ! -name windows ! -name system32 -print0 |
       xargs -0r cp -a -t "$dst$level") || return 1
  done
  mkdir -p "$dst/drive_c/windows/system32"
  local staged=" "
  if [ -d "$OVEL_BUILD_DIR/sys32" ]; then
    for f in "$OVEL_BUILD_DIR"/sys32/*; do staged+="${f##*/} "; done
  fi
  (
    cd "$src/drive_c/windows/system32" || exit 1
    links=() copies=()
    for f in * .[!.]*; do
      [ -e "$f" ] || continue
      if [ -f "$f" ] && [ ! -L "$f" ] && [ -e "$wine_pe/$f" ] && [[ "$staged" != *" $f "* ]]; then links+=("$f")
      else copies+=("$f"); fi
    done
    [ ${#links[@]} -eq 0 ] || cp -al -t "$dst/drive_c/windows/system32" "${links[@]}"
    [ ${#copies[@]} -eq 0 ] || cp -a -t "$dst/drive_c/windows/system32" "${copies[@]}"
  )
}

# Makes n7 copies of the booted Windows 7 prefix and n8 of the Windows 8 one
# (_wine_screens_up n7 n8) and starts them, each on an X display of its own. The prefixes' servers are stopped first, so that their
# registry is on disk when it is copied, and started again with the copies.
# OVEL_SCREEN_PIDS lists the copies' X servers.
_wine_screens_up() {
  local n7=$1 n8=$2 i prefix dir d v
  _wine_server_down "$OVEL_PREFIX_WIN7" &
  local down7=$!
  _wine_server_down "$OVEL_PREFIX_WIN8" &
  wait "$down7" $!
  for dir in $(_wine_screen_dirs); do
    for prefix in "$dir"/win7 "$dir"/win8; do
      [ -d "$prefix" ] && WINEPREFIX="$prefix" "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    done
    rm -rf "$dir"
  done
  local pids=() displays=()
  for i in $(seq 1 $(( n7 > n8 ? n7 : n8 ))); do
    for v in win7 win8; do
      if [ "$v" = win7 ] && [ "$i" -gt "$n7" ]; then continue; fi
      if [ "$v" = win8 ] && [ "$i" -gt "$n8" ]; then continue; fi
      d=$(_wine_xvfb) || return 1
      displays+=("$d")
      dir="$OVEL_BUILD_DIR/wine/s$i"
      mkdir -p "$dir"
      (
        _wine_copy_prefix "$OVEL_BUILD_DIR/wine/$v" "$dir/$v"
        rm -f "$dir/$v/.ovel-shell-display"
        echo "$d" >"$dir/$v/.ovel-display"
        DISPLAY="$d" _wine_prefix_up "$dir/$v" "$v"
      ) &
      pids+=($!)
    done
  done
  local shell7 shell8
  shell7=$(cat "$OVEL_PREFIX_WIN7/.ovel-display" 2>/dev/null || echo "$DISPLAY")
  shell8=$(cat "$OVEL_PREFIX_WIN8/.ovel-display" 2>/dev/null || echo "$DISPLAY")
  DISPLAY="$shell7" _wine_prefix_up "$OVEL_PREFIX_WIN7" win7 &
  pids+=($!)
  DISPLAY="$shell8" _wine_prefix_up "$OVEL_PREFIX_WIN8" win8 &
  pids+=($!)
  local rc=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
  OVEL_SCREEN_PIDS=$(_wine_xvfb_pids "${displays[@]}")
  return $rc
}

wine_stop() {
  local prefix d
  for prefix in "$OVEL_PREFIX_WIN7" "$OVEL_PREFIX_WIN8" $(_wine_screen_dirs | sed 's|$|/win7|') \
                $(_wine_screen_dirs | sed 's|$|/win8|'); do
    [ -d "$prefix" ] || continue
    WINEPREFIX="$prefix" "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    # The X servers of the prefix's displays, also when the shell that
    # started them (and knew their process ids) is gone.
    if [ "${OVEL_OWN_XVFB:-1}" = 1 ]; then
      # shellcheck disable=SC2046
      kill $(_wine_xvfb_pids $(cat "$prefix/.ovel-display" "$prefix/.ovel-shell-display" 2>/dev/null)) \
        2>/dev/null || true
    fi
    rm -f "$prefix/.ovel-display" "$prefix/.ovel-shell-display"
  done
  if [ -n "${OVEL_SCREEN_PIDS:-}" ]; then
    # shellcheck disable=SC2086
    kill $OVEL_SCREEN_PIDS 2>/dev/null || true
    OVEL_SCREEN_PIDS=
  fi
  if [ -n "${OVEL_XVFB_PID:-}" ]; then
    # shellcheck disable=SC2086
    kill $OVEL_XVFB_PID 2>/dev/null || true
    OVEL_XVFB_PID=
  fi
}

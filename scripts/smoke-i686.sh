#!/usr/bin/env bash
# Smoke run of the 32-bit engine in a 32-bit Wine prefix: engine_smoke.exe
# (tests/i686) loads the i686 build's OvelSettingsCmd.dll from the suite's
# folder, pushes commands whose parameter read throws in the base framework
# and is caught in the engine, and checks that the engine still answers.
#   scripts/smoke-i686.sh
# Builds the i686 build first (OVEL_BUILD_ROOT and OVEL_JOBS as for
# scripts/build.sh). Needs a kernel that runs 32-bit code and Debian's
# package mirror: without either it exits 77 (skipped).
#
# The machine's Wine runs 64-bit programs only. Debian's Wine for 32-bit
# programs (wine32:i386 and the 32-bit libraries it loads) is fetched once
# with apt into the dependency cache, OVEL_DEPS_CACHE/wine32, and unpacked
# there: nothing is installed on the machine (a machine-wide wine32 would
# change every 64-bit prefix the tests make). Its loader and its own
# wineserver run through the ELF loader they came with. The prefix is
# build/i686/wine/win32.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OVEL_BUILD_ROOT:-$root/build}/i686"
cache="${OVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ovel-deps}/wine32"
sysroot=$cache/root
prefix=$build/wine/win32
# The libraries the X11 driver opens besides those wine32 depends on.
packages=(wine32 libxrender1 libxrandr2 libxi6 libxfixes3 libxcursor1 libxinerama1 libxcomposite1)

_fail() { echo "smoke-i686: $1" >&2; exit 1; }
# What the check needs from outside (32-bit Wine, a kernel to run it) is
# missing: exit 77, skipped, which scripts/test.sh reports without failing.
_skip() { echo "smoke-i686: skipped: $1" >&2; exit 77; }

# Launchers of the unpacked loader and server, with their libraries (made
# again each run: they name the cache's folder).
_launchers() {
  local lib="$sysroot/lib/i386-linux-gnu:$sysroot/usr/lib/i386-linux-gnu" name
  # Wine finds its modules beside the program that runs it: the ELF loader
  # goes into Wine's folder.
  cp -L "$sysroot/lib/ld-linux.so.2" "$sysroot/usr/lib/wine/ld-linux.so.2"
  for name in wine wineserver32; do
    cat >"$cache/${name%32}" <<EOF
#!/bin/sh
export LD_LIBRARY_PATH=$lib
export WINELOADER=$cache/wine WINESERVER=$cache/wineserver
exec $sysroot/usr/lib/wine/ld-linux.so.2 $sysroot/usr/lib/wine/$name "\$@"
EOF
    chmod +x "$cache/${name%32}"
  done
}

_fetch_wine32() {
  [ -f "$sysroot/usr/lib/wine/wineserver32" ] && return 0
  local apt=$cache/apt deb
  echo "smoke-i686: fetching Debian's 32-bit Wine into $cache"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial"
  : >"$apt/status"
  # apt's own state, for i386 only and with nothing installed, so that it
  # fetches every 32-bit library wine32 needs.
  cat >"$apt/apt.conf" <<EOF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt";
Dir::Cache::archives "$apt/archives";
APT::Architecture "i386";
APT::Architectures { "i386"; };
APT::Sandbox::User "root";
EOF
  APT_CONFIG="$apt/apt.conf" apt-get update -qq || _skip "apt-get update failed"
  APT_CONFIG="$apt/apt.conf" apt-get install -qq -y --download-only --no-install-recommends \
    "${packages[@]/%/:i386}" >/dev/null || _skip "fetching wine32:i386 failed"
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$apt"/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # What the package's installation does (it is unpacked only): Wine's user32
  # imports zlib1.dll, which comes from libz-mingw-w64, as one of Wine's own
  # modules, marked as such in its header.
  local zlib=$sysroot/usr/i686-w64-mingw32/lib/zlib1.dll
  {
    head -c 64 "$zlib"
    printf 'Wine builtin DLL\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    tail -c +97 "$zlib"
  } >"$sysroot/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
}

# A 32-bit prefix in which a crash ends the process (no debugger).
_prefix_up() {
  [ -f "$prefix/.ovel-ready" ] && return 0
  rm -rf "$prefix"
  mkdir -p "$prefix"
  WINEARCH=win32 "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
  # The server writes the registry as it ends.
  "$wineserver" -w
  [ -f "$prefix/system.reg" ] || _fail "the 32-bit prefix was not made"
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  "$wine" reg add "$key" /v Auto /t REG_SZ /d 1 /f </dev/null >/dev/null 2>&1
  "$wine" reg add "$key" /v Debugger /t REG_SZ /d "" /f </dev/null >/dev/null 2>&1
  "$wineserver" -w
  touch "$prefix/.ovel-ready"
}

. "$root/scripts/wine-env.sh"
_fetch_wine32
_launchers
# Wine's commands run through launchers that give them the TMPDIR recorded
# for the build folder, as in the 64-bit prefixes: every one reaches the
# prefix's one server.
_wine_build_tmpdir "$build" >/dev/null
wine=$build/wine/wine wineserver=$build/wine/wineserver
_wine_launcher "$wine" "$cache/wine"
_wine_launcher "$wineserver" "$cache/wineserver"
"$cache/wine" --version >/dev/null 2>&1 || _skip "32-bit Wine does not start (this kernel may not run 32-bit code)"
"$root/scripts/build.sh" i686 >/dev/null || _fail "the i686 build failed"

# The caller may be a 64-bit run (scripts/test.sh): none of its Wine settings
# hold here.
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=$(_wine_xvfb) || _fail "Xvfb did not start"
export DISPLAY
xvfb=$(_wine_xvfb_pids "$DISPLAY")
_stop() {
  "$wineserver" -k 2>/dev/null || true
  # shellcheck disable=SC2086
  kill $xvfb 2>/dev/null || true
}
trap _stop EXIT
_prefix_up
rc=0
(cd "$build/bin" && timeout 120 "$wine" engine_smoke.exe) || rc=$?
[ "$rc" -eq 0 ] || _fail "the 32-bit engine did not answer (exit $rc)"
echo "smoke-i686: the 32-bit engine answers after exceptions across its modules"

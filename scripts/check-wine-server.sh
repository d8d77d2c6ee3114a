#!/usr/bin/env bash
# Checks that the scripts' Wine commands reach a prefix's one server whatever
# TMPDIR their caller has: a prefix brought up from a shell without TMPDIR,
# then from shells with another TMPDIR the build's launchers, the tests'
# launcher (scripts/wine-run.sh), a command printed for a user
# (wine_command) and scripts/run-suite.sh --stop. Each step counts the
# prefix's servers and looks for a server folder under the other TMPDIR.
#   scripts/check-wine-server.sh [folder]
# The folder (default build/wine-check) holds a build root of its own with a
# bare Windows 7 prefix, booted at the first check and kept; ctest runs the
# check as scripts.wine_one_server. Exits 1 when a step fails, and 77 (a
# skip) where /run/user/<uid> exists: Wine keeps its server folders there
# whatever TMPDIR says, so no step could fail. The servers it made are
# stopped however it ends.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -d "/run/user/$(id -u)" ]; then
  echo "check-wine-server: skipped: Wine keeps its server folders in /run/user/$(id -u) whatever TMPDIR says"
  exit 77
fi
check_root=${1:-$root/build/wine-check}
mkdir -p "$check_root"
check_root=$(cd "$check_root" && pwd)
build=$check_root/run/x86_64
prefix=$build/wine/win7
# The caller's display and Wine settings do not hold here (ctest's name the
# test prefixes).
unset DISPLAY WINEPREFIX WINE64 WINESERVER
export OVEL_BUILD_ROOT=$check_root OVEL_SKIP_SETUP=1
other=$(mktemp -d "${TMPDIR:-/tmp}/ovel-other-tmpdir.XXXXXX")
failed=0

_say() { echo "check-wine-server: $*"; }
_fail() { _say "FAIL: $*"; failed=1; }

# "<pid> <server folder>" of every process of the prefix working in a server
# folder.
_servers() {
  local environ cwd pid
  for environ in $(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || continue
    case $cwd in */server-*) echo "$pid $cwd" ;; esac
  done
}

# How many servers run for the prefix: their folders (a client waiting on a
# server, as wineserver -w does, works in the server's folder too).
_server_count() { _servers | awk '{ print $2 }' | sort -u | grep -c .; }

# Ends every server of the prefix, whichever TMPDIR it was started with.
_servers_down() {
  local pid cwd
  while read -r pid cwd; do
    [ -n "$pid" ] || continue
    TMPDIR=${cwd%/*/*} WINEPREFIX=$prefix "$wine_program_server" -k </dev/null >/dev/null 2>&1 || kill "$pid" 2>/dev/null
  done < <(_servers)
  for _ in $(seq 1 100); do [ -z "$(_servers)" ] && return 0; sleep 0.1; done
  _servers | while read -r pid _; do kill -9 "$pid" 2>/dev/null; done
}

# After a step: the prefix runs exactly the servers expected, none with its
# folder under the other TMPDIR.
_expect() {
  local step=$1 want=$2 have
  have=$(_server_count)
  if [ "$have" != "$want" ]; then
    _fail "$step: servers of the prefix: $have, expected $want:"
    _servers | sed 's/^/  /'
  elif compgen -G "$other/wine-*" >/dev/null; then
    _fail "$step: a server folder was made under the other TMPDIR: $(echo "$other"/wine-*)"
  else
    _say "ok: $step ($have server$([ "$have" = 1 ] || echo s))"
  fi
}

# A shell of the scripts: wine-env.sh sourced and initialised for the build,
# the command run in it.
_in_scripts() {
  local cmd=$1
  bash -c ". '$root/scripts/wine-env.sh' && wine_env_init '$build' && $cmd"
}

# The run command's record of a start in this prefix (no service, no Xvfb),
# which its --stop reads.
_state() {
  mkdir -p "$check_root/run"
  printf "OVEL_RUN_PREFIX='%s'\nOVEL_RUN_XVFB_PID=''\nOVEL_RUN_XVFB_DISPLAY=''\n" "$prefix" >"$check_root/run/run-suite.env"
}

for libdir in /usr/lib/wine /usr/lib64/wine /usr/libexec/wine; do
  if [ -x "$libdir/wine64" ]; then wine_program=$libdir/wine64; wine_program_server=$libdir/wineserver; break; fi
done
[ -n "${wine_program:-}" ] || { wine_program=$(command -v wine64); wine_program_server=$(command -v wineserver); }

# Whatever ends the check (a failed step, an interrupt), the prefix is left
# with no server and no recorded choice.
_clean_up() {
  _servers_down
  rm -f "$build/wine/tmpdir" "$check_root/tmpdir-seen"
  rm -rf "$other"
}
trap _clean_up EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A fresh start: no server of the prefix, no recorded choice.
_servers_down
rm -f "$build/wine/tmpdir"

# 1. Up from a shell without TMPDIR: the choice is recorded, TMPDIR stays
#    unset for the shell's own tools, and the server's folder is where the
#    choice says (on a memory file system when /dev/shm is one with room).
_say "the prefix up from a shell without TMPDIR"
env -u TMPDIR bash -c ". '$root/scripts/wine-env.sh' && wine_env_init '$build' &&
  echo \"\${TMPDIR-unset}\" >'$check_root/tmpdir-seen' && _wine_prefix_up '$prefix' win7" ||
  _fail "the prefix did not come up"
seen=$(cat "$check_root/tmpdir-seen" 2>/dev/null)
[ "$seen" = unset ] || _fail "wine_env_init set the shell's TMPDIR to \"$seen\""
recorded=$(cat "$build/wine/tmpdir" 2>/dev/null)
expected=/tmp
env -u TMPDIR bash -c ". '$root/scripts/wine-env.sh' && _wine_memory_tmpdir /dev/shm" && expected=/dev/shm
[ "$recorded" = "$expected" ] || _fail "recorded TMPDIR \"$recorded\", expected \"$expected\""
read -r _ folder < <(_servers)
case ${folder:-} in
  "$recorded"/wine-*/server-*) _say "ok: the server's folder is $folder" ;;
  *) _fail "the server's folder is \"${folder:-}\", not under $recorded" ;;
esac
_expect "the prefix up" 1

# 2. The build's launcher from a shell with another TMPDIR, which the shell
#    keeps.
TMPDIR=$other _in_scripts "echo \"\$TMPDIR\" >'$check_root/tmpdir-seen'; \"\$WINE64\" cmd /c exit </dev/null >/dev/null 2>&1" ||
  _fail "wine64 failed"
seen=$(cat "$check_root/tmpdir-seen" 2>/dev/null)
[ "$seen" = "$other" ] || _fail "wine_env_init changed the shell's TMPDIR to \"$seen\""
_expect "wine64 from a shell with another TMPDIR" 1

# 3. The tests' launcher, as ctest runs it, with another TMPDIR; in a screen's
#    copy the same record holds.
(cd "$check_root" && TMPDIR=$other WINEPREFIX=$prefix sh "$root/scripts/wine-run.sh" "$wine_program" cmd /c exit >/dev/null 2>&1) ||
  _fail "wine-run.sh failed"
_expect "scripts/wine-run.sh with another TMPDIR" 1
copy_tmpdir=$(bash -c ". '$root/scripts/wine-env.sh' && _wine_prefix_tmpdir '$build/wine/s3/win8'")
[ "$copy_tmpdir" = "$recorded" ] || _fail "a screen's copy gets TMPDIR \"$copy_tmpdir\", not \"$recorded\""

# 4. A command printed for a user, typed into a shell without TMPDIR and into
#    one with another.
line=$(TMPDIR=$other _in_scripts "export WINEPREFIX='$prefix'; wine_command '$build' cmd /c exit")
env -u TMPDIR bash -c "$line" </dev/null >/dev/null 2>&1 || _fail "the printed command failed: $line"
_expect "the printed command in a shell without TMPDIR" 1
TMPDIR=$other bash -c "$line" </dev/null >/dev/null 2>&1 || _fail "the printed command failed: $line"
_expect "the printed command in a shell with another TMPDIR" 1

# 5. The run command's stop, from a shell with another TMPDIR.
_state
TMPDIR=$other "$root/scripts/run-suite.sh" --stop >/dev/null 2>&1 || _fail "run-suite.sh --stop failed"
_expect "run-suite.sh --stop with another TMPDIR" 0

# 6. A build folder from before the record, its server running under another
#    TMPDIR: the first run adopts that server's folder, and its stop from a
#    shell without TMPDIR ends it.
_servers_down
rm -f "$build/wine/tmpdir"
WINEPREFIX=$prefix TMPDIR=$other setsid "$wine_program_server" -p </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 100); do [ -z "$(_servers)" ] || break; sleep 0.1; done
env -u TMPDIR bash -c ". '$root/scripts/wine-env.sh' && wine_env_init '$build' && \"\$WINE64\" cmd /c exit" \
  </dev/null >/dev/null 2>&1 || _fail "wine64 failed in the adopted prefix"
[ "$(cat "$build/wine/tmpdir" 2>/dev/null)" = "$other" ] ||
  _fail "the record is \"$(cat "$build/wine/tmpdir" 2>/dev/null)\", not the running server's $other"
if [ "$(_server_count)" = 1 ]; then _say "ok: a running server's TMPDIR adopted"
else _fail "servers after adopting a running server: $(_server_count), expected 1:"; _servers | sed 's/^/  /'; fi
_state
env -u TMPDIR "$root/scripts/run-suite.sh" --stop >/dev/null 2>&1 || _fail "run-suite.sh --stop failed"
if [ -z "$(_servers)" ]; then _say "ok: run-suite.sh --stop without TMPDIR after the adoption (0 servers)"
else _fail "a server is left after run-suite.sh --stop"; fi

if [ "$failed" = 0 ]; then _say "passed"; else _say "failed"; fi
exit "$failed"

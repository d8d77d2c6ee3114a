#!/usr/bin/env bash
# Checks of the scripts' own bookkeeping, each run by ctest as a test of its
# own:
#   scripts/check-scripts.sh tmpdir-record       the TMPDIR record of a build
#       folder (scripts/wine-env.sh): made where the file system makes no hard
#       link, the first writer's kept, a /dev/shm without room chosen again
#       only while no server of the build runs
#   scripts/check-scripts.sh run-suite-stop      scripts/run-suite.sh --stop:
#       with no start recorded it makes nothing and exits 1; it ends the Xvfb
#       the start saved only while that process is still that Xvfb
#   scripts/check-scripts.sh wine-check-exit FOLDER
#       scripts/check-wine-server.sh on the check folder FOLDER: it skips
#       where /run/user/<uid> exists, and an interrupted check leaves no
#       server of its prefix
# Exits 1 when a case fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ovel-check-scripts.XXXXXX")
failed=0
started=()

_say() { echo "check-scripts: $*"; }
_fail() { _say "FAIL: $*"; failed=1; }
_check() {
  local what=$1 have=$2 want=$3
  if [ "$have" = "$want" ]; then _say "ok: $what"; else _fail "$what: \"$have\", expected \"$want\""; fi
}

_clean_up() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap _clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits until the command succeeds; 1 after about 10 s.
_until() {
  for _ in $(seq 1 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
_alive() { [ -r "/proc/$1/cmdline" ] && [ -n "$(tr -d '\0' <"/proc/$1/cmdline" 2>/dev/null)" ]; }
_gone() { ! _alive "$1"; }
# True once the process's environment holds the line.
_has_env() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "$2"; }

# A stand-in of a tool, first on PATH in the folder given.
_stub() {
  mkdir -p "$1"
  printf '#!/bin/sh\n%s\n' "$3" >"$1/$2"
  chmod +x "$1/$2"
}

# ---- the TMPDIR record ----

# _wine_build_tmpdir of the build folder in a shell of the scripts, with the
# stand-ins of the folder given first on PATH and the caller's TMPDIR given;
# prints what it printed, then its exit status.
_record_of() {
  local build=$1 stubs=$2 tmpdir=$3
  PATH="$stubs:$PATH" TMPDIR=$tmpdir bash -c ". '$root/scripts/wine-env.sh' && _wine_build_tmpdir '$build'; echo \"rc=\$?\"" 2>&1
}

check_tmpdir_record() {
  local caller="$scratch/caller" first="$scratch/first" no_ln="$scratch/no-ln" race="$scratch/race"
  local build out case mode stubs want
  mkdir -p "$caller" "$first"
  _stub "$no_ln" ln 'echo "ln: failed to create hard link: Operation not permitted" >&2; exit 1'
  # Another first run puts its record in place between this one's write and
  # its link.
  _stub "$race" ln "echo '$first' >\"\$2\"; echo 'ln: failed to create hard link: Operation not permitted' >&2; exit 1"
  # A file system with hard links, one without, and one without where
  # another run records first: the record holds what was printed, and no
  # temporary is left beside it.
  for case in "links:$scratch/none:$caller" "no-links:$no_ln:$caller" "no-links-race:$race:$first"; do
    IFS=: read -r mode stubs want <<<"$case"
    build="$scratch/build-$mode/x86_64"
    out=$(_record_of "$build" "$stubs" "$caller")
    _check "a first record ($mode): printed, recorded, files" \
      "${out//$'\n'/ } | $(cat "$build/wine/tmpdir" 2>/dev/null) | $(cd "$build/wine" 2>/dev/null && ls)" \
      "$want rc=0 | $want | tmpdir"
  done

  # A recorded /dev/shm is tested again: kept while it has room or while a
  # server of the build runs, chosen again when neither; any other record
  # is kept.
  if ! bash -c ". '$root/scripts/wine-env.sh' && _wine_memory_tmpdir /dev/shm"; then
    _say "the recorded /dev/shm cases are left out: /dev/shm is no memory file system with room here"
    return 0
  fi
  local small="$scratch/small-shm" server_dir pid recorded server
  _stub "$small" df "printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\ntmpfs 2000 1000 1000 50%% /dev/shm\n'"
  server_dir=$(mktemp -d /dev/shm/ovel-check-scripts.XXXXXX)
  mkdir "$server_dir/server-0-0"
  for case in "room:/dev/shm:$scratch/none::/dev/shm" \
              "no-room:/dev/shm:$small::$caller" \
              "no-room-server:/dev/shm:$small:server:/dev/shm" \
              "other:$first:$small::$first"; do
    IFS=: read -r mode recorded stubs server want <<<"$case"
    build="$scratch/build-shm-$mode/x86_64"
    mkdir -p "$build/wine"
    echo "$recorded" >"$build/wine/tmpdir"
    pid=
    if [ -n "$server" ]; then
      # What the record is tested against: a process of the build's prefix
      # working in a server folder under /dev/shm, as a Wine server does.
      (cd "$server_dir/server-0-0" && exec env WINEPREFIX="$build/wine/win7" sleep 300) &
      pid=$!
      started+=("$pid")
      _until _has_env "$pid" "WINEPREFIX=$build/wine/win7" || _fail "the stand-in server did not start"
    fi
    out=$(_record_of "$build" "$stubs" "$caller")
    _check "a recorded $recorded ($mode): printed, recorded" "${out//$'\n'/ } | $(cat "$build/wine/tmpdir")" \
      "$want rc=0 | $want"
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
  done
  rm -rf "$server_dir"
}

# ---- the run command's stop ----

# The run command's stop for the build root, its output and exit status.
_stop_in() {
  OVEL_BUILD_ROOT=$1 "$root/scripts/run-suite.sh" --stop 2>&1
  echo "rc=$?"
}

# The record of a start of the build root that left the Xvfb given.
_start_state() {
  mkdir -p "$1/run"
  printf 'OVEL_RUN_PREFIX=%q\nOVEL_RUN_XVFB_PID=%q\nOVEL_RUN_XVFB_DISPLAY=%q\n' "" "$2" "$3" >"$1/run/run-suite.env"
}

check_run_suite_stop() {
  local build_root="$scratch/run root" out
  # No start recorded: nothing is made, and the stop says so.
  out=$(_stop_in "$build_root")
  case $out in
    *"nothing to stop"*rc=1) _say "ok: a stop with no start recorded exits 1 and says so" ;;
    *) _fail "a stop with no start recorded: $out" ;;
  esac
  [ ! -e "$build_root" ] || _fail "a stop with no start recorded made $(find "$build_root" | head -n 5)"

  # Processes that hold a saved id after the start's Xvfb ended: none is
  # ended, and the stop still succeeds.
  local owner="OVEL_XVFB_OWNER=$build_root/run/x86_64" case pid what name env
  for case in "a process that is no Xvfb, with the run's owner:sleep:$owner" \
              "an Xvfb of another run:Xvfb:OVEL_XVFB_OWNER=$scratch/other/run/x86_64" \
              "an Xvfb with no owner:Xvfb:OVEL_XVFB_UNRELATED=1"; do
    IFS=: read -r what name env <<<"$case"
    (exec env "$env" bash -c "exec -a $name sleep 300") &
    pid=$!
    started+=("$pid")
    _until _has_env "$pid" "$env" || _fail "$what did not start"
    _start_state "$build_root" "$pid" :ovel-check
    out=$(_stop_in "$build_root")
    case $out in *rc=0) ;; *) _fail "the stop with $what: $out" ;; esac
    if _alive "$pid"; then _say "ok: $what is left alone"; else _fail "the stop ended $what"; fi
    kill "$pid" 2>/dev/null
  done
  # A saved id that no process holds.
  (exit 0) &
  pid=$!
  wait "$pid"
  _start_state "$build_root" "$pid" :ovel-check
  out=$(_stop_in "$build_root")
  case $out in *stopped*rc=0) _say "ok: a stop whose Xvfb has ended succeeds" ;; *) _fail "the stop with an ended Xvfb: $out" ;; esac

  # The start's own Xvfb is ended, and its display's entry removed.
  local display list
  display=$(OVEL_BUILD_DIR="$build_root/run/x86_64" bash -c ". '$root/scripts/wine-env.sh' && _wine_xvfb") ||
    { _fail "no Xvfb started"; return; }
  list="/tmp/.ovel-xvfbs/${display#:}"
  pid=$(cat "$list")
  started+=("$pid")
  _start_state "$build_root" "$pid" "$display"
  out=$(_stop_in "$build_root")
  case $out in *rc=0) ;; *) _fail "the stop with the start's Xvfb: $out" ;; esac
  if _until _gone "$pid"; then _say "ok: the start's Xvfb is ended"; else _fail "the start's Xvfb $pid still runs"; fi
  [ ! -e "$list" ] || _fail "the entry of display $display is left"
  [ ! -e "$build_root/run/run-suite.env" ] || _fail "the start's record is left"
}

# ---- the check of one Wine server ----

# Process ids of the Wine servers of the prefix (working in a server folder).
_check_servers() {
  local environ cwd
  for environ in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
    cwd=$(readlink "${environ%/environ}/cwd" 2>/dev/null) || continue
    case $cwd in */server-*) echo "${environ//[^0-9]/}" ;; esac
  done
}

# Runs the check in a process group of its own, sends it the signal (to
# the whole group, as a terminal's interrupt does, or to the check alone, as
# kill does) once its prefix is up, and sees that it ends with no server of
# the prefix left.
_interrupted_check() {
  local folder=$1 signal=$2 whom=$3 prefix="$1/run/x86_64/wine/win7" log="$scratch/check-$2.log" pid rc
  # A command started with & ignores INT; a terminal's does not.
  setsid env --default-signal=INT bash "$root/scripts/check-wine-server.sh" "$folder" >"$log" 2>&1 &
  pid=$!
  started+=("$pid")
  if ! _until_up "$log" "$pid"; then
    _fail "the check did not get its prefix up before it ended:"; sed 's/^/  /' "$log"; return
  fi
  if [ "$whom" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
  wait "$pid"
  rc=$?
  case $rc in 0 | 1) _fail "the check ended ($rc) before the $signal reached it" ;; esac
  if [ -z "$(_check_servers "$prefix")" ]; then _say "ok: the check ended by $signal (to the $whom, exit $rc) left no server"
  else _fail "the check ended by $signal (to the $whom) left servers: $(_check_servers "$prefix" | tr '\n' ' ')"; fi
  [ ! -e "$folder/run/x86_64/wine/tmpdir" ] || _fail "the check ended by $signal left its TMPDIR record"
}

# Waits until the check reports its prefix up (its first server running);
# 1 when it ends first or after 5 minutes.
_until_up() {
  for _ in $(seq 1 3000); do
    grep -q "ok: the prefix up" "$1" && return 0
    _alive "$2" || return 1
    sleep 0.1
  done
  return 1
}

check_wine_check_exit() {
  local folder=$1 out rc
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  if [ -d "/run/user/$(id -u)" ]; then
    out=$(bash "$root/scripts/check-wine-server.sh" "$folder" 2>&1)
    rc=$?
    _check "the check where /run/user/$(id -u) exists: exit" "$rc" 77
    _say "the interrupted checks are left out: the check skips on this machine"
    return 0
  fi
  # Where /run/user/<uid> exists (a memory file system over /run/user, in a
  # mount namespace of the check's own) the check skips.
  local mount_on=/run/user
  [ -d "$mount_on" ] || mount_on=/run
  out=$(unshare -m sh -c "mount -t tmpfs ovel-check '$mount_on' && mkdir -p -m 700 '/run/user/$(id -u)' &&
                          exec bash '$root/scripts/check-wine-server.sh' '$folder'" 2>&1)
  rc=$?
  case $rc:$out in
    77:*skipped*) _say "ok: the check skips where /run/user/$(id -u) exists" ;;
    *"unshare failed"* | *"mount: "*) _say "the skip is left out: no mount namespace here ($out)" ;;
    *) _fail "the check where /run/user/$(id -u) exists ended $rc: $out" ;;
  esac
  # Ended as kill ends it, and as a terminal's interrupt does.
  _interrupted_check "$folder" TERM check
  _interrupted_check "$folder" INT group
}

case ${1:-} in
  tmpdir-record) check_tmpdir_record ;;
  run-suite-stop) check_run_suite_stop ;;
  wine-check-exit) [ $# -eq 2 ] || { echo "usage: $0 wine-check-exit FOLDER" >&2; exit 2; }; check_wine_check_exit "$2" ;;
  *) echo "usage: $0 tmpdir-record | run-suite-stop | wine-check-exit FOLDER" >&2; exit 2 ;;
esac
if [ "$failed" = 0 ]; then _say "passed"; else _say "failed"; fi
exit "$failed"

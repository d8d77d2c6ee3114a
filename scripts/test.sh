#!/usr/bin/env bash
# Sets up the machine, builds x86_64 and i686, and runs the tests under Wine.
# The tests run in x86_64: the machine's Wine runs 64-bit programs. The i686
# build runs while the Wine prefixes start and ends with the check of its
# import tables (scripts/check-imports.sh); then scripts/smoke-i686.sh runs
# its engine in a 32-bit prefix (OVEL_I686_SMOKE=0 leaves that out; skipped
# where the kernel runs no 32-bit code). Extra arguments go to ctest, e.g.
# scripts/test.sh -R harness. OVEL_BUILD_ROOT, OVEL_JOBS and OVEL_TARGETS as
# for scripts/build.sh; OVEL_ARCHS: the builds to make (default: x86_64
# i686; the tests need x86_64). The tests mostly wait (for Wine, for
# windows, for other processes), so more of them run at once than there are
# cores: OVEL_SCREENS, screens of Windows 7 for the tests that hold one
# (default: 3 per 2 cores, from 6 to 12); OVEL_SCREENS_WIN8, of Windows 8
# (default: about half as many: its tests take half the time);
# OVEL_TEST_JOBS, parallel tests (default: 3 per core, and at least one per
# screen and 2 more).
# Prints the wall and CPU time (user and system, of the phase's processes)
# of each phase at its end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_start=$EPOCHREALTIME
cores=$(nproc)
screens=${OVEL_SCREENS:-$(( cores * 3 / 2 ))}
[ -n "${OVEL_SCREENS:-}" ] || screens=$(( screens < 6 ? 6 : screens > 12 ? 12 : screens ))
screens8=${OVEL_SCREENS_WIN8:-$(( (screens + 1) / 2 + 1 ))}
test_jobs=${OVEL_TEST_JOBS:-$(( cores * 3 > screens + screens8 + 2 ? cores * 3 : screens + screens8 + 2 ))}

# Seconds of CPU (user + system) used by the finished children of this shell,
# into _cpu_now (times must run in this shell: in a pipe or a command
# substitution it would report a subshell's).
_times_file=$(mktemp)
_child_cpu() {
  times >"$_times_file"
  _cpu_now=$(tail -n 1 "$_times_file" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
    printf "%.1f", t }')
}
phases=()
_phase_start() { _ph_wall=$EPOCHREALTIME; _child_cpu; _ph_cpu=$_cpu_now; }
# _phase_end <name> [extra CPU seconds, e.g. of daemons the phase started]
_phase_end() {
  local wall cpu
  _child_cpu
  wall=$(awk -v a="$_ph_wall" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  cpu=$(awk -v a="$_ph_cpu" -v b="$_cpu_now" -v x="${2:-0}" 'BEGIN { printf "%.1f", b - a + x }')
  phases+=("$(printf '%-16s %8s s wall %9s s CPU' "$1" "$wall" "$cpu")")
}
# Lines for the end of the output: the tests that passed only when run
# again, and the phase times.
late=()
_report() {
  [ ${#phases[@]} -gt 0 ] || return 0
  if [ ${#late[@]} -gt 0 ]; then printf '%s\n' "${late[@]}"; fi
  echo "test: phase times ($cores cores, $test_jobs parallel tests, $screens + $screens8 screens)"
  printf '  %s\n' "${phases[@]}"
  printf '  %-16s %8s s wall\n' "whole run" "$(awk -v a="$run_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
}
# Stops Wine and Xvfb (once) and prints the phase times.
_finish() {
  if [ -n "${wine_up:-}" ]; then wine_stop; wine_up=; fi
  _report
  rm -f "$_times_file"
}
trap _finish EXIT
_fail() { echo "test: $1 failed" >&2; exit 1; }

if [ "${OVEL_SKIP_SETUP:-0}" != 1 ]; then
  _phase_start
  if [ "$(id -u)" = 0 ]; then "$root/scripts/setup.sh" || _fail set-up
  else sudo env OVEL_DEPS_CACHE="${OVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ovel-deps}" \
         "$root/scripts/setup.sh" || _fail set-up
  fi
  _phase_end set-up
fi
# The i686 build needs nothing of the tests: it runs while the prefixes
# start, its output in a file shown once it ends. Its phase line gives its
# own wall and CPU time.
archs=" ${OVEL_ARCHS:-x86_64 i686} "
side_arch=
if [[ "$archs" == *" x86_64 "* && "$archs" == *" i686 "* ]]; then side_arch=i686; archs=${archs/ i686 / }; fi
for arch in $archs; do
  _phase_start
  "$root/scripts/build.sh" "$arch" || _fail "build $arch"
  _phase_end "build $arch"
done
if [ -n "$side_arch" ]; then
  side_log=$(mktemp)
  side_times=$(mktemp)
  echo "test: building $side_arch while the Wine prefixes start (output at its end)"
  (
    start=$EPOCHREALTIME
    "$root/scripts/build.sh" "$side_arch" >"$side_log" 2>&1
    rc=$?
    times >"$side_times.cpu"
    awk -v a="$start" -v b="$EPOCHREALTIME" -v rc="$rc" 'BEGIN { printf "%.1f %d\n", b - a, rc }' >"$side_times"
  ) &
  side_pid=$!
fi

. "$root/scripts/wine-env.sh"
wine_env_init "${OVEL_BUILD_ROOT:-$root/build}/x86_64" || _fail "the Wine environment"
_phase_start
echo "test: starting Xvfb and Wine prefixes ($screens Windows 7 and $screens8 Windows 8 screens)"
wine_up=1
OVEL_SCREENS=$screens OVEL_SCREENS_WIN8=$screens8 wine_start || _fail "Wine start"
_phase_end "Wine prefixes"

if [ -n "$side_arch" ]; then
  wait "$side_pid"
  cat "$side_log"
  read -r side_wall side_rc <"$side_times"
  side_cpu=$(tail -n 1 "$side_times.cpu" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
    printf "%.1f", t }')
  phases+=("$(printf '%-16s %8s s wall %9s s CPU' "build $side_arch" "$side_wall" "$side_cpu") (beside the prefixes)")
  rm -f "$side_log" "$side_times" "$side_times.cpu"
  [ "$side_rc" = 0 ] || _fail "build $side_arch"
  # The 32-bit engine in a 32-bit prefix: its exceptions cross its modules.
  if [ "${OVEL_I686_SMOKE:-1}" = 1 ]; then
    _phase_start
    smoke_rc=0
    "$root/scripts/smoke-i686.sh" || smoke_rc=$?
    case $smoke_rc in
      0) _phase_end "i686 smoke run" ;;
      77) late+=("test: the i686 smoke run was skipped (its reason is in the output above)") ;;
      *) _fail "the i686 smoke run" ;;
    esac
  fi
fi

# CPU of the persistent Wine servers (not children of this shell).
_server_cpu() {
  local pid total=0 tick
  tick=$(getconf CLK_TCK)
  for pid in $(pgrep -x 'wineserver(64)?' || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -q "^WINEPREFIX=$OVEL_BUILD_DIR/wine/"; then
      total=$(awk -v t="$total" -v k="$tick" '{ printf "%.2f", t + ($14 + $15) / k }' "/proc/$pid/stat" 2>/dev/null ||
              echo "$total")
    fi
  done
  echo "$total"
}

echo "test: running tests"
server0=$(_server_cpu)
_phase_start
# Screens for the tests that read the screen: one resource of one slot per
# copy of each prefix (wine-run.sh runs the test in its screen's copy).
resources="${OVEL_BUILD_ROOT:-$root/build}/x86_64/ctest-resources.json"
ids7=$(seq -s, 1 "$screens" | sed 's/\([0-9]*\)/{"id": "\1", "slots": 1}/g')
ids8=$(seq -s, 1 "$screens8" | sed 's/\([0-9]*\)/{"id": "\1", "slots": 1}/g')
printf '{"version": {"major": 1, "minor": 0}, "local": [{"screen_win7": [%s], "screen_win8": [%s]}]}\n' \
  "$ids7" "$ids8" >"$resources"
ctest --test-dir "${OVEL_BUILD_ROOT:-$root/build}/x86_64" --output-on-failure --timeout 300 \
  --resource-spec-file "$resources" -j "$test_jobs" "$@"
rc=$?
# Under full load Wine now and then fails to start a program or misses a
# deadline. Failed tests run once more, one at a time; the ones that pass
# then are listed as unsteady, the ones that fail again fail the run.
failed="${OVEL_BUILD_ROOT:-$root/build}/x86_64/Testing/Temporary/LastTestsFailed.log"
if [ "$rc" -ne 0 ] && [ -s "$failed" ] && [ "$(wc -l <"$failed")" -le "${OVEL_RERUN_MAX:-20}" ]; then
  echo "test: running the failed tests again, alone:"
  sed 's/^[0-9]*:/  /' "$failed"
  cp "$failed" "$failed.first"
  ctest --test-dir "${OVEL_BUILD_ROOT:-$root/build}/x86_64" --output-on-failure --timeout 300 \
    --resource-spec-file "$resources" -j 1 --rerun-failed
  rc=$?
  if [ "$rc" -eq 0 ]; then
    late+=("test: the run needed the re-run: these failed in the parallel run and passed alone:")
    while IFS= read -r line; do late+=("  ${line#*:}"); done <"$failed.first"
  else
    late+=("test: failed in the parallel run and again alone:")
    while IFS= read -r line; do late+=("  ${line#*:}"); done <"$failed"
  fi
fi
_phase_end tests "$(awk -v a="$server0" -v b="$(_server_cpu)" 'BEGIN { print b - a }')"
exit $rc

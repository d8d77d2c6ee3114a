#!/usr/bin/env bash
# The cold build's cost: both architectures built from nothing, with the
# compiler cache off, in a clean clone of the current commit (uncommitted
# changes are not in it). Prints the wall and CPU time (user and system) of
# each architecture's build; CI=true as in CI (no debug information).
#   scripts/cold-build.sh [folder]   the clone goes to folder (default: a
#                                    temporary folder, removed afterwards)
# The Debian sources (~/.cache/ovel-deps) must be there: scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-}
keep=1
if [ -z "$dir" ]; then dir=$(mktemp -d /tmp/ovel-cold.XXXXXX); keep=0; fi
rm -rf "$dir"
git clone -q "$root" "$dir"
git -C "$dir" checkout -q "$(git -C "$root" rev-parse HEAD)"
lines=()
total=0
for arch in ${OVEL_ARCHS:-x86_64 i686}; do
  start=$EPOCHREALTIME
  # CPU of this subshell's children: the build's compilers and linkers.
  cpu=$( (CI=${CI:-true} CCACHE_DISABLE=1 "$dir/scripts/build.sh" "$arch" >"$dir/cold-$arch.log" 2>&1 ||
          { tail -n 30 "$dir/cold-$arch.log" >&2; exit 1; }
          times | tail -n 1 | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
                                     printf "%.1f", t }') )
  wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  total=$(awk -v t="$total" -v c="$cpu" 'BEGIN { printf "%.1f", t + c }')
  lines+=("$(printf '  build %-8s %8s s wall %9s s CPU' "$arch" "$wall" "$cpu")")
done
echo "cold build ($(nproc) cores, no compiler cache):"
printf '%s\n' "${lines[@]}"
printf '  %-14s %8s   %9s s CPU (%s min)\n' "together" "" "$total" "$(awk -v t="$total" 'BEGIN { printf "%.1f", t / 60 }')"
[ "$keep" = 1 ] || rm -rf "$dir"

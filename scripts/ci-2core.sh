#!/usr/bin/env bash
# The CI run (.ci/run) as a 2-core machine would do it: a clean clone of the
# current commit, pinned to 2 of this machine's cores (OVEL_CI_CPUS, default
# 0,1): the build jobs, parallel tests and screens follow from the 2 cores
# as on such a machine (nproc counts the cores the run may use). Uncommitted
# changes are not in the clone. Prints the phase times of the run (set-up,
# builds, Wine prefixes, tests).
#   scripts/ci-2core.sh [folder]    the clone goes to folder (default: a
#                                   temporary folder, removed afterwards)
# The compiler cache (~/.cache/ovel-ccache) and the Debian sources
# (~/.cache/ovel-deps) are this machine's: a run after another shows the
# figure of a machine that has run CI once. Point CCACHE_DIR and
# OVEL_DEPS_CACHE at empty folders for the figure of a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-}
keep=1
if [ -z "$dir" ]; then dir=$(mktemp -d /tmp/ovel-ci2.XXXXXX); keep=0; fi
rm -rf "$dir"
git clone -q "$root" "$dir"
git -C "$dir" checkout -q "$(git -C "$root" rev-parse HEAD)"
rc=0
(cd "$dir" && CI=true taskset -c "${OVEL_CI_CPUS:-0,1}" bash .ci/run) || rc=$?
[ "$keep" = 1 ] || rm -rf "$dir"
exit $rc

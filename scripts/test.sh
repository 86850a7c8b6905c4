#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs the whole test suite (the window tests start their own Xvfb), then each fuzz target
# for a bounded time. The fuzz smoke runs even when tests failed; the exit status is then
# still a failure. Each step says how long it took.
#
#   QUILLO_JOBS=N   parallel build jobs and tests (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUILLO_JOBS:-$(nproc)}

script_name="test"
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

bash scripts/install-deps.sh test
step "packages in place"
# The build trees are CMakePresets.json's: "test" is build-test/.
cmake --preset test
cmake --build --preset test -j "$jobs"
step "built"
# ctest's own closing line says how many failed; the fuzz targets are worth running anyway.
suite=0
ctest --preset test -j "$jobs" || suite=$?
step "suite run"
# Every fuzz target, a bounded 25 s each, QUILLO_JOBS of them at once.
fuzz=0
QUILLO_JOBS=$jobs bash scripts/fuzz-smoke.sh 25 || fuzz=$?
step "fuzz smoke run"
((suite == 0)) || log "FAILED: tests failed (ctest's lines above say which)"
((fuzz == 0)) || log "FAILED: the fuzz smoke failed (its lines above say which target)"
((suite == 0 && fuzz == 0))

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs the whole test suite (the window tests start their own Xvfb), then each fuzz target
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
# The build trees are CMakePresets.json's: "test" is build-test/.
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j "$(nproc)"
# Every fuzz target, a bounded 25 s each, as many at once as there are cores.
bash scripts/fuzz-smoke.sh 25

#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the unit tests with no display, then the
# end-to-end tests, in which Windows copies under Wine draw with Linux copies on Xvfb (also at
# a distance, through the tests' delaying forwarder, the Linux copy in a namespace nested in
# this run's), then the
# installer's round trip (install, start from the shortcut, uninstall) in both modes.
# Builds what is missing first (scripts/build-windows.sh, and the Linux build's end-to-end
# programs in build-e2e/).
#
# Everything runs in a network namespace of its own with only loopback up: the drawing port,
# the wineserver (started inside, so Wine's sockets live there too) and the X servers are this
# run's alone, whatever else runs on the machine. Wine runs on a fresh prefix of its own (and
# everything on a home folder of its own, where pictures are saved), ended
# with `wineserver -k` at the end.
#
#   QUILLO_JOBS=N            parallel tests (default: the number of cores, at most 6)
#   QUILLO_WINDOWS_BUILD=D   the Windows build folder (default: build-windows)
#   QUILLO_E2E_BUILD=D       the Linux build of the end-to-end programs (default: build-e2e)
#   QUILLO_WINDOWS_E2E=0     unit tests only
#   QUILLO_WINDOWS_UNIT=0    end-to-end tests only
#   QUILLO_WINDOWS_SETUP=0   no round trip of the installer
# Arguments go to the end-to-end test program (for instance --gtest_filter=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cores=$(nproc)
jobs=${QUILLO_JOBS:-$((cores < 6 ? cores : 6))}
build=${QUILLO_WINDOWS_BUILD:-$root/build-windows}
e2e_build=${QUILLO_E2E_BUILD:-$root/build-e2e}
run_e2e=${QUILLO_WINDOWS_E2E:-1}
run_unit=${QUILLO_WINDOWS_UNIT:-1}
run_setup=${QUILLO_WINDOWS_SETUP:-1}

log() { echo "test-windows: $*" >&2; }

if [ -z "${QUILLO_TEST_WINDOWS_INSIDE:-}" ]; then
  started=$SECONDS
  bash scripts/build-windows.sh
  if [ "$run_e2e" = 1 ] || [ "$run_setup" = 1 ]; then
    bash scripts/install-deps.sh test
    # An existing Linux build (CI gives the one its Linux tests used) is taken as it is.
    if [ ! -f "$e2e_build/CMakeCache.txt" ]; then
      cmake -S . -B "$e2e_build" -DCMAKE_BUILD_TYPE=Release -DQUILLO_BENCH=OFF >/dev/null
    fi
    cmake --build "$e2e_build" -j "${QUILLO_JOBS:-$cores}" \
      --target e2e_windows_tests e2e_windows_installer_tests >/dev/null
  fi
  log "built in $((SECONDS - started)) s"
  namespace=(unshare --net)
  if [ "$(id -u)" -ne 0 ]; then namespace=(unshare --map-root-user --net); fi
  exec "${namespace[@]}" env QUILLO_TEST_WINDOWS_INSIDE=1 bash "$0" "$@"
fi

ip link set lo up
# The test programs take the drawing port only in a network namespace of their own: this one
# (the Windows build cannot make one, and the Linux build need not).
export QUILLO_OWN_NETWORK=1
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-test-windows.XXXXXX")
# A home of the run's own: the copies save their pictures when a link ends, the Linux ones in
# ~/Pictures and the Windows ones in the prefix's Pictures, which Wine links to ~/Pictures.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  exec 9>&- 2>/dev/null  # the session's interpreter reads the end of its input and leaves
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
wineboot --init >"$work/wineboot.log" 2>&1
# One Wine session for the whole run: a command interpreter that waits on its input keeps the
# wineserver and Wine's own services up. Started here with no pipe of ours, those services do
# not hold a test's output open after the test has ended (ctest would wait for them).
mkfifo "$work/session-input"
wine cmd <"$work/session-input" >/dev/null 2>&1 &
exec 9>"$work/session-input"
log "Wine prefix ready in $((SECONDS - started)) s"

status=0
if [ "$run_unit" = 1 ]; then
  started=$SECONDS
  # The full log and the JUnit report stay in the build folder.
  unit_log=$build/windows-unit-tests.log
  # A case whose process, under Wine, does not finish ending after the case passed gets two
  # more tries; ctest's log keeps every run. (The one such hang traced so far, the exit's wait
  # for the kit's lock, is mended: see windowThreadEndOfProcess.)
  ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure --repeat until-pass:3 \
    --output-junit "$build/windows-unit-tests.xml" >"$unit_log" 2>&1 || status=1
  grep -aE '^(The following tests|[[:space:]]+[0-9]+ - |[0-9]+% tests passed)' "$unit_log" || true
  [ "$status" -eq 0 ] || grep -a -B2 -A30 -- '\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception' "$unit_log" | head -n 200
  log "unit tests under Wine: $((SECONDS - started)) s"

  # The tests skipped under Windows, with their reasons: the line after gtest's "Skipped" in
  # each skipped case's output.
  awk '/<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
       after { print "skipped under Windows: " name ": " $0; after = 0 }
       /: Skipped$/ { after = 1 }' "$build/windows-unit-tests.xml" || true
fi

# The unit tests' session has no display; each Windows copy of the end-to-end tests starts a
# session on its own.
exec 9>&-
wineserver -k 2>/dev/null || true

if [ "$run_e2e" = 1 ]; then
  started=$SECONDS
  # The copy users download: the zip's folder.
  QUILLO_WINDOWS_EXE="$build/Quillo-windows/quillo.exe" \
    "$e2e_build/tests/e2e/e2e_windows_tests" "$@" || status=1
  log "end-to-end tests under Wine: $((SECONDS - started)) s"
fi

if [ "$run_setup" = 1 ]; then
  started=$SECONDS
  # Each install mode on a fresh Wine prefix of its own, made by the test.
  QUILLO_WINDOWS_INSTALLER="$build/Quillo-windows-setup.exe" \
    "$e2e_build/tests/e2e/e2e_windows_installer_tests" || status=1
  log "the installer's round trip under Wine: $((SECONDS - started)) s"
fi

exit "$status"

#!/usr/bin/env bash
# Builds every build preset of CMakePresets.json with GCC and with clang, warnings as errors
# (QUILLO_WERROR=ON), each in a throwaway folder, and says how long each build took. Stops at
# the first that fails, naming the preset and the compiler. The fuzz preset is built with
# clang only: libFuzzer comes with clang. A plain Release build with the defaults has the
# bench preset's configuration, so it is checked by that preset. All of it takes about 4
# minutes with 6 jobs.
#
#   QUILLO_JOBS=N                  parallel jobs (default: the number of cores)
#   QUILLO_PRESETS_BUILT="P/C ..." builds made elsewhere with the same flags, not made again
#                                  (for instance test/gcc, which scripts/test.sh builds)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUILLO_JOBS:-$(nproc)}
built=" ${QUILLO_PRESETS_BUILT:-} "

log() { echo "check-presets: $*" >&2; }

bash scripts/install-deps.sh test

work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-check-presets.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The build presets, as cmake lists them: one quoted name a line.
mapfile -t presets < <(cmake --list-presets=build | sed -n 's/^ *"\([^"]*\)".*/\1/p')
((${#presets[@]})) || {
  log "cmake lists no build presets"
  exit 1
}

# The targets a build preset names (each build preset is one line of CMakePresets.json);
# none means all.
preset_targets() {
  sed -n "s/.*{ *\"name\": *\"$1\".*\"targets\": *\[\([^]]*\)\].*/\1/p" CMakePresets.json |
    tr ',' ' ' | tr -d '"'
}

check() {
  local preset=$1 compiler=$2 cxx=$3
  local build=$work/$preset-$compiler started=$SECONDS targets=()
  read -r -a targets <<<"$(preset_targets "$preset")"
  if ! cmake --preset "$preset" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DQUILLO_WERROR=ON \
    >"$build.log" 2>&1 ||
    ! cmake --build "$build" -j "$jobs" ${targets[@]:+--target "${targets[@]}"} \
      >>"$build.log" 2>&1; then
    tail -n 60 "$build.log" >&2
    log "FAILED: preset $preset with $compiler ($cxx)"
    exit 1
  fi
  log "$preset with $compiler: $((SECONDS - started)) s"
  rm -rf "$build"
}

started=$SECONDS
for preset in "${presets[@]}"; do
  for compiler in gcc clang; do
    if [ "$preset/$compiler" = fuzz/gcc ]; then continue; fi
    if [[ $built == *" $preset/$compiler "* ]]; then
      log "$preset with $compiler: built elsewhere"
      continue
    fi
    if [ "$compiler" = gcc ]; then cxx=g++; else cxx=clang++; fi
    check "$preset" "$compiler" "$cxx"
  done
done
log "every preset builds with warnings as errors ($((SECONDS - started)) s)"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for a bounded time
# (default 25 s) from its seed corpus, as many at once as there are cores (or QUILLO_JOBS).
# Fails on any finding.
#   bash scripts/fuzz-smoke.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}

# The "fuzz" preset of CMakePresets.json: clang, in build-fuzz/.
cmake --preset fuzz >/dev/null
jobs=${QUILLO_JOBS:-$(nproc)}
cmake --build --preset fuzz -j "$jobs"

# Every target fuzz/CMakeLists.txt builds.
mapfile -t targets < <(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name '*_fuzz' \
                         -printf '%f\n' | sort)
work=$(mktemp -d /tmp/quillo-fuzz-smoke-XXXXXX)
trap 'rm -rf "$work"' EXIT

run_one() {
  local target=$1 seconds=$2 work=$3
  local corpus="$work/$target" extra=()
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then cp fuzz/corpus/"$target"/* "$corpus"/; fi
  # The picture loader must hold whatever a header claims within 100 MB. ASan's quarantine of
  # freed blocks is kept small so that it is the loader's memory that is measured.
  [ "$target" = picture_fuzz ] && extra=(-rss_limit_mb=100)
  if ASAN_OPTIONS=quarantine_size_mb=4:allocator_release_to_os_interval_ms=500 \
     timeout $((seconds + 60)) "build-fuzz/fuzz/$target" -max_total_time="$seconds" \
       "${extra[@]}" -artifact_prefix="$work/$target-" "$corpus" >"$work/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -E '^#[0-9]+.*DONE' "$work/$target.log" | tail -1)"
  else
    echo "fuzz: $target FAILED" >&2
    tail -40 "$work/$target.log" >&2
    return 1
  fi
}
export -f run_one

printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$work"

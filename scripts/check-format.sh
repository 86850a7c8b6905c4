#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it (.clang-format at the root).
# Formatters of other major versions break lines differently, so the check runs with the
# version the tree is formatted with, and is skipped (status 77) without it.
#   bash scripts/check-format.sh          check
#   bash scripts/check-format.sh --fix    reformat in place
set -euo pipefail
cd "$(dirname "$0")/.."
version=14

formatter=
for candidate in "clang-format-$version" clang-format; do
  if command -v "$candidate" >/dev/null &&
     [[ $("$candidate" --version) =~ version\ $version\. ]]; then
    formatter=$candidate
    break
  fi
done
if [ -z "$formatter" ]; then
  echo "check-format: no clang-format $version here; skipped" >&2
  exit 77
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find app widgets link router kit platform assets tests bench fuzz \
                         -name '*.cpp' -o -name '*.h' | sort)
fi

if [ "${1:-}" = --fix ]; then
  "$formatter" -i -- "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! "$formatter" --dry-run --Werror -- "${files[@]}" 2>"$report"; then
  grep -E '^[^ ].*: (error|warning):' "$report" | cut -d: -f1 | sort -u |
    sed 's/^/check-format: not formatted: /'
  echo "check-format: run 'bash scripts/check-format.sh --fix'" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as clang-format $version makes them"

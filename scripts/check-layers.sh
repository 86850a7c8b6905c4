#!/usr/bin/env bash
# Fails when an include runs up the layers. Each folder may include only itself and the folders
# below it:
#
#   app/                  screens and program entry
#    |         \
#   link/    widgets/     peer link | immediate-mode controls
#    |         /
#   kit/                  the drawing kit (window, canvas, input, console, boxes)
#    |
#   platform/             Windows names over POSIX: types, sockets, locks, key state
#
# Above kit/, angle includes are the C++ standard library only (no extension, no folder): SDL,
# FreeType, fontconfig and the POSIX headers stay in kit/ and platform/.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [app]="app link widgets kit platform"
  [link]="link kit platform"
  [widgets]="widgets kit platform"
  [kit]="kit platform"
  [platform]="platform"
)

failures=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[^"<]*[<"]([^">]*)[">].*/\1/' <<<"${rest#*:}")
    if [[ ${rest#*:} =~ \#[[:space:]]*include[[:space:]]*\" ]]; then
      folder=${target%%/*}
      # A bare name is a header beside the file itself.
      [ "$folder" = "$target" ] && continue
      if [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
        echo "$file:$line: $layer/ includes $target, which is above it or beside it"
        failures=$((failures + 1))
      fi
    elif [ "$layer" != kit ] && [ "$layer" != platform ] && [[ $target == */* || $target == *.* ]]; then
      echo "$file:$line: $layer/ includes <$target>; only kit/ and platform/ include system headers"
      failures=$((failures + 1))
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$layer" || true)
done

if ((failures)); then
  echo "check-layers: $failures include(s) run up the layers" >&2
  exit 1
fi
echo "check-layers: every include points down the layers"

#!/usr/bin/env bash
# Fails when an include runs up the layers, or up or sideways between the kit's rooms. Each
# folder may include only itself and the folders below it:
#
#   app/                  screens and program entry
#    |         \
#   link/    widgets/     peer link | immediate-mode controls
#    |   \     /
#    |    kit/            the drawing kit, in rooms (below)
#    |     |
#   router/ |              opening the drawing port on the router (UPnP IGD, NAT-PMP, PCP)
#   discovery/             finding hosts on the local network (DNS-SD: Avahi, Windows' DnsService)
#    |     |
#   platform/             Windows names over POSIX: types, sockets, locks, key state
#
# Inside kit/, each room may include only itself and the rooms below it, top to bottom:
#
#   testing/   the test seam
#   window/    the window thread, its events, surface and upload; opening the window
#   frame/     composing the frame the window shows; the redraw lock and its pacing
#   canvas/    the canvas, its clip and damage, the pointer; the tx drawing operations
#   boxes/     message boxes: SDL's, and the kit's own
#   console/   the console mirrored into the window; ending by signal
#   files/     BMP headers, loading pictures, finding data files, writing picture files
#   text/      fonts, glyphs, drawing text
#   raster/    images, the primitives, the stroke band, regions of rows
#   core/      the kit's lock and clock
#
# kit/tx.h, the public operations that the rooms implement between them, may be included from
# every room; it includes nothing of the kit.
#
# Above kit/, angle includes are the C++ standard library only (no extension, no folder): SDL,
# FreeType, fontconfig and the POSIX headers stay in kit/, router/, discovery/ and platform/
# (router/ for the sockets, miniupnpc and libnatpmp; discovery/ for Avahi and Windows' DNS).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [app]="app link widgets kit platform"
  [link]="link router discovery kit platform"
  [router]="router platform"
  [discovery]="discovery platform"
  [widgets]="widgets kit platform"
  [kit]="kit platform"
  [platform]="platform"
)

# The kit's rooms, bottom first.
kit_rooms=(core raster text files console boxes canvas frame window testing)
declare -A room_rank=()
for rank in "${!kit_rooms[@]}"; do room_rank[${kit_rooms[$rank]}]=$rank; done

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# Whether a file in kit/ (at `from`, a path) may include the kit header `target`.
check_kit_include() {
  local from=$1 line=$2 target=$3
  local from_room target_room
  from_room=$(cut -d/ -f2 <<<"$from")
  [ "$target" = kit/tx.h ] && return
  if [[ $target != kit/*/* ]]; then
    fail "$from:$line: includes $target, which is in no room of the kit"
    return
  fi
  target_room=$(cut -d/ -f2 <<<"$target")
  if [ -z "${room_rank[$target_room]+x}" ]; then
    fail "$from:$line: includes $target, in kit/$target_room/, which is no room of the kit"
    return
  fi
  if [[ $from != kit/*/* ]]; then
    fail "$from:$line: kit/$(basename "$from") includes $target; the kit's own top files include none of its rooms"
    return
  fi
  if [ -z "${room_rank[$from_room]+x}" ]; then
    fail "$from:$line: kit/$from_room/ is no room of the kit; add it to the rooms in this script"
  elif ((room_rank[$target_room] > room_rank[$from_room])); then
    fail "$from:$line: kit/$from_room/ includes $target, which is above it or beside it"
  fi
}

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
        fail "$file:$line: $layer/ includes $target, which is above it or beside it"
      elif [ "$layer" = kit ] && [ "$folder" = kit ]; then
        check_kit_include "$file" "$line" "$target"
      fi
    elif [ "$layer" != kit ] && [ "$layer" != platform ] && [ "$layer" != router ] &&
      [ "$layer" != discovery ] && [[ $target == */* || $target == *.* ]]; then
      fail "$file:$line: $layer/ includes <$target>; only kit/, router/, discovery/ and platform/ include system headers"
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$layer" || true)
done

# Every folder of the kit is a room the order above knows.
for dir in kit/*/; do
  room=$(basename "$dir")
  [ -n "${room_rank[$room]+x}" ] || fail "kit/$room/: a room of the kit that this script does not order"
done

if ((failures)); then
  echo "check-layers: $failures include(s) run up the layers or between the kit's rooms" >&2
  exit 1
fi
echo "check-layers: every include points down the layers and the kit's rooms"

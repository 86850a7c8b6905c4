#!/usr/bin/env bash
# Makes a clean Debian 12 system in a new folder with mmdebstrap, from this machine's own apt
# sources (their binary entries only), as a newcomer's machine would start: essential packages
# and apt, no package lists. Runs as root.
#
#   bash scripts/make-clean-system.sh DIR [mmdebstrap option...]   e.g. --include=man-db
set -euo pipefail
system=$1
shift

log() { echo "make-clean-system: $*" >&2; }

sources=$(mktemp -d "${TMPDIR:-/tmp}/quillo-sources.XXXXXX")
trap 'rm -rf "$sources"' EXIT
# deb822 files and one-line lists alike.
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb([ \n]|$)/ { print }' "$file"
done >"$sources/machine.sources"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  grep -E '^[[:space:]]*deb[[:space:]]' "$file" || true
done >"$sources/machine.list"
mirrors=()
for file in "$sources/machine.sources" "$sources/machine.list"; do
  [ -s "$file" ] && mirrors+=("$file")
done
if ((${#mirrors[@]} == 0)); then
  log "this machine has no apt sources with binary packages"
  exit 1
fi
mmdebstrap --quiet --variant=apt "$@" bookworm "$system" "${mirrors[@]}"

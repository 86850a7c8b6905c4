#!/usr/bin/env bash
# Installs the Debian packages Quillo needs to build, run and test, when any is missing.
# (dpkg-dev and file for cpack's Debian package; gio and desktop-file-validate check the
# installed menu entry.)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libfreetype-dev
  fonts-dejavu-core fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev e2fsprogs
  xvfb xdotool x11-utils x11-apps imagemagick
  dpkg-dev file libglib2.0-bin desktop-file-utils
  # The X server's core fonts: SDL's own message boxes on X11 draw with them.
  xfonts-base
  # libX11 itself: the window thread uploads frames to the X window through it.
  libx11-dev libxtst-dev iproute2
  clang libclang-rt-14-dev
  # The format check of the test suite (scripts/check-format.sh).
  clang-format
  # Opening the drawing port on the router: UPnP IGD's parsers and NAT-PMP.
  libminiupnpc-dev libnatpmp-dev
  # The router stand-in of the e2e tests and benchmark (tests/e2e/router_stand_in.sh): its
  # ruleset and miniupnpd, and the clients that look at its mappings.
  nftables miniupnpd miniupnpd-nftables miniupnpc natpmpc
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds Quillo for 64-bit Windows on this Debian machine with mingw-w64: installs what is
# missing, builds the libraries from Debian's source packages (once; see
# build-windows-deps.sh), then Quillo and its tests in build-windows/, and packs the zip and
# the installer for users: build-windows/Quillo-windows.zip, build-windows/Quillo-windows-setup.exe.
#
#   QUILLO_JOBS=N           parallel jobs (default: the number of cores)
#   QUILLO_WINDOWS_BUILD=D  the build folder (default: build-windows in the clone)
#   QUILLO_WERROR=ON|OFF    warnings as errors (default: ON in CI, where CI=true, else OFF)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUILLO_JOBS:-$(nproc)}
build=${QUILLO_WINDOWS_BUILD:-$root/build-windows}
# A user's mingw-w64 may warn where CI's does not; CI's own run stops on a warning.
if [ "${CI:-}" = true ]; then werror=ON; else werror=OFF; fi
werror=${QUILLO_WERROR:-$werror}

log() { echo "build-windows: $*" >&2; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs deb-src entries: the machine's own entries with the deb-src type, so
# that no host is written into the repository.
enable_source_packages() {
  if apt-get source --print-uris -qq libsdl2 2>/dev/null | grep -q '\.dsc'; then return; fi
  local list=/etc/apt/sources.list.d/quillo-deb-src.sources
  log "adding deb-src entries to $list from the machine's apt sources"
  {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      # deb822 stanzas: the same entry with its type set to deb-src.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
    done
  } | as_root tee "$list.new" >/dev/null
  as_root mv "$list.new" "$list"
  local one_line=/etc/apt/sources.list.d/quillo-deb-src.list
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list | as_root tee "$one_line" >/dev/null
  fi
  as_root apt-get update -qq
}

started=$SECONDS
bash scripts/install-deps.sh windows
enable_source_packages
prefix=$(QUILLO_JOBS=$jobs bash scripts/build-windows-deps.sh | tail -n 1)
deps_seconds=$((SECONDS - started))

# The picture generator runs on this machine, so it is built for it.
mkdir -p "$build/host"
if [ ! -x "$build/host/make_pictures" ] || [ assets/make_pictures.cpp -nt "$build/host/make_pictures" ]; then
  g++ -std=c++20 -O2 -o "$build/host/make_pictures" assets/make_pictures.cpp
fi

PKG_CONFIG_LIBDIR=$prefix/lib/quillo-pkgconfig PKG_CONFIG_PATH='' \
  cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DPKG_CONFIG_USE_CMAKE_PREFIX_PATH=OFF \
  -DQUILLO_HOST_MAKE_PICTURES="$build/host/make_pictures" \
  -DQUILLO_BENCH=OFF -DQUILLO_WERROR="$werror" >/dev/null
cmake --build "$build" -j "$jobs" ${QUILLO_WINDOWS_TARGET:+--target "$QUILLO_WINDOWS_TARGET"}
log "libraries $deps_seconds s, Quillo $((SECONDS - started - deps_seconds)) s"

# The zip for users: the executable (no DLLs beside it but the system's), its pictures, its
# font set-up and a short read-me.
package=$build/Quillo-windows
rm -rf "$package" "$package.zip"
mkdir -p "$package/fonts"
x86_64-w64-mingw32-strip -o "$package/quillo.exe" "$build/quillo.exe"
cp "$build/cursor.bmp" "$build/config.sys" "$build/quillo-icon.bmp" "$package/"
cp "$build/fonts/fonts.conf" "$package/fonts/"
sed 's/$/\r/' cmake/windows-readme.txt >"$package/README.txt"
sed 's/$/\r/' LICENSE >"$package/LICENSE.txt"
(cd "$build" && zip -q -r -X Quillo-windows.zip Quillo-windows)
log "built $build/quillo.exe and $build/Quillo-windows.zip"

# The installer beside it: the zip's files and the Start menu's launcher, packed by NSIS.
installer=$build/Quillo-windows-setup.exe
if [ -f "$build/quillo-launcher.exe" ]; then
  files=$build/Quillo-installer-files
  rm -rf "$files" "$installer"
  cp -r "$package" "$files"
  x86_64-w64-mingw32-strip -o "$files/quillo-launcher.exe" "$build/quillo-launcher.exe"
  makensis -V2 -NOCD "-DSOURCE=$files" "-DOUTFILE=$installer" "$build/quillo.nsi"
  log "built $installer ($(stat -c %s "$installer") bytes)"
fi

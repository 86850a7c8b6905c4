#!/usr/bin/env bash
# Builds the libraries of the Windows build (SDL2, FreeType, SDL2_ttf, SDL2_image, expat,
# fontconfig, GoogleTest, miniupnpc, libnatpmp) as static mingw-w64 libraries from Debian's own source packages, and caches them
# in a folder outside the clone, keyed by the source packages' versions and this recipe, so a
# machine kept between runs builds them once.
#
#   scripts/build-windows-deps.sh        prints the prefix that holds the libraries (last line)
#
# QUILLO_WINDOWS_DEPS_CACHE  the cache folder (default: $XDG_CACHE_HOME/quillo-windows-deps,
#                            or ~/.cache/quillo-windows-deps)
# QUILLO_JOBS                parallel jobs (default: the number of cores)
#
# Needs the packages that scripts/build-windows.sh installs, and deb-src entries for apt,
# which it adds from the machine's own apt sources.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUILLO_JOBS:-$(nproc)}
cache_root=${QUILLO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillo-windows-deps}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

# Source packages, as apt-get source names them. expat comes from bookworm itself: the
# security update's source has been seen missing on mirrors.
sources=(libsdl2 libsdl2-ttf libsdl2-image freetype fontconfig expat/bookworm googletest
  miniupnpc libnatpmp)

log() { echo "build-windows-deps: $*" >&2; }

# The .dsc files apt would fetch: their names carry the versions, so they key the cache.
source_descriptions() {
  apt-get source --print-uris -qq "${sources[@]}" 2>/dev/null |
    awk '{ gsub("\047", "", $1); if ($1 ~ /\.dsc$/) { n = split($1, p, "/"); print p[n] } }' | sort
}

descriptions=$(source_descriptions)
if [ "$(wc -l <<<"$descriptions")" -ne "${#sources[@]}" ]; then
  log "apt cannot name the source packages (${sources[*]}); are deb-src entries set up?"
  exit 1
fi
# Bump when a recipe below changes, so that caches of the old recipe are not taken.
recipe=5
key=$({
  echo "recipe $recipe"
  echo "$descriptions"
  cat "$toolchain"
  "$triple-g++-posix" --version | head -n 1
} | sha256sum | cut -c1-16)
prefix=$cache_root/$key

if [ -f "$prefix/.complete" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix (sources: $(tr '\n' ' ' <<<"$descriptions"))"
work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Each library that built leaves a stamp, so a run that failed half-way resumes there.
mkdir -p "$prefix" "$work/src"

(cd "$work/src" && apt-get source -qq "${sources[@]}" >/dev/null 2>"$work/apt-source.log") || {
  cat "$work/apt-source.log" >&2
  exit 1
}
source_dir() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

cmake_build() {
  local name=$1 source=$2
  shift 2
  local started=$SECONDS
  cmake -S "$source" -B "$work/build/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { tail -n 40 "$work/$name.configure.log" >&2; return 1; }
  if [ "$name" = expat ]; then
    # Debian's patches test "#if XML_DTD == 1", while this build defines XML_DTD empty.
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/build/$name/expat_config.h"
  fi
  cmake --build "$work/build/$name" -j "$jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -n 40 "$work/$name.build.log" >&2; return 1; }
  cmake --install "$work/build/$name" >/dev/null
  log "$name: $((SECONDS - started)) s"
}

# SDL2 trimmed to what the kit uses: video (with its software renderer), events, timers,
# threads. No SDL2main: our programs have a plain main().
sdl2() {
  cmake_build sdl2 "$(source_dir libsdl2)" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
    -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF \
    -DSDL_VULKAN=OFF -DSDL_XINPUT=OFF -DSDL_WASAPI=OFF -DSDL_CCACHE=OFF
}

freetype() {
  cmake_build freetype "$(source_dir freetype)" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

sdl2_ttf() {
  cmake_build sdl2_ttf "$(source_dir libsdl2-ttf)" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}

# SDL2_image for its PNG writer only. With the stb back end (whose stb_image.h and miniz.h come
# in Debian's source) it saves through miniz, so no libpng or zlib is needed; every other
# format is left out.
sdl2_image() {
  cmake_build sdl2_image "$(source_dir libsdl2-image)" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JPG_SAVE=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}

expat() {
  cmake_build expat "$(source_dir expat)/expat" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
}

fontconfig() {
  local started=$SECONDS
  # Copied with their times kept (cp -a), or make would rerun automake.
  cp -a "$(source_dir fontconfig)" "$work/build/fontconfig"
  (
    cd "$work/build/fontconfig"
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
      ./configure --host="$triple" --prefix="$prefix" CC="$triple-gcc-posix" \
      --disable-shared --enable-static --disable-docs --disable-nls --disable-cache-build \
      --enable-expat >"$work/fontconfig.configure.log" 2>&1 ||
      { tail -n 40 "$work/fontconfig.configure.log" >&2; exit 1; }
    make -j "$jobs" -C src >"$work/fontconfig.build.log" 2>&1 &&
      make -C src install >>"$work/fontconfig.build.log" 2>&1 &&
      make -C fontconfig install >>"$work/fontconfig.build.log" 2>&1 &&
      make install-pkgconfigDATA >>"$work/fontconfig.build.log" 2>&1 ||
      { tail -n 40 "$work/fontconfig.build.log" >&2; exit 1; }
  )
  log "fontconfig: $((SECONDS - started)) s"
}

googletest() {
  cmake_build googletest "$(source_dir googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# miniupnpc for its parsers of a router's description and SOAP answers (router/upnp_igd.cpp):
# the library alone, no client programs or tests.
miniupnpc() {
  cmake_build miniupnpc "$(source_dir miniupnpc)" \
    -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF -DUPNPC_BUILD_TESTS=OFF \
    -DUPNPC_BUILD_SAMPLE=OFF
}

# libnatpmp has no build for mingw: its three C files, compiled and archived.
libnatpmp() {
  local started=$SECONDS src
  src=$(source_dir libnatpmp)
  mkdir -p "$work/build/libnatpmp" "$prefix/include" "$prefix/lib"
  (
    cd "$work/build/libnatpmp"
    for file in natpmp getgateway wingettimeofday; do
      "$triple-gcc-posix" -O2 -DWIN32 -DSTATICLIB -DENABLE_STRNATPMPERR \
        -I"$src" -c "$src/$file.c" -o "$file.o"
    done
    "$triple-ar" rcs libnatpmp.a natpmp.o getgateway.o wingettimeofday.o
  ) >"$work/libnatpmp.build.log" 2>&1 || { tail -n 40 "$work/libnatpmp.build.log" >&2; return 1; }
  cp "$work/build/libnatpmp/libnatpmp.a" "$prefix/lib/"
  cp "$src/natpmp.h" "$src/declspec.h" "$prefix/include/"
  log "libnatpmp: $((SECONDS - started)) s"
}

# pkg-config files of our own for static links: SDL's own sdl2.pc adds -mwindows, SDL2main and
# -Dmain=SDL_main, which break a plain main(). Only static libraries are built here, so a plain
# -l cannot pick a DLL's import library.
# The upstream version of a source package, from its .dsc name: libsdl2 -> 2.26.5.
version_of() { sed -n "s/^$1_\([0-9.]*\).*/\1/p" <<<"$descriptions"; }

write_pkgconfig() {
  local dir=$prefix/lib/quillo-pkgconfig
  mkdir -p "$dir"
  local win_libs="-lkernel32 -luser32 -lgdi32 -lwinmm -limm32 -lole32 -loleaut32 -lversion"
  win_libs+=" -luuid -ladvapi32 -lsetupapi -lshell32"
  cat >"$dir/sdl2.pc" <<EOF
Name: sdl2
Description: SDL2, static, for the Windows build of Quillo
Version: $(version_of libsdl2)
Cflags: -I$prefix/include/SDL2 -I$prefix/include
Libs: -L$prefix/lib -lSDL2 $win_libs -lm
EOF
  cat >"$dir/freetype2.pc" <<EOF
Name: freetype2
Description: FreeType, static
Version: $(version_of freetype)
Cflags: -I$prefix/include/freetype2
Libs: -L$prefix/lib -lfreetype
EOF
  cat >"$dir/SDL2_ttf.pc" <<EOF
Name: SDL2_ttf
Description: SDL2_ttf, static, without HarfBuzz
Version: $(version_of libsdl2-ttf)
Requires: sdl2 freetype2
Cflags: -I$prefix/include/SDL2
Libs: -L$prefix/lib -lSDL2_ttf
EOF
  cat >"$dir/SDL2_image.pc" <<EOF
Name: SDL2_image
Description: SDL2_image, static, PNG only (stb and miniz)
Version: $(version_of libsdl2-image)
Requires: sdl2
Cflags: -I$prefix/include/SDL2
Libs: -L$prefix/lib -lSDL2_image
EOF
  cat >"$dir/fontconfig.pc" <<EOF
Name: fontconfig
Description: fontconfig, static, over expat and FreeType
Version: $(version_of fontconfig)
Requires: freetype2
Cflags: -I$prefix/include
Libs: -L$prefix/lib -lfontconfig -lexpat
EOF
  cat >"$dir/miniupnpc.pc" <<EOF
Name: miniupnpc
Description: miniupnpc, static
Version: $(version_of miniupnpc)
Cflags: -I$prefix/include -DMINIUPNP_STATICLIB
Libs: -L$prefix/lib -lminiupnpc -lws2_32 -liphlpapi
EOF
}

mkdir -p "$work/build"
started=$SECONDS
for library in sdl2 freetype sdl2_ttf sdl2_image expat fontconfig googletest miniupnpc libnatpmp; do
  if [ ! -f "$prefix/.built-$library" ]; then
    "$library"
    touch "$prefix/.built-$library"
  fi
done
write_pkgconfig
echo "$descriptions" >"$prefix/sources.txt"
touch "$prefix/.complete"
log "all built in $((SECONDS - started)) s"
echo "$prefix"

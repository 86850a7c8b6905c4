#!/usr/bin/env bash
# For a fresh Debian 12 machine: installs what is missing, makes a Release build in build/ and
# starts Quillo there, where the build writes its pictures (cursor.bmp, config.sys) and where
# it keeps its settings file. Until the program itself is built, the kit's demo window runs in
# its place (Tab reads a console line, Escape shows an error box, Space ends it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); start it from a desktop session." >&2
  exit 1
fi

cd build
if [ -x ./quillo ]; then
  exec ./quillo
fi
echo "run.sh: build/quillo is not built yet; starting the kit's demo window instead." >&2
exec ./tests/e2e/kit_demo

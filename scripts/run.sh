#!/usr/bin/env bash
# For a fresh Debian 12 machine: installs what is missing, makes a Release build in build/ and
# starts Quillo there, where the build writes its pictures (cursor.bmp, config.sys) and where
# the program keeps its settings file.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
# The "run" preset of CMakePresets.json: a Release build in build/.
cmake --preset run
cmake --build --preset run -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); start it from a desktop session." >&2
  exit 1
fi

cd build
exec ./quillo

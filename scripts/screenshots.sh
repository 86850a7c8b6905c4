#!/usr/bin/env bash
# Takes the README's screenshots from the real program: the splash, the main menu, the options
# dialog and a drawing shared by two copies linked over loopback, each on a private Xvfb
# display (no desktop needed), written as PNG files to docs/screenshots/ (or the folder given).
# Takes about a minute. Uses port 46697 on 127.0.0.1 for the shared drawing.
#
#   bash scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshots}
mkdir -p -- "$out"
out=$(cd -- "$out" && pwd -P)

bash scripts/install-deps.sh test
cmake --preset screenshots
cmake --build --preset screenshots -j "${JOBS:-$(nproc)}"
QUILLO_SCREENSHOT_DIR=$out build-screenshots/tests/e2e/e2e_screenshot_tour
echo "screenshots.sh: wrote splash.png, menu.png, options.png and drawing.png to $out"

#!/usr/bin/env bash
# Takes the README's screenshots from the real program: the splash, the main menu, the options
# dialog, a drawing shared by two copies linked over loopback, and a host waiting on a home
# network of two machines with the friend's prompt listing it (namespaces with avahi, as root),
# each copy on a private Xvfb display (no desktop needed), written as PNG files to
# docs/screenshots/ (or the folder given). Takes about a minute. Runs in a network namespace
# of its own, so port 46697 is its own.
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
echo "screenshots.sh: wrote splash.png, menu.png, options.png, drawing.png, waiting.png and finding.png to $out"

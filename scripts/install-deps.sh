#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when any is missing:
#
#   bash scripts/install-deps.sh [run] [test] [package] [windows]
#
#   run      building and running Quillo (the default; scripts/run.sh)
#   test     the test suite, benchmarks and fuzz targets (scripts/test.sh), on top of run
#   package  the Debian package's build and its check on a clean system
#            (scripts/test-package.sh), on top of test
#   windows  the Windows build and its tests under Wine (scripts/build-windows.sh)
#
# apt runs as root, or through sudo where there is one; otherwise it says what to run as root,
# the command alone on a line of its own, to be pasted as it is. When another package manager
# holds apt's lock, this waits for it (up to 5 minutes).
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libfreetype-dev
  # The faces Quillo draws with, looked up at run time.
  fonts-dejavu-core fonts-liberation
  # libX11 itself: the window thread uploads frames to the X window through it.
  libx11-dev
  # Opening the drawing port on the router: UPnP IGD's parsers and NAT-PMP.
  libminiupnpc-dev libnatpmp-dev
  # Finding hosts on the local network: Avahi's client library (the daemon is the user's own).
  libavahi-client-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev e2fsprogs
  xvfb xdotool x11-utils x11-apps imagemagick libxtst-dev iproute2
  # mount(8), which a minimal Debian 12 system lacks: tests mount a read-only or full folder, and
  # a tmpfs on /run for each machine of their local network, in namespaces of their own.
  mount
  # DejaVu's oblique and Math faces: the font look-up tests ask for families without their own
  # bold or italic file.
  fonts-dejavu-extra
  # The X server's core fonts: SDL's own message boxes on X11 draw with them.
  xfonts-base
  # The installed menu entry and metainfo are checked (gio launches the entry), and the manual
  # page as man shows it.
  libglib2.0-bin desktop-file-utils appstream man-db
  # The fuzz targets, and the format check of the test suite (scripts/check-format.sh).
  clang libclang-rt-14-dev clang-format
  # The router stand-in of the e2e tests and benchmark (tests/e2e/router_stand_in.sh): its
  # ruleset and miniupnpd, and the clients that look at its mappings.
  nftables miniupnpd miniupnpd-nftables miniupnpc natpmpc
  # The two machines of the e2e tests' local network (tests/e2e/avahi_lan.sh): a system bus and
  # an avahi-daemon on each, and avahi-browse to look at what is announced.
  dbus avahi-daemon avahi-utils
)
package_packages=(
  # cpack's Debian package (file tells it which files are programs), lintian to judge it,
  # mmdebstrap for the clean system it is installed on.
  dpkg-dev file lintian mmdebstrap
)
windows_packages=(
  build-essential cmake make pkg-config dpkg-dev gperf zip xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  # The installer is made with NSIS.
  nsis
  iproute2  # the tests bring up loopback in their own network namespace
)

log() { echo "install-deps: $*" >&2; }

wanted=()
for task in "${@:-run}"; do
  case $task in
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${run_packages[@]}" "${test_packages[@]}") ;;
    package) wanted+=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    *)
      log "unknown task '$task' (run, test, package or windows)"
      exit 2
      ;;
  esac
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    # A machine that has never fetched its package lists cannot install anything without them.
    log "packages are missing and there is no sudo; as root run:"
    echo "apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# Runs apt-get as root; while another package manager holds apt's lock, tries again every few
# seconds, for 5 minutes at most. apt's own DPkg::Lock::Timeout waits for dpkg's lock only,
# not for the package lists' lock that `apt-get update` takes.
apt() {
  local deadline=$((SECONDS + 300)) said=0 errors
  errors=$(mktemp)
  while true; do
    if "${as_root[@]}" env LC_MESSAGES=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@" \
      2>"$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    if grep -q 'Could not get lock' "$errors" && ((SECONDS < deadline)); then
      if ((!said)); then
        log "another package manager holds apt's lock; waiting for it (up to 5 minutes)"
        said=1
      fi
      sleep 5
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return 1
  done
}

log "installing: ${missing[*]}"
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would get it: lintian judges it (any error
# or warning fails), then a clean Debian 12 system is made with mmdebstrap from this machine's
# own apt sources, the package is installed there with apt, Quillo is started there as a user
# from a fresh folder and from its launcher on an Xvfb of this machine (the splash is checked
# by screenshot), `quillo --version` and `man -w quillo` are checked, and after a purge
# nothing of the package may be left. Each step says how long it took. Runs as root.
#
#   QUILLO_JOBS=N         parallel build jobs (default: the number of cores)
#   QUILLO_E2E_BUILD=D    the Linux build that makes the checker program (default: build-e2e;
#                         CI gives the test suite's)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUILLO_JOBS:-$(nproc)}
e2e_build=${QUILLO_E2E_BUILD:-$root/build-e2e}

script_name=test-package
# shellcheck source=scripts/steps.sh
source "$root/scripts/steps.sh"
if [ "$(id -u)" -ne 0 ]; then
  fail "run it as root: mmdebstrap makes the clean system, chroot enters it"
fi
started=$SECONDS

bash scripts/install-deps.sh package
step "packages for the test in place"

# The package, built by the "deb" preset, and the checker program.
cmake --preset deb >/dev/null
cmake --build --preset deb -j "$jobs" >/dev/null
rm -f build-deb/quillo_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
debs=(build-deb/quillo_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no package"
version=$(dpkg-deb -f "$deb" Version)
log "built $deb: version $version, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
# An existing Linux build (CI gives the test suite's) is taken as it is configured.
if [ -f "$e2e_build/CMakeCache.txt" ]; then
  cmake "$e2e_build" >/dev/null
else
  cmake -S . -B "$e2e_build" -DCMAKE_BUILD_TYPE=Release -DQUILLO_BENCH=OFF >/dev/null
fi
cmake --build "$e2e_build" -j "$jobs" --target e2e_package_tests >/dev/null
step "package and checker built"

# lintian, as root (that only makes it warn that it is root).
lintian_output=$(lintian --info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$lintian_output" ] || echo "$lintian_output"
if grep -qE '^[EW]: ' <<<"$lintian_output"; then fail "lintian found errors or warnings"; fi
step "lintian --pedantic: $(grep -cE '^[EWIPX]: ' <<<"$lintian_output" || true) tags"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-test-package.XXXXXX")
system=$work/system
cleanup() { rm -rf --one-file-system "$work"; }
trap cleanup EXIT

bash scripts/make-clean-system.sh "$system" --include=man-db
step "clean bookworm system made ($(du -sm --one-file-system "$system" | cut -f1) MB)"

# Runs a command in the clean system as root, with its own /proc and /dev.
in_system() {
  unshare --mount --fork sh -c 'mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" &&
    exec chroot "$0" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"' \
    "$system" "$@"
}
cp /etc/resolv.conf "$system/etc/resolv.conf"
cp "$deb" "$system/root/"
package_file=/root/$(basename "$deb")
# mmdebstrap leaves no package lists behind.
in_system apt-get update -qq
before_install=$(in_system dpkg-query -W -f='${Package}\n' | wc -l)
in_system apt-get install -y -qq --no-install-recommends "$package_file" >"$work/install.log" 2>&1 ||
  {
    cat "$work/install.log"
    fail "apt could not install the package"
  }
after_install=$(in_system dpkg-query -W -f='${Package}\n' | wc -l)
step "installed with apt: quillo and $((after_install - before_install - 1)) packages it needs"

[ "$(in_system dpkg-query -W -f='${Version}' quillo)" = "$version" ] || fail "another version is installed"
shown_version=$(in_system quillo --version | head -n 1)
[ "$shown_version" = "Quillo ${version%-*}" ] ||
  fail "quillo --version says '$shown_version', the package is $version"
manual=$(in_system man -w quillo) || fail "man -w quillo finds no manual page"
[ "$manual" = /usr/share/man/man1/quillo.1.gz ] || fail "man -w quillo finds $manual"
in_system sh -c 'man quillo 2>&1 | grep -q "EXIT STATUS"' || fail "man quillo shows no exit statuses"
log "quillo --version: $shown_version; man -w quillo: $manual"

# A user of the system's own, and a fresh folder of theirs.
in_system useradd --create-home --shell /bin/sh ann
in_system su ann -c 'mkdir /home/ann/fresh'
QUILLO_PACKAGE_ROOT=$system QUILLO_PACKAGE_USER=ann "$e2e_build/tests/e2e/e2e_package_tests" ||
  fail "Quillo did not start as it should from the package"
step "started from a fresh folder and from the launcher"

in_system dpkg -L quillo >"$work/files"
in_system apt-get purge -y -qq --autoremove quillo >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log"
  fail "apt could not purge the package"
}
status=$(in_system dpkg-query -W -f='${Status}' quillo 2>/dev/null || true)
case $status in
  "" | "unknown ok not-installed") ;;
  *) fail "dpkg still has quillo: $status" ;;
esac
left=0
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != /. ] || continue
  if [ -d "$system$path" ] && [ ! -L "$system$path" ]; then
    # A folder may stay while another package owns it too.
    in_system dpkg-query -S "$path" >/dev/null 2>&1 && continue
  elif [ ! -e "$system$path" ] && [ ! -L "$system$path" ]; then
    continue
  fi
  log "left after the purge: $path"
  left=$((left + 1))
done <"$work/files"
after_purge=$(in_system dpkg-query -W -f='${Package}\n' | wc -l)
log "packages: $before_install before the install, $after_install with it, $after_purge after the purge"
((left == 0)) || fail "$left of the package's paths are left after the purge"
step "purged: none of its $(grep -c . "$work/files") paths left"

log "passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Runs the README's test command on a clean Debian 12 system, as a newcomer's machine would
# have it, so that a package the suite uses and scripts/install-deps.sh does not install fails
# here and not only on someone else's machine. Each step says how long it took. Runs as root.
#
#   1. a clean bookworm system is made with mmdebstrap from this machine's apt sources, and
#      this clone's HEAD is cloned into /root/quillo there;
#   2. as a user with no sudo, install-deps.sh must refuse and say what to run as root; that
#      command, run as root as written, must work on the system with no package lists yet;
#   3. `bash scripts/install-deps.sh test`, test.sh's first line, installs the rest;
#   4. `bash scripts/test.sh` (the build, the whole suite and the fuzz smoke), in a network
#      namespace of its own that has loopback alone (its install step then finds nothing
#      missing), so that its X servers and ports are apart from this machine's; it must pass
#      with no test skipped, as a test skips when a tool it needs is missing.
# The system lives in a mount and PID namespace of its own (scripts/in-clean-system.sh):
# nothing it mounts or starts is left behind, and its folder is removed on every exit.
#
#   bash scripts/test-clean-system.sh [--this-clone]
#
#   --this-clone    the suite runs in this clone itself, at its own path in there, instead of
#                   a clone of HEAD: its build trees (build-test/, build-fuzz/) are then left
#                   here for what comes next (CI's package and Windows checks), built by the
#                   same compilers from the same apt sources
#   QUILLO_JOBS=N   parallel build jobs and tests in there (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export QUILLO_JOBS=${QUILLO_JOBS:-$(nproc)}
clone=/root/quillo
bind=()
case ${1:-} in
  "") ;;
  --this-clone)
    clone=$root
    bind=(--bind "$root")
    ;;
  *)
    echo "usage: test-clean-system.sh [--this-clone]" >&2
    exit 2
    ;;
esac

script_name=test-clean-system
# shellcheck source=scripts/steps.sh
source "$root/scripts/steps.sh"
if [ "$(id -u)" -ne 0 ]; then
  fail "run it as root: mmdebstrap makes the system, and the suite needs root in it"
fi
started=$SECONDS

# mmdebstrap comes with the package check's tools.
bash scripts/install-deps.sh package
step "mmdebstrap in place"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-clean-system.XXXXXX")
system=$work/system
entered=
cleanup() {
  # The system's mounts are in its own namespace, which ends with its last process.
  if [ -n "$entered" ]; then
    kill "$entered" 2>/dev/null || true
    wait "$entered" 2>/dev/null || true
  fi
  if grep -qF " $work/" /proc/self/mountinfo; then
    log "something is still mounted under $work; left in place"
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command in the system (in-clean-system.sh's options first), in the background so that
# a signal to this script reaches its cleanup at once.
in_system() {
  # Its own standard input, which a command in the background would otherwise not get.
  bash scripts/in-clean-system.sh "${bind[@]}" "$@" <&0 &
  entered=$!
  local status=0
  wait "$entered" || status=$?
  entered=
  return "$status"
}
# In the clone, as root, with the output kept in $work/NAME.log.
in_clone() {
  local name=$1
  shift
  in_system "$system" sh -c "cd $clone && exec \"\$@\"" sh "$@" >"$work/$name.log" 2>&1
}
show_log() {
  tail -n 40 "$work/$1.log" >&2
}

bash scripts/make-clean-system.sh "$system"
# What the Debian installer writes and mmdebstrap does not: localhost by name.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$system/etc/hosts"
cp /etc/resolv.conf "$system/etc/resolv.conf"
if ((${#bind[@]} == 0)); then
  git clone --quiet --no-local "$root" "$system$clone"
  what="a clone of $(git rev-parse --short HEAD)"
else
  what="this clone at $clone"
fi
step "clean bookworm system made with $what ($(du -sm --one-file-system "$system" | cut -f1) MB)"

# install-deps.sh as a user with no sudo (it only looks, then says what to run as root).
as_user_install_deps() {
  in_system "$system" sh -c "exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    bash -s $1 <$clone/scripts/install-deps.sh"
}
# Its advice, taken as printed, on a system that has never fetched its package lists. apt asks
# before it installs; the answer is given as a person would give it.
if as_user_install_deps run >"$work/advice.log" 2>&1; then
  fail "install-deps.sh installed nothing and said nothing as a user without sudo"
fi
advice=$(tail -n 1 "$work/advice.log")
case $advice in
  "apt-get update && apt-get install "*) ;;
  *)
    show_log advice
    fail "install-deps.sh as a user without sudo gave no command to run as root"
    ;;
esac
packages_before=$(in_system "$system" dpkg-query -W -f='${Package}\n' | wc -l)
if ! in_system "$system" env DEBIAN_FRONTEND=noninteractive sh -c "$advice" <<<y \
  >"$work/advised.log" 2>&1; then
  show_log advised
  fail "the command install-deps.sh gives did not work as written: $advice"
fi
as_user_install_deps run >"$work/advice-again.log" 2>&1 || {
  show_log advice-again
  fail "install-deps.sh still finds packages missing after its own command"
}
step "without sudo, install-deps.sh's command worked as written ($(wc -w <<<"$advice") words)"

in_clone install bash scripts/install-deps.sh test || {
  show_log install
  fail "install-deps.sh test did not install"
}
packages_after=$(in_system "$system" dpkg-query -W -f='${Package}\n' | wc -l)
step "install-deps.sh test: $((packages_after - packages_before)) packages in all on the clean system's $packages_before"

# The README's test command. Its output is shown as it goes (it is the suite's), and kept.
status=0
in_system --own-network "$system" sh -c "cd $clone && exec bash scripts/test.sh" \
  > >(tee "$work/suite.log") 2>&1 || status=$?
wait $! # tee's last lines
step "bash scripts/test.sh exited with $status"
((status == 0)) || fail "the README's test command failed on a clean system"
# A test skips where a tool it needs is missing: here, as root, that is a missing package.
skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$work/suite.log" | grep -c ' - ' || true)
((skipped == 0)) || fail "$skipped tests did not run on a clean system (listed above)"
log "passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Runs a command as root in a system folder that scripts/make-clean-system.sh made, as on a
# machine of its own: the folder is the root file system and a mount point (`ip netns` needs
# one; a plain chroot's root is not, and nsenter -m leaves a chroot), with its own /proc, /sys, /dev (the few device nodes a
# program opens, its own ptys and /dev/shm), and an empty /run and /tmp. Everything is mounted
# in a mount namespace of its own, so that nothing shows on this machine or is left on it, and
# in a PID namespace of its own, so that no process outlives the command: when it ends, or when
# this script is killed, every daemon that was started in there is killed with it.
#
#   bash scripts/in-clean-system.sh [--own-network] [--bind FOLDER] DIR CMD...
#
#   --own-network   in a network namespace of its own with loopback alone: no abstract X socket
#                   or port of this machine's is taken, and nothing reaches out
#   --bind FOLDER   this machine's FOLDER, at the same path in there (what is built in it then
#                   stays valid out here)
# The command starts in / with a clean environment (PATH, HOME=/root, LC_ALL=C.UTF-8, and
# CI and QUILLO_JOBS where they are set). Exits with its status.
set -euo pipefail

log() { echo "in-clean-system: $*" >&2; }

if [ "${1:-}" != --inside ]; then
  namespaces=(--mount --propagation private --pid --fork --kill-child=SIGKILL)
  bound=
  while true; do
    case ${1:-} in
      --own-network) namespaces+=(--net) ;;
      --bind) bound=$(cd "$2" && pwd) && shift ;;
      *) break ;;
    esac
    shift
  done
  if (($# < 2)) || [ ! -d "$1/etc" ]; then
    log "usage: in-clean-system.sh [--own-network] [--bind FOLDER] DIR CMD..." \
      "(DIR a system made by make-clean-system.sh)"
    exit 2
  fi
  exec unshare "${namespaces[@]}" -- bash "$0" --inside "$bound" "$@"
fi

# From here on: PID 1 of the new namespaces, with this machine's tools still at hand.
bound=$2
system=$3
shift 3
ip link set lo up 2>/dev/null || true

mount --bind "$system" "$system"
mount -t proc -o nosuid,nodev,noexec proc "$system/proc"
mount -t sysfs -o nosuid,nodev,noexec sysfs "$system/sys"
mount -t tmpfs -o nosuid,mode=755 dev "$system/dev"
for node in null zero full random urandom tty; do
  : >"$system/dev/$node"
  mount --bind "/dev/$node" "$system/dev/$node"
done
mkdir "$system/dev/pts" "$system/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$system/dev/pts"
mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$system/dev/shm"
ln -s pts/ptmx "$system/dev/ptmx"
ln -s /proc/self/fd "$system/dev/fd"
ln -s /proc/self/fd/0 "$system/dev/stdin"
ln -s /proc/self/fd/1 "$system/dev/stdout"
ln -s /proc/self/fd/2 "$system/dev/stderr"
mount -t tmpfs -o nosuid,nodev,mode=755 run "$system/run"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$system/tmp"
if [ -n "$bound" ]; then
  mkdir -p "$system$bound"
  mount --bind "$bound" "$system$bound"
fi

environment=(PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8)
[ -z "${CI:-}" ] || environment+=("CI=$CI")
[ -z "${QUILLO_JOBS:-}" ] || environment+=("QUILLO_JOBS=$QUILLO_JOBS")
# The folder becomes the mount namespace's root, not a chroot inside it: a command that enters
# the namespace (nsenter -m, as the tests' local network does) is put at the namespace's root,
# which would otherwise be this machine's. This machine's root, moved aside by pivot_root, is
# then let go (with its own umount: the system may have none); from here on only the system's
# own programs are found.
mkdir "$system/.machine"
cd "$system"
pivot_root . .machine
/.machine/usr/bin/umount -l /.machine
rmdir /.machine
cd /
# Not exec'd: as PID 1 this shell reaps the orphans the command leaves, as init would.
status=0
env -i "${environment[@]}" "$@" || status=$?
exit "$status"

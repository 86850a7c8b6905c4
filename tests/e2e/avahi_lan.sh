#!/usr/bin/env bash
# A local network of two machines in network namespaces, each side with what a desktop runs for
# DNS-SD: its own system D-Bus and avahi-daemon, in a mount namespace of its own with a tmpfs on
# /run (where both keep their sockets and pid files), and a host name of its own.
#
#   side a: NAME-a, eth-lan 10.78.0.1/24, 2001:db8:78::1/64  ---  side b: NAME-b, .2 and ::2
#
# Each side is one of:
#   avahi   dbus-daemon --system and avahi-daemon (host name NAME-SIDE; avahi@HOST names it HOST)
#   dbus    the system bus alone: a machine whose avahi-daemon is not running
#   none    neither
#
#   avahi_lan.sh up NAME a=KIND b=KIND   makes it; prints "a PID" and "b PID": processes whose
#                                        namespaces (network and mount) are that side's
#   avahi_lan.sh run NAME SIDE CMD...    runs CMD on that side (as `nsenter -t PID -n -m` does)
#   avahi_lan.sh restart NAME SIDE       stops that side's avahi-daemon and starts it again
#   avahi_lan.sh down NAME               stops everything on both sides, removes the namespaces
# As root. Logs are in $AVAHI_LAN_DIR (default /tmp/NAME-lan).
set -euo pipefail

command=$1
name=$2
dir=${AVAHI_LAN_DIR:-/tmp/$name-lan}

holder() { cat "$dir/$1.holder"; }
# A side's own system bus, whatever bus the caller was given.
on_side() {
  local side=$1
  shift
  nsenter -t "$(holder "$side")" -n -m -- \
    env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket "$@"
}

avahi_conf() {
  cat <<CONF
[server]
host-name=$2
use-ipv4=yes
use-ipv6=yes
allow-interfaces=eth-lan
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=yes
publish-a-on-ipv6=no
CONF
}

# Starts `$@` on the side in the background, its pid in $dir/$side.$what.pid.
start_on() {
  local side=$1 what=$2
  shift 2
  on_side "$side" setsid "$@" </dev/null >"$dir/$side.$what.log" 2>&1 &
  echo $! >"$dir/$side.$what.pid"
}

make_side() {
  local side=$1
  ip netns add "$name-$side"
  ip netns exec "$name-$side" ip link set lo up
  # The side's own mount namespace, with /run its own; a process that only waits holds it, in
  # a session of its own so that it outlives the caller's process group.
  setsid ip netns exec "$name-$side" unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=755 tmpfs /run && mkdir -p /run/dbus /run/avahi-daemon &&
           chown avahi:avahi /run/avahi-daemon 2>/dev/null; exec sleep infinity' \
    </dev/null >"$dir/$side.holder.log" 2>&1 &
  echo $! >"$dir/$side.holder"
  # Up once the tmpfs is there.
  for _ in $(seq 100); do
    if nsenter -t "$(holder "$side")" -m -- test -d /run/avahi-daemon 2>/dev/null; then return; fi
    sleep 0.02
  done
}

link_sides() {
  ip link add eth-lan netns "$name-a" type veth peer name eth-lan netns "$name-b"
  ip netns exec "$name-a" ip address add 10.78.0.1/24 dev eth-lan
  ip netns exec "$name-b" ip address add 10.78.0.2/24 dev eth-lan
  ip netns exec "$name-a" ip address add 2001:db8:78::1/64 dev eth-lan nodad
  ip netns exec "$name-b" ip address add 2001:db8:78::2/64 dev eth-lan nodad
  ip netns exec "$name-a" ip link set eth-lan up
  ip netns exec "$name-b" ip link set eth-lan up
}

# Up once the daemon answers on its bus.
wait_for_avahi() {
  local side=$1
  for _ in $(seq 150); do
    if on_side "$side" avahi-browse -t -p _quillo._tcp >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  echo "avahi-daemon on side $side did not come up: $(tail -n 5 "$dir/$side.avahi.log")" >&2
  return 1
}

up() {
  local a=none b=none given
  for given in "$@"; do
    case $given in
      a=*) a=${given#a=} ;;
      b=*) b=${given#b=} ;;
      *) echo "unknown side $given" >&2; exit 2 ;;
    esac
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  # The link is up before the daemons start, so that they see its addresses from the start.
  make_side a
  make_side b
  link_sides
  # Now the buses and daemons, as each side asks.
  for side in a b; do
    local kind=$a host=$name-$side
    [ "$side" = b ] && kind=$b
    if [[ $kind == avahi@* ]]; then
      host=${kind#avahi@}
      kind=avahi
    fi
    if [ "$kind" = avahi ] || [ "$kind" = dbus ]; then
      start_on "$side" dbus dbus-daemon --system --nofork --nopidfile
      for _ in $(seq 100); do
        if on_side "$side" test -S /run/dbus/system_bus_socket; then break; fi
        sleep 0.02
      done
    fi
    if [ "$kind" = avahi ]; then
      avahi_conf "$side" "$host" >"$dir/$side.avahi.conf"
      start_on "$side" avahi avahi-daemon --no-rlimits --no-chroot --no-proc-title \
        -f "$dir/$side.avahi.conf"
    fi
  done
  for side in a b; do
    local kind=$a
    [ "$side" = b ] && kind=$b
    if [[ $kind == avahi* ]]; then wait_for_avahi "$side"; fi
  done
  echo "a $(holder a)"
  echo "b $(holder b)"
}

restart() {
  local side=$1
  # By the pid file in the side's own /run.
  on_side "$side" avahi-daemon --kill
  # Gone from the bus first, as a daemon restarted by its service manager is.
  while on_side "$side" avahi-browse -t -p _quillo._tcp >/dev/null 2>&1; do sleep 0.05; done
  start_on "$side" avahi avahi-daemon --no-rlimits --no-chroot --no-proc-title \
    -f "$dir/$side.avahi.conf"
  wait_for_avahi "$side"
}

down() {
  local side what
  for side in a b; do
    for what in avahi dbus; do
      if [ -f "$dir/$side.$what.pid" ]; then
        kill "$(cat "$dir/$side.$what.pid")" 2>/dev/null || true
      fi
    done
  done
  sleep 0.1
  for side in a b; do
    # Whatever else still runs there (a copy started on that side) goes with it.
    if ip netns pids "$name-$side" >/dev/null 2>&1; then
      for pid in $(ip netns pids "$name-$side"); do kill -9 "$pid" 2>/dev/null || true; done
    fi
    ip netns del "$name-$side" 2>/dev/null || true
  done
}

case $command in
  up)
    shift 2
    up "$@"
    ;;
  run)
    side=$3
    shift 3
    on_side "$side" "$@"
    ;;
  restart) restart "$3" ;;
  down) down ;;
  *)
    echo "usage: $0 up|run|down NAME ..." >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# A home router stand-in in network namespaces, between the caller's own namespace (the LAN,
# 192.168.77.2, its default route through the router) and an outside one (the internet, where
# a friend is):
#
#   LAN (the caller, eth-router 192.168.77.2) -- lan0 192.168.77.1  ROUTER  wan0 OUT.1 -- eth0 OUT.2  WAN
#
# The router forwards and masquerades with an nftables ruleset of our own, with the empty
# chains miniupnpd fills. Its kind says what answers on it:
#   upnp      miniupnpd, UPnP IGD only
#   natpmp    miniupnpd, NAT-PMP only (PCP's datagrams dropped on the way in)
#   pcp       miniupnpd, PCP only (NAT-PMP's datagrams dropped)
#   private   miniupnpd, UPnP and NAT-PMP, its own outside address in the carriers' 100.64/10
#   none      nothing: UPnP and NAT-PMP are refused at once
#   silent    nothing, and nothing is refused: every question goes unanswered
#   script:PROGRAM ARGS...  a scripted responder run in the router's namespace
# OUT is 25.77.0 (a block that is no private or reserved one, used only between these
# namespaces), or 100.64.0 for `private`.
#
#   router_stand_in.sh up NAME KIND LAN_PID   makes NAME-router and NAME-wan, links LAN_PID's
#                                             namespace, starts what answers; prints the WAN
#                                             side's namespace name and the router's address
#   router_stand_in.sh mappings NAME          the router's forwarding rules for TCP 46697
#   router_stand_in.sh down NAME              stops it all and removes both namespaces
# As root. The router's log is in $STAND_IN_DIR (default /tmp/NAME-stand-in).
set -euo pipefail

command=$1
name=$2
dir=${STAND_IN_DIR:-/tmp/$name-stand-in}
router=$name-router
wan=$name-wan
in_router() { ip netns exec "$router" "$@"; }

ruleset() {
  local drop=$1
  cat <<NFT
table inet filter {
  chain input {
    type filter hook input priority 0; policy accept;
    $drop
  }
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "lan0" oifname "wan0" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority dstnat; policy accept;
    jump prerouting_miniupnpd
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain postrouting_miniupnpd {
  }
}
NFT
}

miniupnpd_conf() {
  local upnp=$1 natpmp=$2
  cat <<CONF
ext_ifname=wan0
listening_ip=lan0
http_port=5000
enable_upnp=$upnp
enable_natpmp=$natpmp
secure_mode=yes
system_uptime=yes
uuid=3c2a7a3e-5d1b-4c39-9a1e-6a0f0c1d2e3f
min_lifetime=120
max_lifetime=86400
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
}

up() {
  local kind=$1 lan_pid=$2 outside=25.77.0 drop=""
  [ "$kind" = private ] && outside=100.64.0
  mkdir -p "$dir"
  ip netns add "$router"
  ip netns add "$wan"
  in_router sysctl -qw net.ipv4.ip_forward=1
  in_router ip link set lo up
  ip netns exec "$wan" ip link set lo up
  # The LAN side: the caller's own namespace (a link left from a stand-in before goes first).
  nsenter -t "$lan_pid" -n ip link del eth-router 2>/dev/null || true
  in_router ip link add lan0 type veth peer name eth-router netns "/proc/$lan_pid/ns/net"
  in_router ip address add 192.168.77.1/24 dev lan0
  in_router ip link set lan0 up
  nsenter -t "$lan_pid" -n ip address add 192.168.77.2/24 dev eth-router
  nsenter -t "$lan_pid" -n ip link set eth-router up
  nsenter -t "$lan_pid" -n ip route replace default via 192.168.77.1
  # The outside.
  in_router ip link add wan0 type veth peer name eth0 netns "$wan"
  in_router ip address add "$outside.1/24" dev wan0
  in_router ip link set wan0 up
  ip netns exec "$wan" ip address add "$outside.2/24" dev eth0
  ip netns exec "$wan" ip link set eth0 up
  ip netns exec "$wan" ip route replace default via "$outside.1"

  case $kind in
    natpmp) drop='udp dport 5351 @th,64,8 2 drop' ;;  # PCP is version 2
    pcp) drop='udp dport 5351 @th,64,8 0 drop' ;;     # NAT-PMP is version 0
    silent) drop='udp dport { 1900, 5351 } drop' ;;
  esac
  ruleset "$drop" >"$dir/ruleset.nft"
  in_router nft -f "$dir/ruleset.nft"

  local upnp=no natpmp=no
  case $kind in
    upnp) upnp=yes ;;
    natpmp | pcp) natpmp=yes ;;
    private) upnp=yes natpmp=yes ;;
  esac
  if [ "$upnp" = yes ] || [ "$natpmp" = yes ]; then
    miniupnpd_conf "$upnp" "$natpmp" >"$dir/miniupnpd.conf"
    # miniupnpd will not start over a pid file whose number another process now has.
    rm -f "$dir/miniupnpd.pid"
    in_router setsid miniupnpd -f "$dir/miniupnpd.conf" -d -P "$dir/miniupnpd.pid" \
      </dev/null >"$dir/router.log" 2>&1 &
    echo $! >"$dir/daemon.pid"
    # Up once it listens for NAT-PMP or SSDP.
    for _ in $(seq 100); do
      if in_router ss -lun | grep -qE ':(5351|1900)\b'; then break; fi
      sleep 0.05
    done
  elif [[ $kind == script:* ]]; then
    # shellcheck disable=SC2086
    in_router setsid ${kind#script:} </dev/null >"$dir/router.log" 2>&1 &
    echo $! >"$dir/daemon.pid"
    for _ in $(seq 100); do
      if in_router ss -lun | grep -qE ':(5351|1900)\b'; then break; fi
      sleep 0.05
    done
  fi
  echo "$wan $outside.1"
}

mappings() {
  in_router nft list ruleset | grep -E 'dport 46697|46697' || true
}

down() {
  if [ -f "$dir/daemon.pid" ]; then
    kill "$(cat "$dir/daemon.pid")" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$(cat "$dir/daemon.pid")" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$(cat "$dir/daemon.pid")" 2>/dev/null || true
    rm -f "$dir/daemon.pid"
  fi
  # Whatever else still runs in them (a copy started there) goes with them.
  for ns in "$router" "$wan"; do
    if ip netns pids "$ns" >/dev/null 2>&1; then
      for pid in $(ip netns pids "$ns"); do kill -9 "$pid" 2>/dev/null || true; done
      ip netns del "$ns" 2>/dev/null || true
    fi
  done
}

case $command in
  up) up "$3" "$4" ;;
  mappings) mappings ;;
  down) down ;;
  *) echo "usage: $0 up|mappings|down NAME [KIND LAN_PID]" >&2; exit 2 ;;
esac

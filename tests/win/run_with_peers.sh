#!/usr/bin/env bash
# Runs a Windows program under Wine with devices on two COM ports, each a pseudo-terminal served
# by serial_peer: COM8 answers the status queries (ENQ with 0x64, DLE with 0x75) while the line
# runs at 9600 baud, 8N1, output XON/XOFF; COM9 stays silent. The program finds their names in
# PARAGON_TEST_PORT and PARAGON_SILENT_PORT.
# Usage: run_with_peers.sh WINE_RUN PREFIX PEER PROGRAM [ARGS...]
set -euo pipefail
wine_run=$1
prefix=$2
peer=$3
shift 3

links="$prefix-serial"
mkdir -p "$links"
pids=()
stop_peers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_peers EXIT

start_peer() {
  local port=$1
  shift
  rm -f "$links/$port"
  "$peer" "$links/$port" "$@" &
  pids+=($!)
}
start_peer com8 9600 05=64 10=75
start_peer com9 9600

for port in com8 com9; do
  for _ in $(seq 50); do
    [ -L "$links/$port" ] && break
    sleep 0.1
  done
  [ -L "$links/$port" ] || { echo "run_with_peers: no peer on $port" >&2; exit 1; }
done

# Wine resolves COMn through the prefix's dosdevices links; its mount manager rebuilds those from
# the registry when a Wine session starts, so the registry names the same stable paths.
for port in com8 com9; do
  name=${port^^}
  if ! grep -qsF "\"$name\"=\"$links/$port\"" "$prefix/system.reg"; then
    "$wine_run" "$prefix" reg add 'HKLM\Software\Wine\Ports' /v "$name" /d "$links/$port" /f \
      >/dev/null
  fi
  ln -sfn "$links/$port" "$prefix/dosdevices/$port"
done

PARAGON_TEST_PORT=COM8 PARAGON_SILENT_PORT=COM9 "$wine_run" "$prefix" "$@"

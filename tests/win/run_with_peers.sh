#!/usr/bin/env bash
# Runs a Windows program under Wine with devices on two COM ports, each a pseudo-terminal served
# by serial_peer: COM8 answers the status queries (ENQ with 0x64, DLE with 0x75) while the line
# runs at 9600 baud, 8N1, output XON/XOFF; COM9 stays silent. The program finds their names in
# PARAGON_TEST_PORT and PARAGON_SILENT_PORT.
# With --vprinter, the virtual printer (paragon-vprinter, built for this machine) serves COM7, or
# the port given with --port, as a printer just switched on, its clock at 2024-05-23 14:30:00,
# and writes its paper roll to a file of its own; the program finds the port in
# PARAGON_PRINTER_PORT and the file, as a Windows path, in PARAGON_PRINTER_PAPER.
# Usage: run_with_peers.sh WINE_RUN LOADER PREFIX PEER [--vprinter VPRINTER [--port COMn]]
#                          PROGRAM [ARGS...]
set -euo pipefail
wine_run=$1
loader=$2
prefix=$3
peer=$4
shift 4
vprinter=""
printer_port=com7
if [ "${1:-}" = "--vprinter" ]; then
  vprinter=$2
  shift 2
  if [ "${1:-}" = "--port" ]; then
    printer_port=${2,,}
    shift 2
  fi
fi

links="$prefix-serial"
mkdir -p "$links"
pids=()
paper=""
stop_peers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "$paper" ] || rm -f "$paper"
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
ports=(com8 com9)

if [ -n "$vprinter" ]; then
  paper="$links/$printer_port-$$.paper"
  rm -f "$links/$printer_port" "$paper"
  # Like serial_peer, it must never outlive a broken test run.
  timeout 600 "$vprinter" --link "$links/$printer_port" --paper "$paper" \
    --clock '2024-05-23 14:30:00' </dev/null >/dev/null &
  pids+=($!)
  ports+=("$printer_port")
  export PARAGON_PRINTER_PORT=${printer_port^^} PARAGON_PRINTER_PAPER="Z:${paper//\//\\}"
fi

# Each peer makes its link once it serves; a loaded machine may take a while to start them.
deadline=$((SECONDS + 60))
for port in "${ports[@]}"; do
  until [ -L "$links/$port" ] || [ $SECONDS -gt $deadline ]; do sleep 0.05; done
  [ -L "$links/$port" ] || { echo "run_with_peers: no peer on $port" >&2; exit 1; }
done

# Wine resolves COMn through the prefix's dosdevices links; its mount manager rebuilds those from
# the registry when a Wine session starts, so the registry names the same stable paths.
for port in "${ports[@]}"; do
  name=${port^^}
  if ! grep -qsF "\"$name\"=\"$links/$port\"" "$prefix/system.reg"; then
    "$wine_run" "$loader" "$prefix" reg add 'HKLM\Software\Wine\Ports' /v "$name" /d "$links/$port" /f \
      >/dev/null
  fi
  ln -sfn "$links/$port" "$prefix/dosdevices/$port"
done

PARAGON_TEST_PORT=COM8 PARAGON_SILENT_PORT=COM9 "$wine_run" "$loader" "$prefix" "$@"

#!/usr/bin/env bash
# The main demo: builds the library, starts the virtual printer on a pseudo-terminal, runs a small
# point-of-sale program against it through the high-level sale API (ZebDF_), then shows the paper
# roll the printer produced and the traffic log the library wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo

# A build of its own without the tests, which need more packages than the demo does.
cmake --preset demo >/dev/null
cmake --build --preset demo --target paragon paragon-vprinter paragon-demo

work=$(mktemp -d)
printer=build/demo/tools/vprinter/paragon-vprinter
"$printer" --link "$work/printer" --paper "$work/paper.txt" >"$work/vprinter.out" 2>&1 &
vprinter=$!
trap 'kill $vprinter 2>/dev/null || true; wait $vprinter 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  [ -e "$work/printer" ] && break
  sleep 0.1
done
[ -e "$work/printer" ] || { echo "the virtual printer did not start:"; cat "$work/vprinter.out"; exit 1; }

status=0
build/demo/tools/demo/paragon-demo "$work/printer" "$work/traffic.log" || status=$?

kill "$vprinter"
wait "$vprinter" 2>/dev/null || true
echo
echo "=== paper roll ==="
cat "$work/paper.txt"
echo
echo "=== traffic log (first 40 lines of $(wc -l <"$work/traffic.log")) ==="
head -n 40 "$work/traffic.log"
exit "$status"

#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, the same tests under the address and
# undefined-behaviour sanitizers, then the 32-bit Windows DLL and its tests under Wine, and last
# a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in linux sanitize windows fuzz; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --timeout 300
done

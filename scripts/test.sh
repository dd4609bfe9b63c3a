#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, the same tests under the address and
# undefined-behaviour sanitizers built by clang (alignment checked; the GCC build of the same,
# preset sanitize, runs the same checks and would cost CI a quarter of its time again), the 64-bit and
# the 32-bit Windows DLLs with their tests under Wine, a short run of each fuzz target, the Linux
# test programs once more under valgrind, and last the Debian packages, built as a packager makes
# them (a plain Release build without our presets) and tried on a fresh Debian root.
# On a machine that cannot run 32-bit programs the 32-bit DLL's Wine tests are reported as
# skipped, with the reason; its export table, record sizes and declarations are still checked.
# PARAGON_NO_32BIT=1 makes any machine take that path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Each stage's results, for the list of skipped tests at the end.
results=build/test-results
rm -rf "$results"
mkdir -p "$results"
skipped() {
  python3 scripts/skipped_tests.py "$results"/*.xml
}
# How long each stage took, printed at the end: where CI's time goes.
timings=()
stage_started=$SECONDS
stage_done() {
  timings+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "$1")")
  stage_started=$SECONDS
}

for preset in linux sanitize-clang win64 win32 fuzz; do
  echo "=== $preset ==="
  # The Linux build compiles the benchmarks too (not run here), so that none falls behind.
  bench=OFF
  [ "$preset" = linux ] && bench=ON
  cmake --preset "$preset" -DPARAGON_BUILD_BENCH=$bench >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --timeout 300 --output-junit "$PWD/$results/$preset.xml"
  skipped | grep "^$preset: " | sed 's/^/skipped in /' || true
  stage_done "$preset"
done

echo "=== valgrind ==="
scripts/valgrind.sh
stage_done valgrind

# The packager's plain Release build is the Debian packages' (dpkg-buildpackage: Debian's flags,
# no presets, warnings as errors here), tried on a fresh Debian root (scripts/check-package.sh).
echo "=== Debian packages ==="
ctest --preset package --output-junit "$PWD/$results/package.xml"
skipped | grep "^package: " | sed 's/^/skipped in /' || true
stage_done "Debian packages"

echo "=== done ==="
printf '%s\n' "${timings[@]}"
if [ -n "$(skipped)" ]; then
  echo "skipped, and why:"
  skipped | sed 's/^/  /'
else
  echo "nothing was skipped"
fi

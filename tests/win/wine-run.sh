#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is made on first use.
# LOADER is Wine's loader for the program's width (/usr/lib/wine/wine for 32-bit programs,
# /usr/lib/wine/wine64 for 64-bit ones); calling it directly keeps a 64-bit run off the 32-bit
# loader, which machines without 32-bit support cannot start.
# Usage: wine-run.sh LOADER PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINELOADER=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No .NET or HTML engine installs: the prefix is for console test programs only.
export WINEDLLOVERRIDES="mscoree,mshtml="

# When Wine cannot start, say what it said rather than leave the test's output empty. What it
# says goes to a file, not a pipe: the services Wine leaves running would hold a pipe open.
run_quietly() {
  local said
  said=$(mktemp)
  if ! "$@" </dev/null >"$said" 2>&1; then
    echo "wine-run: Wine could not start ($*):" >&2
    cat "$said" >&2
    rm -f "$said"
    exit 1
  fi
  rm -f "$said"
}

if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
      run_quietly "$WINELOADER" wineboot -i
      touch "$WINEPREFIX/.paragon-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Starting Wine's server and services costs seconds, and a test suite starts Wine once per test:
# the server stays for 30 s after its last program ends, so they start once for the whole run,
# and leave by themselves afterwards. They hold whatever output they inherited, and CTest waits
# for every holder of a test's output; started (or found running) from programs whose output
# goes nowhere, they stay off ours. Wine's own wrapper would pick the 32-bit server where it
# is installed; the 64-bit one serves both widths.
"${WINELOADER%/*}/wineserver64" -p30 </dev/null >/dev/null 2>&1 || true
run_quietly "$WINELOADER" cmd /c exit
exec "$WINELOADER" "$@"

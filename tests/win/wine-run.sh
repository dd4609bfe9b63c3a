#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is made on first use.
# LOADER is Wine's loader for the program's width (/usr/lib/wine/wine for 32-bit programs,
# /usr/lib/wine/wine64 for 64-bit ones); calling it directly keeps a 64-bit run off the 32-bit
# loader, which machines without 32-bit support cannot start.
# Usage: wine-run.sh LOADER PREFIX PROGRAM [ARGS...]
#        wine-run.sh LOADER PREFIX --stop-server   ends the prefix's Wine server and its programs
set -euo pipefail
export WINELOADER=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No .NET or HTML engine installs: the prefix is for console test programs only. No menu entries
# on this machine for the Start menu shortcuts that installers under test make (winemenubuilder).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's own wrapper would pick the 32-bit server where it is installed; the 64-bit one serves
# both widths.
server="${WINELOADER%/*}/wineserver64"

if [ "${1:-}" = "--stop-server" ]; then
  "$server" -k </dev/null >/dev/null 2>&1 || true
  "$server" -w </dev/null >/dev/null 2>&1 || true
  exit 0
fi

# Runs one of Wine's own start-up steps, trying a second time if Wine itself fails to start
# (said in the test's output); when it fails twice, says what Wine said and gives up. What it
# says goes to a file, not a pipe: the services Wine leaves running would hold a pipe open.
start_step() {
  local said attempt
  said=$(mktemp)
  for attempt in 1 2; do
    if "$@" </dev/null >"$said" 2>&1; then
      rm -f "$said"
      return 0
    fi
    if [ $attempt -eq 1 ]; then
      echo "wine-run: Wine failed to start ($*), trying once more; it said:" >&2
      sed 's/^/  /' "$said" >&2
    fi
  done
  echo "wine-run: Wine could not start ($*):" >&2
  cat "$said" >&2
  rm -f "$said"
  exit 1
}

if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
      start_step "$WINELOADER" wineboot -i
      touch "$WINEPREFIX/.paragon-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Starting Wine's server and services costs seconds, and a test suite starts Wine once per test:
# the server stays after its last program ends, so they start once for the whole run. It stays
# for ten minutes, far longer than any pause inside a run, because a program that starts while
# an idle server is leaving can fail to start; the suite's last step (--stop-server) ends it,
# and where that step does not run it leaves by itself. The server holds whatever output it
# inherited, and CTest waits for every holder of a test's output; started (or found running)
# from programs whose output goes nowhere, it stays off ours.
"$server" -p600 </dev/null >/dev/null 2>&1 || true
start_step "$WINELOADER" cmd /c exit
# The program under test runs once: its own failure is never retried.
exec "$WINELOADER" "$@"

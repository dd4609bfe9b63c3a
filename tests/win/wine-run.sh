#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is made on first use.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
# No .NET or HTML engine installs: the prefix is for console test programs only.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.paragon-ready" ]; then
      wineboot -i >/dev/null 2>&1
      touch "$WINEPREFIX/.paragon-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Wine's server and services outlive each program by seconds, holding whatever output they
# inherited, and CTest waits for every holder of a test's output. Starting them (or finding them
# running) from a program whose output goes nowhere keeps them off ours.
wine cmd /c exit </dev/null >/dev/null 2>&1
exec wine "$@"

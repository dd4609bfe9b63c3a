#!/usr/bin/env bash
# The agent's systemd units, as installed for /usr, pass `systemd-analyze verify` without a
# word of complaint: the service, an instance of the per-printer template and the target. verify checks
# that the program exists, so the units checked here start the staged one.
#   check_units.sh BUILD_DIR
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze on this machine"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
units=$stage/usr/lib/systemd/system
mkdir "$work/units"
grep -qx "ExecStart=/usr/bin/paragond .*" "$units/paragond.service" ||
  { echo "FAIL: paragond.service does not start /usr/bin/paragond"; exit 1; }
sed "s|^ExecStart=/usr/bin/|ExecStart=$stage/usr/bin/|" "$units/paragond.service" \
  >"$work/units/paragond.service"
sed "s|^ExecStart=/usr/bin/|ExecStart=$stage/usr/bin/|" "$units/paragond@.service" \
  >"$work/units/paragond@till1.service"
cp "$units/paragond.target" "$work/units/"
status=0
for unit in paragond.service paragond@till1.service paragond.target; do
  # Warnings (an unknown key, a misspelt section) leave the status 0: any output fails too. The
  # man pages are checked where they are installed, not on this machine.
  out=$(systemd-analyze verify --man=no "$work/units/$unit" 2>&1) || status=1
  if [ -n "$out" ]; then
    echo "$unit:"; echo "$out"; status=1
  else
    echo "$unit: verified"
  fi
done
exit $status

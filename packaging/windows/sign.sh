#!/usr/bin/env bash
# Signs Windows programs and installers in place with Authenticode (osslsigncode, SHA-256), as the
# win64 build does when PARAGON_SIGNING_CERT and PARAGON_SIGNING_KEY name a code-signing
# certificate (PEM, or DER) and its key. PARAGON_SIGNING_TIMESTAMP, when set, is the address of
# a timestamp server that countersigns (the build machine must reach it).
# Usage: sign.sh CERT KEY FILE...
set -euo pipefail
cert=$1
key=$2
shift 2
timestamp=()
[ -z "${PARAGON_SIGNING_TIMESTAMP:-}" ] || timestamp=(-ts "$PARAGON_SIGNING_TIMESTAMP")
for file in "$@"; do
  rm -f "$file.signed"
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n paragon "${timestamp[@]}" \
    -in "$file" -out "$file.signed" >/dev/null
  mv -f "$file.signed" "$file"
done

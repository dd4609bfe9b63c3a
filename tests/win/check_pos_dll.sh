#!/usr/bin/env bash
# paragon-pos.dll exports exactly the functions pos.h declares, and imports paragon.dll as any
# DLL does (in its import table, so that without paragon.dll it does not load; a delay-loaded
# one is not listed there) and otherwise only DLLs of Windows itself: the compiler's runtime
# (libstdc++, libgcc, winpthread) is inside.
# Usage: check_pos_dll.sh OBJDUMP DLL HEADER
set -euo pipefail
export LC_ALL=C
objdump=$1
dll=$2
header=$3
# The DLLs every Windows has that the engine may use.
windows_own="ADVAPI32.dll bcrypt.dll KERNEL32.dll msvcrt.dll ole32.dll SHELL32.dll USER32.dll WS2_32.dll"

table=$("$objdump" -p "$dll")
expected=$(sed -n 's/^PARAGON_POS_API .*\b\(paragon_pos_[a-z_]*\)(.*/\1/p' "$header" | sort)
exported=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { part = 1; next }
                part && /^$/ { part = 0 }
                part && /^\t\[/ { print $3 }' <<<"$table" | sort)
[ -n "$expected" ] || { echo "no PARAGON_POS_API functions found in $header"; exit 1; }
if [ "$expected" != "$exported" ]; then
  echo "exported names differ from pos.h (< header, > DLL):"
  diff <(echo "$expected") <(echo "$exported") || true
  exit 1
fi

imported=$(sed -n 's/^\tDLL Name: //p' <<<"$table")
grep -qx paragon.dll <<<"$imported" || { echo "paragon.dll is not in the import table"; exit 1; }
for name in $imported; do
  [ "$name" = paragon.dll ] && continue
  if ! grep -qiw -- "$name" <<<"$windows_own"; then
    echo "imports $name, which is not part of Windows"
    exit 1
  fi
done
echo "paragon-pos.dll exports the $(wc -l <<<"$exported") functions of pos.h and imports" \
     $imported

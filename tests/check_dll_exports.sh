#!/usr/bin/env bash
# paragon.dll exports exactly the names of the export list that are built, undecorated, and the
# names that the list gives one entry point share one address while different entries do not.
# Usage: check_dll_exports.sh OBJDUMP DLL LIST
set -euo pipefail
export LC_ALL=C
objdump=$1
dll=$2
list=$3

table=$("$objdump" -p "$dll")
# "[   n] +base[   o] RVA Export RVA" lines, then "[   n] name" lines; n joins the two.
rva_of=$(awk '
  /^Export Address Table/ { part = 1; next }
  /^\[Ordinal\/Name Pointer\] Table/ { part = 2; next }
  part && /^$/ { part = 0 }
  part == 1 && /Export RVA/ { gsub(/[][]/, " "); rva[$1] = $4 }
  part == 2 && /^\t\[/ { gsub(/[][]/, " "); print $2, rva[$1] }
' <<<"$table" | sort)
# name entry, for the rows that are built
rows=$(grep -v '^#' "$list" | awk -F'\t' 'NF >= 3 { print $1, $3 }' | sort)

expected=$(cut -d' ' -f1 <<<"$rows")
actual=$(cut -d' ' -f1 <<<"$rva_of")
if [ "$expected" != "$actual" ]; then
  echo "exported names differ from the list (< list, > DLL):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# One address per entry point, and one entry point per address.
pairs=$(join <(echo "$rows") <(echo "$rva_of") | awk '{ print $2, $3 }' | sort -u)
entries=$(cut -d' ' -f1 <<<"$pairs" | sort -u | wc -l)
addresses=$(cut -d' ' -f2 <<<"$pairs" | sort -u | wc -l)
if [ "$(wc -l <<<"$pairs")" -ne "$entries" ] || [ "$entries" -ne "$addresses" ]; then
  echo "names that share an entry point must share an address, and only they (entry address):"
  echo "$pairs"
  exit 1
fi
echo "DLL exports match the list: $(wc -l <<<"$actual") names at $entries entry points"

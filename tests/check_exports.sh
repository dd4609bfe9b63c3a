#!/usr/bin/env bash
# The shared library exports exactly the names of the export list that are built, nothing else.
set -euo pipefail
lib=$1
list=$2
expected=$(grep -v '^#' "$list" | cut -f1 | sort)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWiV]$/ {print $3}' | sed 's/@.*//' | sort)
if [ "$expected" != "$actual" ]; then
  echo "exported names differ from the list (< list, > library):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports match the list: $(echo "$actual" | wc -l) names"

#!/usr/bin/env bash
# Runs the Linux test programs once each under valgrind's memcheck: every test of a program in
# one process, so that a read of uninitialised memory, a bad free or a leak anywhere fails the
# run. Builds the linux preset first when it is not built. Takes about a minute. Known reports
# that are no faults are in scripts/valgrind.supp, each with its reason.
#   scripts/valgrind.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || scripts/install-deps.sh --linux
cmake --preset linux >/dev/null
cmake --build --preset linux

filter="${1:-*}"
status=0
for program in build/linux/tests/unit/unit_tests build/linux/tests/vprinter/vprinter_tests \
               build/linux/tests/e2e/e2e_tests; do
  echo "=== valgrind $program ==="
  valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
           --show-leak-kinds=definite --suppressions=scripts/valgrind.supp "$program" --gtest_filter="$filter" --gtest_brief=1 \
    || status=$?
done
[ $status -eq 0 ] && echo "valgrind: no errors" || echo "valgrind: failed ($status)"
exit $status

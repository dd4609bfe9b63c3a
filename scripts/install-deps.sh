#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing: the Linux
# toolchain and test libraries, and for the 32-bit Windows DLL the mingw-w64 cross compiler, the
# GoogleTest sources it builds, and Wine (32-bit) to run the Windows tests.
#   install-deps.sh           everything
#   install-deps.sh --linux   only what the Linux library, its tools and its tests need
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev binutils
          clang libclang-rt-14-dev python3)
windows=1
[ "${1:-}" = "--linux" ] && windows=0
[ $windows -eq 1 ] && packages+=(googletest g++-mingw-w64-i686 wine wine32:i386)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# 32-bit Wine comes from the i386 architecture.
if [ $windows -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"

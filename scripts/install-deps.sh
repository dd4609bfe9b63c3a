#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing: the Linux
# toolchain and test libraries, and for the Windows DLLs the mingw-w64 cross compilers (32- and
# 64-bit), the GoogleTest sources they build, and Wine to run the Windows tests: 64-bit Wine
# always, 32-bit Wine (wine32:i386) for machines that can run 32-bit programs. It installs on
# any machine; whether it runs is found out by the tests. The print agent needs cpp-httplib and
# SQLite, and its status page is checked in Debian's chromium. The Python package is built with
# setuptools, installed with pip into a venv and tested with pytest and mypy, all Debian's.
#   install-deps.sh           everything
#   install-deps.sh --linux   only what the Linux library, its tools and its tests need
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev binutils
          clang libclang-rt-14-dev python3 libcli11-dev nlohmann-json3-dev pkgconf valgrind
          libcpp-httplib-dev libsqlite3-dev chromium
          python3-pytest mypy python3-setuptools python3-venv python3-pip python3-wheel)
windows=1
[ "${1:-}" = "--linux" ] && windows=0
[ $windows -eq 1 ] && packages+=(googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64
                                 wine wine64 wine32:i386)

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
# A new architecture's package lists only come with an update; so do current versions.
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"

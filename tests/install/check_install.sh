#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a small consumer against it twice: with
# find_package(paragon) and with pkg-config. Both must run; the tools must be installed too.
#   check_install.sh BUILD_DIR SOURCE_DIR C_COMPILER [FLAGS]
# FLAGS: what the library was built with that its callers need too (the sanitizers).
set -euo pipefail
build=$1 source=$2 cc=$3 flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/paragon/paragon.h lib/libparagon.so lib/cmake/paragon/paragonConfig.cmake \
         lib/pkgconfig/paragon.pc bin/paragon bin/paragon-vprinter; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
export LD_LIBRARY_PATH=$prefix/lib

echo "find_package:"
cmake -S "$source" -B "$work/cmake-build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"

echo "pkg-config:"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046,SC2086
"$cc" $flags -o "$work/pc-consumer" "$source/consumer.c" $(pkg-config --cflags --libs paragon)
"$work/pc-consumer"

"$prefix/bin/paragon" --help >/dev/null

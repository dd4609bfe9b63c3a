#!/usr/bin/env bash
# Builds OpenSSL's two static libraries for Windows from Debian's source package, for the broker
# link's TLS in the Windows programs:
#   build-windows-openssl.sh SOURCE_DIR PREFIX MINGW_PREFIX
# SOURCE_DIR is the unpacked source package, PREFIX where the headers and libraries go (a
# directory named by the package's version, outside any build tree: the build takes minutes and
# every build on the machine shares it), MINGW_PREFIX the cross compiler's (x86_64-w64-mingw32).
# It builds in a scratch directory and moves the result into PREFIX whole, so that an
# interrupted or concurrent build never leaves a half-made PREFIX behind.
set -euo pipefail
source_dir=$1
prefix=$2
mingw=$3

[ -f "$prefix/lib/libssl.a" ] && exit 0
case "$mingw" in
  x86_64-*) target=mingw64 ;;
  i686-*) target=mingw ;;
  *) echo "no OpenSSL target for $mingw" >&2; exit 2 ;;
esac

mkdir -p "$(dirname "$prefix")"
scratch=$(mktemp -d "$prefix.building.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
log="$scratch/build.log"

# Only the libraries: no programs, tests, engines or loadable modules, so nothing is loaded from
# a directory at run time. The configuration directory OpenSSL reads (OPENSSLDIR) is one only an
# administrator can write to; the default, under C:\usr\local, any user could create.
# Without the ciphers and protocols a TLS link to an MQTT broker never meets, and optimised
# less (-O1): the link makes a handshake now and then, and CI builds this on every fresh machine.
(
  cd "$scratch"
  mkdir build
  cd build
  "$source_dir/Configure" "$target" no-shared no-tests no-ui-console no-engine no-legacy \
      no-module no-aria no-bf no-camellia no-cast no-dsa no-gost no-idea no-md4 no-mdc2 \
      no-ocb no-rc2 no-rc4 no-rmd160 no-scrypt no-seed no-siphash no-siv no-sm2 no-sm3 no-sm4 \
      no-srp no-whirlpool no-ts no-dtls no-ssl3 no-comp \
      --cross-compile-prefix="$mingw-" --prefix="$scratch/out" --libdir=lib \
      --openssldir="C:/Program Files/paragon/ssl" -O1
  make -j"$(nproc)" build_libs
  make install_dev
) >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }

mv "$scratch/out" "$scratch/prefix"
mv -T "$scratch/prefix" "$prefix" 2>/dev/null || [ -f "$prefix/lib/libssl.a" ]

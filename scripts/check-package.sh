#!/usr/bin/env bash
# Checks the Debian package as a new user gets it: on a fresh Debian bookworm root (debootstrap,
# nothing installed but the base system) it installs the package with apt-get, which brings its
# dependencies; runs the installed `paragon --version` (or --help where the tool has no
# --version) and `paragond --help`; checks the agent's user; prints a receipt with the installed
# tool on the installed virtual printer; builds a consumer against the installed library with
# find_package and with pkg-config, and one against the installed receipt engine (pos.h) both
# ways; and makes a library-only build of the sources with nothing but CMake and a compiler
# installed.
#   scripts/check-package.sh [PACKAGE.deb]     (as root; needs debootstrap, or a base root below)
# Without an argument it builds the package first (the `package` preset, cpack). The base root
# is the one of the fresh-root CI run where it exists (/var/tmp/fresh-root/base.tar, only read),
# else one made once here and kept in /var/tmp/paragon-package-root/base.tar. Takes minutes and
# the network to the Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  cmake --preset package >/dev/null
  cmake --build --preset package
  cpack --preset package
  deb=$(ls -t build/package/paragon_*.deb | head -n1)
  deb=$(realpath "$deb")
fi
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'

base=/var/tmp/fresh-root/base.tar
if [ ! -f "$base" ]; then
  own=/var/tmp/paragon-package-root
  base=$own/base.tar
  if [ ! -f "$base" ]; then
    command -v debootstrap >/dev/null || { echo "needs debootstrap (Debian: debootstrap)"; exit 2; }
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
    [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
    rm -rf "$own/base"; mkdir -p "$own/base"
    echo "making a fresh Debian root (a few minutes, once)"
    debootstrap --variant=minbase bookworm "$own/base" "$mirror" >"$own/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed: see $own/debootstrap.log"; exit 2; }
    tar -C "$own/base" -cf "$base.part" . && mv "$base.part" "$base" && rm -rf "$own/base"
  fi
fi
echo "base root: $base"

root=$(mktemp -d /var/tmp/paragon-package-check.XXXXXX)
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
for d in dev dev/pts proc sys; do
  mount --bind "/$d" "$root/$d"
  mounted+=("$root/$d")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
mkdir "$root/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$root/src" -xf -

chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c '
step() { echo; echo "=== $* ==="; }
step "apt-get install ./$(basename /tmp/paragon_*.deb)"
apt-get update -qq
cd /tmp && apt-get install -y -qq ./paragon_*.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
dpkg -L paragon | grep -E "^/usr/(bin|lib/systemd)/|\.so|\.pc$|^/etc/"

step "paragon --version"
if paragon --help | grep -q -- --version; then paragon --version; else
  echo "(this paragon has no --version; its --help:)"; paragon --help | head -n 3; fi
step "paragond --help"
paragond --help | head -n 4
step "the agent user"
id paragond
stat -c "%n %U:%G %a" /var/lib/paragond

step "a receipt on the installed virtual printer"
paragon-vprinter --link /tmp/printer --paper /tmp/paper.txt >/tmp/vprinter.log 2>&1 &
printer=$!
trap "kill \$printer 2>/dev/null || true; wait \$printer 2>/dev/null || true" EXIT
for _ in $(seq 100); do [ -e /tmp/printer ] && break; sleep 0.1; done
[ -e /tmp/printer ] || { echo "the virtual printer did not start:"; cat /tmp/vprinter.log; exit 1; }
paragon receipt /src/examples/receipt.json --port /tmp/printer
kill $printer; wait $printer 2>/dev/null || true
cat /tmp/paper.txt
grep -q "Chleb żytni" /tmp/paper.txt || { echo "the receipt is not on the paper"; exit 1; }

step "a library-only build with nothing but CMake and a compiler"
apt-get install -y -qq --no-install-recommends cmake g++ make >/tmp/apt.log 2>&1 ||
  { cat /tmp/apt.log; exit 1; }
cmake -S /src -B /tmp/library -DCMAKE_BUILD_TYPE=Release -DPARAGON_BUILD_TOOLS=OFF \
  -DPARAGON_WERROR=ON >/tmp/library.log 2>&1 || { cat /tmp/library.log; exit 1; }
cmake --build /tmp/library -j 2 >>/tmp/library.log 2>&1 || { cat /tmp/library.log; exit 1; }
ls -l /tmp/library/lib

step "a consumer of the installed library: find_package"
cmake -S /src/tests/install -B /tmp/consumer >/tmp/consumer.log 2>&1 ||
  { cat /tmp/consumer.log; exit 1; }
cmake --build /tmp/consumer >>/tmp/consumer.log 2>&1 || { cat /tmp/consumer.log; exit 1; }
/tmp/consumer/consumer
/tmp/consumer/pos_consumer

step "a consumer of the installed library: pkg-config"
apt-get install -y -qq --no-install-recommends pkgconf >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
echo "pkg-config --cflags --libs paragon: $(pkg-config --cflags --libs paragon)"
cc -o /tmp/pc-consumer /src/tests/install/consumer.c $(pkg-config --cflags --libs paragon)
/tmp/pc-consumer
echo "pkg-config --cflags --libs paragon-pos: $(pkg-config --cflags --libs paragon-pos)"
cc -DPARAGON_POS_EXPECTED_VERSION="\"$(pkg-config --modversion paragon-pos)\"" \
  -o /tmp/pc-pos-consumer /src/tests/install/pos_consumer.c $(pkg-config --cflags --libs paragon-pos)
/tmp/pc-pos-consumer
'
echo
echo "package check passed"

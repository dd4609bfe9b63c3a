#!/usr/bin/env bash
# Installs the build as a distribution would (into a staging root, prefix /usr) and checks what a
# user and a developer get: the versioned libraries (the driver and the receipt engine) with their
# sonames, every program starting from its installed place with no environment help, the man
# pages, the units, and consumers of both libraries built against the staged tree with
# find_package(paragon) and with pkg-config.
#   check_install.sh BUILD_DIR SOURCE_DIR C_COMPILER LIBDIR VERSION MAN_PAGES [FLAGS]
# LIBDIR: the library directory below the prefix; MAN_PAGES: whether the build makes them (ON or
# OFF); FLAGS: what the library was built with that its callers need too (the sanitizers).
set -euo pipefail
build=$1 source=$2 cc=$3 libdir=$4 version=$5 man_pages=$6 flags=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
lib=$usr/$libdir

echo "installed files:"
expected=(include/paragon/paragon.h include/paragon/pos.h "$libdir/cmake/paragon/paragonConfig.cmake"
          "$libdir/pkgconfig/paragon.pc" "$libdir/pkgconfig/paragon-pos.pc" bin/paragon bin/paragond bin/paragon-vprinter
          bin/paragon-logview lib/systemd/system/paragond.service
          "lib/systemd/system/paragond@.service" lib/systemd/system/paragond.target)
if [ "$man_pages" = ON ]; then
  for program in paragon paragond paragon-vprinter paragon-logview; do
    expected+=("share/man/man1/$program.1")
  done
fi
for f in "${expected[@]}"; do
  [ -e "$usr/$f" ] || fail "not installed: /usr/$f"
done
[ -f "$stage/etc/paragond/paragond.conf" ] || fail "not installed: /etc/paragond/paragond.conf"

echo "libraries: the file carries the version, the soname the major version:"
major=${version%%.*}
for name in libparagon libparagon-pos; do
  [ -f "$lib/$name.so.$version" ] && [ ! -L "$lib/$name.so.$version" ] ||
    fail "no file $libdir/$name.so.$version"
  [ "$(readlink "$lib/$name.so.$major")" = "$name.so.$version" ] ||
    fail "$name.so.$major does not point at $name.so.$version"
  [ "$(readlink "$lib/$name.so")" = "$name.so.$major" ] ||
    fail "$name.so does not point at $name.so.$major"
  soname=$(readelf -d "$lib/$name.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$name.so.$major" ] || fail "$name: soname is '$soname', not $name.so.$major"
  echo "  $libdir/$name.so.$version, soname $soname"
done

echo "the receipt engine finds the library beside it:"
engine=$lib/libparagon-pos.so.$major
[ -e "$engine" ] && [ -f "$usr/include/paragon/pos.h" ] || fail "the engine or pos.h is missing"
deps=$(env -i /usr/bin/ldd "$engine") || fail "ldd $engine"
grep -q "libparagon.so.$major => $lib/libparagon.so.$major" <<<"$deps" ||
  fail "libparagon-pos does not find $libdir/libparagon.so.$major: $deps"
echo "  $libdir/libparagon-pos.so.$major"

echo "programs start from the staging root with an empty environment:"
help=$(env -i "$usr/bin/paragon" --help) || fail "paragon --help"
# `--version` where the tool has it.
if grep -q -- "--version" <<<"$help"; then
  env -i "$usr/bin/paragon" --version | grep -qF "$version" || fail "paragon --version"
  echo "  paragon --version"
else
  echo "  paragon --help (the tool has no --version)"
fi
for program in paragond paragon-vprinter; do
  env -i "$usr/bin/$program" --help >/dev/null || fail "$program --help"
  echo "  $program --help"
done
# The viewer has no --help: an unknown argument gets its usage and 2, once it has started.
status=0
env -i "$usr/bin/paragon-logview" --no-such-option 2>"$work/logview.err" || status=$?
[ $status -eq 2 ] && grep -q usage "$work/logview.err" || fail "paragon-logview did not start"
echo "  paragon-logview"

echo "pkg-config names the /usr tree:"
export PKG_CONFIG_LIBDIR=$lib/pkgconfig
for package in paragon paragon-pos; do
  for pair in "prefix=/usr" "libdir=/usr/$libdir" "includedir=/usr/include"; do
    value=$(pkg-config --variable="${pair%%=*}" $package)
    [ "$value" = "${pair#*=}" ] || fail "$package.pc: ${pair%%=*} is $value, not ${pair#*=}"
  done
  [ "$(pkg-config --modversion $package)" = "$version" ] || fail "$package.pc: version"
done
export LD_LIBRARY_PATH=$lib  # the consumers, unlike our programs, carry no run path
# The sysroot puts the staging root before the /usr paths, as a cross build's would; /usr's
# directories are the system's, which pkg-config would otherwise leave out.
pc_flags() {
  PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 \
    pkg-config --cflags --libs "$1"
}
echo "  paragon: $(pc_flags paragon)"
# shellcheck disable=SC2086
"$cc" $flags -o "$work/pc-consumer" "$source/consumer.c" $(pc_flags paragon)
"$work/pc-consumer"
echo "  paragon-pos: $(pc_flags paragon-pos)"
# shellcheck disable=SC2086
"$cc" $flags -DPARAGON_POS_EXPECTED_VERSION="\"$version\"" -o "$work/pc-pos-consumer" \
  "$source/pos_consumer.c" $(pc_flags paragon-pos)
"$work/pc-pos-consumer"

echo "find_package:"
cmake -S "$source" -B "$work/cmake-build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_C_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"
[ -x "$work/cmake-build/pos_consumer" ] || fail "find_package(paragon) gave no paragon::paragon-pos"
"$work/cmake-build/pos_consumer"
echo "ok"

#!/usr/bin/env bash
# Installs the Debian packages that are missing for a job, refreshing the package lists once
# when anything is to be installed (the caller need not refresh them).
#   install-deps.sh            everything scripts/test.sh runs: the Linux build and its tests, the
#                              agent's page in Debian's chromium, the sanitizer builds by clang,
#                              the fuzz targets, valgrind, the benchmarks, and for the Windows
#                              DLLs the mingw-w64 cross compilers (32- and 64-bit), the
#                              GoogleTest sources they build, wixl, msitools and osslsigncode
#                              for the installer and Wine: 64-bit Wine always, 32-bit Wine
#                              (wine32:i386) for machines that can run 32-bit programs (it
#                              installs on any machine; whether it runs the tests find out), and
#                              for the Windows tools the Debian source packages of what Debian
#                              builds for Linux only (in $sources: SQLite, with tclsh to make its
#                              amalgamation, cpp-httplib, whose Debian header leaves its code
#                              to a Linux library, and the broker link's libmosquitto and the
#                              OpenSSL it takes for TLS)
#   install-deps.sh --linux    the Linux library, its tools and their tests (ctest --preset
#                              linux; the page test is skipped without a browser)
#   install-deps.sh --demo     what scripts/demo.sh builds: the library and the tools
#   install-deps.sh --package  the Debian packages' build (dpkg-buildpackage) and
#                              scripts/check-package.sh
set -euo pipefail

# The library and the tools (the agent's HTTP, journal, JSON and MQTT, the tool's options, the
# reference pages made by Python).
demo=(cmake ninja-build g++ python3 pkgconf libcli11-dev nlohmann-json3-dev libcpp-httplib-dev
      libsqlite3-dev libmosquitto-dev)
# Their tests: GoogleTest, the export table (binutils), the man pages, the units' check, and the
# Python package's (built with setuptools, installed with pip into a venv, tested with pytest and
# mypy), the agent's broker link (mosquitto, its passwd tool and its clients; openssl makes the
# certificates of the TLS test), ss (iproute2) for the agent's listening queue, the agent's
# answers checked against its schema (python3-jsonschema) and its /metrics parsed
# (python3-prometheus-client), and the web client (clients/js: Node
# and npm; npm comes with a Node that is not Debian's own).
linux=("${demo[@]}" libgtest-dev libgmock-dev binutils help2man systemd python3-pytest mypy
       python3-setuptools python3-venv python3-pip python3-wheel mosquitto mosquitto-clients
       openssl iproute2 python3-jsonschema python3-prometheus-client nodejs)
command -v npm >/dev/null || linux+=(npm)
# The Debian packages' build (debhelper, pybuild for the Python package), lintian, the fresh root
# (debootstrap), its boot with systemd (systemd-nspawn) and the certificate of its broker.
package=("${demo[@]}" help2man dpkg-dev debhelper dh-python pybuild-plugin-pyproject python3-all
         lintian debootstrap systemd-container openssl)
# The Windows installer (paragon.msi) is made by wixl, Debian's package of msitools' WiX
# compiler (bookworm's msitools package itself does not have it), and edited by msitools'
# msibuild; osslsigncode signs the programs and the installer where a certificate is given, and
# its test signs copies.
everything=("${linux[@]}" "${package[@]}" chromium clang libclang-rt-14-dev valgrind
            libbenchmark-dev googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
            wine32:i386 tcl wixl msitools osslsigncode)
# Where the Windows build finds those sources (its PARAGON_WINDOWS_SOURCES): unpacked by
# `apt-get source`, outside any build tree, so that every build on the machine shares them.
sources=/usr/local/src/paragon-windows
source_packages=(sqlite3 cpp-httplib openssl mosquitto)

case "${1:-}" in
  "") packages=("${everything[@]}") ;;
  --linux) packages=("${linux[@]}") ;;
  --demo) packages=("${demo[@]}") ;;
  --package) packages=("${package[@]}") ;;
  *) echo "usage: $0 [--linux|--demo|--package]" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The web client's development dependencies, as its lockfile pins them, into npm's cache
# (outside the tree; its tests then install them from there with npm ci --offline).
fill_npm_cache() {
  [[ " ${packages[*]} " == *" nodejs "* ]] || return 0
  local client
  client="$(dirname "$0")/../clients/js"
  [ -f "$client/node_modules/.package-lock.json" ] && return 0
  local log
  log=$(mktemp)
  # A machine that does not reach the npm registry still builds and tests everything else; the
  # client's test says it was skipped, and why.
  (cd "$client" && npm ci --no-audit --no-fund --ignore-scripts >"$log" 2>&1) ||
    echo "npm could not fetch the web client's development dependencies:" \
         "$(grep -m1 -E 'ERR! (code|request|404)' "$log" || tail -n1 "$log")"
  rm -f "$log"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_sources=()
if [ -z "${1:-}" ]; then
  for p in "${source_packages[@]}"; do
    compgen -G "$sources/$p-[0-9]*/" >/dev/null || missing_sources+=("$p")
  done
fi
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_sources[@]} -eq 0 ]; then
  fill_npm_cache
  exit 0
fi

# The source packages come from the archive the machine already installs from: a deb-src entry
# beside each of its deb entries.
if [ ${#missing_sources[@]} -gt 0 ] && ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ &&
   ! grep -qs "^deb-src" /etc/apt/sources.list; then
  echo "adding deb-src entries for the machine's archives"
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -e "$list" ] || continue
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | $sudo tee -a /etc/apt/sources.list >/dev/null
  fi
fi

# 32-bit Wine comes from the i386 architecture, whose package lists the refresh below brings.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi

$sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missing_sources[@]} -gt 0 ]; then
  echo "unpacking into $sources: ${missing_sources[*]}"
  $sudo mkdir -p "$sources"
  for p in "${missing_sources[@]}"; do
    # The newest version the archive serves: a security update's list can name a source whose
    # files its mirror does not have yet (seen with openssl), so the versions before it are tried.
    fetched=""
    for version in $(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -V -r -u); do
      if (cd "$sources" && $sudo apt-get source -qq "$p=$version" >/dev/null 2>&1); then
        fetched=$version
        break
      fi
    done
    [ -n "$fetched" ] || { echo "no source of $p could be fetched" >&2; exit 1; }
  done
fi
fill_npm_cache

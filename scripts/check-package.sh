#!/usr/bin/env bash
# The Debian packages (debian/) as a packager builds them and as a shop's machine gets them:
# built by `dpkg-buildpackage -us -uc -b` (the project's plain Release build: Debian's flags, no
# presets) from a copy of the source, checked by lintian at --pedantic, and tried on a fresh
# Debian bookworm root, one step after another:
#   1. the library and its development files alone, nothing of the agent: consumers built with
#      find_package and pkg-config, first of the driver, then of the receipt engine; and a
#      library-only build of the sources with nothing but CMake and a compiler;
#   2. the tools and the virtual printer: a receipt by the tool and one by the Python package;
#   3. the agent: its user, state directory, units, conffile, man page and token; two agents
#      running (the service and an instance of the template), linked to a broker over TLS and
#      over TCP;
#   4. an upgrade in place (the same packages with a higher version): the token and a queued job
#      kept, the agents' new program the one running, linked again; where the root runs no
#      systemd, what the maintainer script decided instead;
#   5. removal (the agent stopped, its state kept), purge (its state gone, no link left dangling)
#      and nothing of the packages left behind.
# The root is booted with systemd (systemd-nspawn) where the machine can, so that the units run
# as on a till; else it is a plain chroot.
#   scripts/check-package.sh [DIR]  (as root; CTest `debian_package`, `ctest --preset package`)
# DIR keeps the packages: when it holds them already they are not built again (trying a change
# to this script), else they are built and copied there.
# Skipped, with the reason, where it cannot run: not root, no dpkg-buildpackage, no debootstrap
# (nor a base root below), the build dependencies missing (scripts/install-deps.sh --package).
# The base root is debootstrap's minimal bookworm, made once and kept outside the tree in
# /var/tmp/paragon-package-root/base.tar (or the fresh-root CI's /var/tmp/fresh-root/base.tar,
# only read), with the packages apt downloads for it (cache/); every run starts from a copy.
# PARAGON_WERROR (default ON, as in our presets) is passed to the build; PARAGON_PACKAGE_CHROOT=1
# takes the chroot even where the root could be booted.
set -euo pipefail
# Debian's own programs, as in a packager's clean build: not an interpreter a user put first.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
cd "$(dirname "$0")/.."
source_dir=$(pwd)
started=$SECONDS
kept=${1:+$(realpath -m "$1")}

skip() { echo "skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "needs root (a root file system with mounts, apt and dpkg in it)"
command -v dpkg-buildpackage >/dev/null || skip "no dpkg-buildpackage (Debian: dpkg-dev)"
own=/var/tmp/paragon-package-root
base=/var/tmp/fresh-root/base.tar
[ -f "$base" ] || base=$own/base.tar
[ -f "$base" ] || command -v debootstrap >/dev/null || skip "no debootstrap (Debian: debootstrap)"
if ! missing=$(dpkg-checkbuilddeps 2>&1); then
  skip "build dependencies missing (scripts/install-deps.sh --package): ${missing##*:}"
fi
command -v lintian >/dev/null || skip "no lintian (scripts/install-deps.sh --package)"

version=$(dpkg-parsechangelog -SVersion)
project_version=$(sed -n 's/^project(paragon VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ "${version%%[-+~]*}" = "$project_version" ] ||
  { echo "FAIL: debian/changelog says $version, CMakeLists.txt $project_version"; exit 1; }

work=$(mktemp -d /var/tmp/paragon-package.XXXXXX)
root=$work/root
mounted=()
container=""
# The container halts at a first SIGTERM; one still booting may not yet: a second ends it.
stop_container() {
  kill "$container" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$container" 2>/dev/null || break; sleep 0.1; done
  kill "$container" 2>/dev/null || true
  wait "$container" 2>/dev/null || true
  container=""
}
cleanup() {
  [ -z "$container" ] || stop_container
  # What the checks started in the chroot and left running after a failure (the printer, the
  # broker, agents): every process whose root it is.
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" != "$root" ] || kill "${proc#/proc/}" 2>/dev/null || true
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
step() { echo; echo "=== $* ($((SECONDS - started)) s) ==="; }

changes_name=paragon_${version}_$(dpkg --print-architecture).changes
if [ -n "$kept" ] && [ -f "$kept/$changes_name" ]; then
  step "the packages built before, in $kept"
  cp "$kept"/*.deb "$kept/$changes_name" "$kept"/*.buildinfo "$work/"
else
  step "dpkg-buildpackage -us -uc -b"
  build=$work/paragon-$version
  mkdir "$build"
  tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$build" -xf -
  (cd "$build" && PARAGON_WERROR=${PARAGON_WERROR:-ON} dpkg-buildpackage -us -uc -b -jauto) \
    >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; echo "FAIL: the build"; exit 1; }
  echo "built in $((SECONDS - started)) s"
  if [ -n "$kept" ]; then
    mkdir -p "$kept"
    cp "$work"/*.deb "$work/$changes_name" "$work"/*.buildinfo "$kept/"
  fi
fi
changes=$work/$changes_name
(cd "$work" && ls -1 ./*.deb)

step "lintian --pedantic"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes"
echo "lintian: nothing to say"

step "a fresh root"
if [ ! -f "$base" ]; then
  # The machine's own mirror, from whichever of apt's two formats it uses (a missing file is no
  # failure: a debootstrapped machine has only the older one).
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1 || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  rm -rf "$own/base"; mkdir -p "$own/base"
  echo "making the base root with debootstrap (once)"
  debootstrap --variant=minbase bookworm "$own/base" "$mirror" >"$own/debootstrap.log" 2>&1 ||
    { echo "FAIL: debootstrap: see $own/debootstrap.log"; exit 1; }
  tar -C "$own/base" -cf "$base.part" . && mv "$base.part" "$base" && rm -rf "$own/base"
fi
echo "from $base"
mkdir "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$own/cache/archives/partial" "$own/cache/lists/partial"
bind() { mount --bind "$1" "$2"; mounted+=("$2"); }
bind "$own/cache/archives" "$root/var/cache/apt/archives"
bind "$own/cache/lists" "$root/var/lib/apt/lists"
mkdir "$root/debs" "$root/src"
cp "$work"/*.deb "$root/debs/"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$root/src" -xf -

# The same packages one version higher: the upgrade. Only the version changes (and the exact
# dependencies between our packages that name it); dpkg replaces every file all the same.
newer=$version+upgrade
mkdir "$root/debs/newer"
for deb in "$work"/*.deb; do
  unpacked=$work/unpacked
  dpkg-deb -R "$deb" "$unpacked"
  sed -i -e "s/^Version: .*/Version: $newer/" -e "s/(= $version)/(= $newer)/g" \
    "$unpacked/DEBIAN/control"
  dpkg-deb -b "$unpacked" "$root/debs/newer/" >/dev/null
  rm -rf "$unpacked"
done

# The broker's certificate for the agents' TLS link (the CA they are given), and its ports.
mkdir "$root/broker"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$root/broker/server.key" \
  -out "$root/broker/server.crt" 2>/dev/null
# The root shares the host's network: the agents' HTTP ports too are drawn, not their defaults.
ports=($(shuf -i 20000-60000 -n 4))

# Commands in the root: in the booted container where there is one, else chrooted.
in_root() {
  local env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
             DEBIAN_FRONTEND=noninteractive BROKER_TCP=${ports[0]} BROKER_TLS=${ports[1]}
             HTTP_A=${ports[2]} HTTP_B=${ports[3]})
  if [ -n "$container" ]; then
    nsenter --target "$leader" --all "${env[@]}" /bin/bash -euo pipefail -c "$1"
  else
    chroot "$root" "${env[@]}" /bin/bash -euo pipefail -c "$1"
  fi
}
in_root 'apt-get update -qq'
if [ "${PARAGON_PACKAGE_CHROOT:-0}" != 1 ] && command -v systemd-nspawn >/dev/null; then
  in_root 'apt-get install -y -qq --no-install-recommends systemd >/tmp/apt.log 2>&1 ||
             { cat /tmp/apt.log; exit 1; }'
  # A machine of its own (hostname, /dev, /proc) on the host's network; the apt caches stay
  # bound into it.
  systemd-nspawn --quiet --register=no --keep-unit --boot --console=passive \
    --directory="$root" --bind="$own/cache/archives:/var/cache/apt/archives" \
    --bind="$own/cache/lists:/var/lib/apt/lists" >"$work/container.log" 2>&1 &
  container=$!
  leader="" state=""
  for _ in $(seq 1200); do  # two minutes; a boot takes seconds
    leader=$(ps -o pid= --ppid "$container" | head -n1 | tr -d ' ' || true)
    [ -z "$leader" ] ||
      state=$(nsenter --target "$leader" --all systemctl is-system-running 2>/dev/null || true)
    case $state in running | degraded) break ;; esac
    kill -0 "$container" 2>/dev/null || break
    sleep 0.1
  done
  case $state in
    running | degraded) ;;
    *) echo "the root did not boot with systemd (${state:-no systemd}): a chroot it is"
       cat "$work/container.log"
       stop_container ;;
  esac
fi
for d in dev dev/pts proc sys; do
  [ -n "$container" ] || bind "/$d" "$root/$d"
done
if [ -n "$container" ]; then echo "booted with systemd (systemd-nspawn)"; else echo "a chroot"; fi

in_root "$(cat <<'EOF'
fail() { echo "FAIL: $*"; exit 1; }
install() { apt-get install -y -qq --no-install-recommends "$@" >/tmp/apt.log 2>&1 ||
              { cat /tmp/apt.log; exit 1; }; }
installed() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'; }
step() { echo; echo "--- $* ($SECONDS s)"; }
cd /debs
# Links that dangle in the fresh root already: the purge must leave no other.
find / -xdev -xtype l 2>/dev/null | sort >/tmp/dangling.before

step "the driver library and its development files, nothing else of ours"
install ./libparagon0_*.deb ./libparagon-dev_*.deb cmake gcc libc6-dev make pkgconf
for other in paragond libmosquitto1 libsqlite3-0 libparagon-pos0; do
  ! installed "$other" || fail "installing the library brought $other"
done
! getent passwd paragond >/dev/null || fail "installing the library made the paragond user"
dpkg -L libparagon0 libparagon-dev | grep -E '\.so|\.h$|\.pc$|\.cmake$'
cmake -S /src/tests/install -B /tmp/consumer >/tmp/consumer.log 2>&1 &&
  cmake --build /tmp/consumer >>/tmp/consumer.log 2>&1 || { cat /tmp/consumer.log; exit 1; }
[ ! -e /tmp/consumer/pos_consumer ] || fail "a receipt engine target without libparagon-pos-dev"
/tmp/consumer/consumer
cc -o /tmp/pc-consumer /src/tests/install/consumer.c $(pkg-config --cflags --libs paragon)
/tmp/pc-consumer

step "the receipt engine and its development files"
install ./libparagon-pos0_*.deb ./libparagon-pos-dev_*.deb
cmake -S /src/tests/install -B /tmp/consumer-pos >/tmp/consumer.log 2>&1 &&
  cmake --build /tmp/consumer-pos >>/tmp/consumer.log 2>&1 || { cat /tmp/consumer.log; exit 1; }
/tmp/consumer-pos/pos_consumer
cc -DPARAGON_POS_EXPECTED_VERSION="\"$(pkg-config --modversion paragon-pos)\"" \
  -o /tmp/pc-pos-consumer /src/tests/install/pos_consumer.c $(pkg-config --cflags --libs paragon-pos)
/tmp/pc-pos-consumer

step "a library-only build of the sources with nothing but CMake and a compiler"
install g++
cmake -S /src -B /tmp/library -DCMAKE_BUILD_TYPE=Release -DPARAGON_BUILD_TOOLS=OFF \
  -DPARAGON_WERROR=ON >/tmp/library.log 2>&1 &&
  cmake --build /tmp/library -j 2 >>/tmp/library.log 2>&1 || { cat /tmp/library.log; exit 1; }
ls /tmp/library/lib

step "the tools and the virtual printer: a receipt by the tool and one from Python"
install ./paragon-tools_*.deb ./paragon-vprinter_*.deb ./python3-paragon_*.deb
! installed paragond || fail "the tools brought the agent"
paragon --version
paragon-vprinter --link /tmp/printer --paper /tmp/paper.txt >/tmp/vprinter.log 2>&1 &
printer=$!
trap 'kill $printer 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e /tmp/printer ] && break; sleep 0.1; done
[ -e /tmp/printer ] || { cat /tmp/vprinter.log; fail "the virtual printer did not start"; }
paragon receipt /src/examples/receipt.json --port /tmp/printer
python3 /usr/share/doc/python3-paragon/examples/pos_client.py --port /tmp/printer
python3 -c 'import paragon; print("python3-paragon", paragon.__version__, "over",
                                  paragon.library_path())'
kill $printer; wait $printer 2>/dev/null || true
grep -q "Chleb żytni" /tmp/paper.txt || { cat /tmp/paper.txt; fail "the tool's receipt"; }
[ "$(grep -c "PARAGON FISKALNY" /tmp/paper.txt)" -ge 2 ] || { cat /tmp/paper.txt; fail "two receipts"; }
echo "two receipts on the paper roll"
EOF
)"

in_root "$(cat <<'EOF'
fail() { echo "FAIL: $*"; exit 1; }
install() { apt-get install -y -qq --no-install-recommends "$@" >/tmp/apt.log 2>&1 ||
              { cat /tmp/apt.log; exit 1; }; }
step() { echo; echo "--- $* ($SECONDS s)"; }
systemd=no
[ -d /run/systemd/system ] && systemd=yes
cd /debs

step "the agent"
install ./paragond_*.deb
paragond --version
id paragond
id -nG paragond | grep -qw dialout || fail "paragond is not in dialout"
[ "$(stat -c '%U:%G %a' /var/lib/paragond)" = "paragond:paragond 700" ] ||
  fail "/var/lib/paragond: $(stat -c '%U:%G %a' /var/lib/paragond)"
dpkg-query -W -f='${Conffiles}\n' paragond | grep -q ' /etc/paragond/paragond.conf ' ||
  fail "/etc/paragond/paragond.conf is no conffile"
for unit in paragond.service paragond@.service paragond.target; do
  [ -f /lib/systemd/system/$unit ] || fail "no unit $unit"
done
[ -L /etc/systemd/system/multi-user.target.wants/paragond.target ] ||
  fail "paragond.target is not enabled"
[ ! -e /etc/systemd/system/paragond.target.wants/paragond.service ] ||
  fail "paragond.service is enabled before its port is named"
echo "man paragond: $(zcat /usr/share/man/man1/paragond.1.gz | sed -n 's/^\.SH //p' | tr '\n' ' ')"
for section in FILES ENVIRONMENT '"SYSTEMD UNITS"' '"SERIAL PORTS"'; do
  zcat /usr/share/man/man1/paragond.1.gz | grep -q "^\.SH $section" || fail "man paragond: no $section"
done
systemd-analyze security --offline=true --no-pager paragond.service | tail -n1
token=$(paragond --state-dir /var/lib/paragond --token)
[ "$(stat -c '%U %a' /var/lib/paragond/token)" = "paragond 600" ] ||
  fail "the token root asked for: $(stat -c '%U %a' /var/lib/paragond/token)"
echo "the token root asked for is the service's: $(stat -c '%U %a' /var/lib/paragond/token)"

# HTTP to an agent, by bash alone: PORT METHOD PATH [BODY]; the status line, then the body.
http() {
  local port=$1 method=$2 path=$3 body=${4:-} length answer
  length=$(LC_ALL=C; echo ${#body})
  exec 3<>/dev/tcp/127.0.0.1/$port || return 1
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\nContent-Type: application/json\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
    "$method" "$path" "$token" "$length" "$body" >&3
  answer=$(cat <&3); exec 3<&-
  printf '%s\n%s\n' "${answer%%$'\r'*}" "${answer##*$'\r\n\r\n'}"
}
listening() {
  for _ in $(seq 300); do http "$1" GET /health >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "nothing listens on $1"
}
# The agents' programs: PID and the file each runs. The paragond user's processes are the agents
# (in a chroot the host's show too; the agent starts itself again as /proc/self/exe, so its
# name is no help).
programs() {
  for pid in $(pgrep -u paragond); do echo "$pid $(readlink /proc/$pid/exe)"; done | sort
}
stop_by_hand() {
  local pids; pids=$(programs | cut -d' ' -f1)
  [ -z "$pids" ] || kill $pids
  while [ -n "$(programs)" ]; do sleep 0.1; done
}
start_by_hand() {
  (. /etc/paragond/paragond.conf
   runuser -u paragond -- paragond --state-dir /var/lib/paragond $PARAGOND_OPTIONS \
     >>/tmp/agents.log 2>&1 &
   . /etc/paragond/till2.conf
   runuser -u paragond -- paragond --state-dir /var/lib/paragond --name till2 $PARAGOND_OPTIONS \
     >>/tmp/agents.log 2>&1 &)
  listening $HTTP_A; listening $HTTP_B
}
# Both agents' links to the broker made, over TLS and over TCP: where the units run them, under
# their sandbox.
linked() {
  local log
  for _ in $(seq 300); do
    if [ $systemd = yes ]; then
      log=$(journalctl --no-pager -q -u paragond -u paragond@till2 --since "$1")
    else
      log=$(cat /tmp/agents.log)
    fi
    [ "$(grep -c 'connected to the broker' <<<"$log")" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(grep -c 'connected to the broker' <<<"$log")" -ge 2 ] || { echo "$log"; fail "no broker link"; }
  echo "both agents are linked to the broker, over TLS and over TCP"
}

# A broker for the agents' link, over TCP and over TLS (its certificate, made on the host, its
# own CA), on loopback ports of its own; its package's service is not started.
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d; chmod +x /usr/sbin/policy-rc.d
install mosquitto
rm /usr/sbin/policy-rc.d
cp /broker/server.crt /etc/paragond/broker-ca.pem
printf 'pid_file /broker/pid\nlistener %s 127.0.0.1\nallow_anonymous true\nlistener %s 127.0.0.1\ncertfile %s\nkeyfile %s\n' \
  "$BROKER_TCP" "$BROKER_TLS" /broker/server.crt /broker/server.key >/broker/mosquitto.conf
chown -R mosquitto /broker
mosquitto -c /broker/mosquitto.conf -d
broker="--mqtt-host 127.0.0.1 --mqtt-site check"

# Two agents, paragond.service and paragond@till2, on ports no printer is at (a job waits), the
# first linked to the broker over TLS, the second over TCP.
sed -i "s|^PARAGOND_OPTIONS=.*|PARAGOND_OPTIONS=\"--port /dev/ttyS0 --http-port $HTTP_A $broker \
--mqtt-port $BROKER_TLS --mqtt-cafile /etc/paragond/broker-ca.pem\"|" /etc/paragond/paragond.conf
sed "s|^PARAGOND_OPTIONS=.*|PARAGOND_OPTIONS=\"--port /dev/ttyS7 --http-port $HTTP_B $broker \
--mqtt-port $BROKER_TCP\"|" /etc/paragond/paragond.conf >/etc/paragond/till2.conf
systemctl enable paragond.service paragond@till2.service 2>&1
since=$(date '+%Y-%m-%d %H:%M:%S')
if [ $systemd = yes ]; then
  systemctl start paragond.target
  listening $HTTP_A; listening $HTTP_B
else
  start_by_hand
fi
linked "$since"
receipt=$(cat /src/examples/receipt.json)
posted=$(http $HTTP_A POST /receipts "{\"client_id\": \"check-1\", \"receipt\": $receipt}")
echo "${posted%%$'\n'*}"
job=$(http $HTTP_A GET /jobs/1)
grep -q '"client_id":"check-1"' <<<"$job" || { echo "$job"; fail "job 1 is not the receipt"; }
before=$(programs)
echo "running:"; echo "$before"
[ "$(echo "$before" | wc -l)" = 2 ] || fail "two agents should run"
! echo "$before" | grep -q deleted || fail "not the installed program"

step "an upgrade in place to $(dpkg-deb -f newer/paragond_*.deb Version)"
sleep 1; since=$(date '+%Y-%m-%d %H:%M:%S'); : >/tmp/agents.log
install ./newer/*.deb
grep -q broker-ca.pem /etc/paragond/paragond.conf || fail "the upgrade took the configuration"
[ "$(paragond --state-dir /var/lib/paragond --token)" = "$token" ] || fail "the token changed"
after=$(programs)
echo "running:"; echo "$after"
if [ $systemd = yes ]; then
  listening $HTTP_A; listening $HTTP_B
  [ "$(echo "$after" | wc -l)" = 2 ] || fail "two agents should run"
  ! echo "$after" | grep -q deleted || fail "an agent runs the old program"
  [ -z "$(comm -12 <(echo "$before" | cut -d' ' -f1) <(echo "$after" | cut -d' ' -f1))" ] ||
    fail "an agent was not restarted"
  echo "both agents were restarted and run the new program"
  linked "$since"
else
  [ "$after" = "$(echo "$before" | sed 's/$/ (deleted)/')" ] ||
    fail "without systemd the agents should have been left as they were"
  echo "no systemd here: the agents were left running their old program (deleted). The"
  echo "postinst's decision (dh_installsystemd, for paragond.target):"
  grep -E 'run/systemd/system|_dh_action=|deb-systemd-invoke' /var/lib/dpkg/info/paragond.postinst
  echo "/run/systemd/system is absent: nothing was restarted. The agents, started again:"
  stop_by_hand
  start_by_hand
  programs
  linked "$since"
fi
job=$(http $HTTP_A GET /jobs/1)
grep -q '"client_id":"check-1"' <<<"$job" || { echo "$job"; fail "the queued job was lost"; }
echo "the token and the queued job are kept"

step "removal"
prerm=$(grep -E 'run/systemd/system|deb-systemd-invoke' /var/lib/dpkg/info/paragond.prerm)
apt-get remove -y -qq paragond >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
if [ $systemd = yes ]; then
  for unit in paragond paragond@till2; do
    ! systemctl is-active --quiet $unit || fail "$unit still runs"
  done
  echo "the agents were stopped"
else
  echo "no systemd here: the prerm stops paragond.target only where it runs:"
  echo "$prerm"
  stop_by_hand
fi
[ -z "$(programs)" ] || fail "an agent still runs"
[ -f /var/lib/paragond/token ] && [ -f /etc/paragond/paragond.conf ] ||
  fail "removal took the state or the configuration"
echo "the state and the configuration stay"

step "purge"
apt-get purge -y -qq paragond >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
[ ! -e /var/lib/paragond ] || fail "/var/lib/paragond is left"
[ ! -e /etc/paragond/paragond.conf ] || fail "the conffile is left"
ls /etc/paragond/ 2>/dev/null | sed "s/^/the administrator's own, kept: /"
left=$(find /etc/systemd -name 'paragond*' 2>/dev/null)
[ -z "$left" ] || fail "left: $left"
echo "the state, the conffile and every link to the units are gone"

step "every package of ours purged"
apt-get purge -y -qq libparagon0 libparagon-dev libparagon-pos0 libparagon-pos-dev \
  paragon-tools paragon-vprinter python3-paragon >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
! dpkg -l | grep -E '^[a-z]{2} +(libparagon|paragon|python3-paragon)' || fail "packages are left"
dangling=$(find / -xdev -xtype l 2>/dev/null | sort | comm -13 /tmp/dangling.before - |
           xargs -r ls -l | grep -i paragon || true)
[ -z "$dangling" ] || fail "dangling links: $dangling"
left=$(find / -xdev \( -path /src -o -path /debs -o -path /tmp -o -path /etc/paragond \) -prune \
         -o -iname '*paragon*' -print)
[ -z "$left" ] || fail "left behind: $left"
echo "nothing of ours is left but the administrator's files, and no link dangles"
kill "$(cat /broker/pid)"
EOF
)"
echo
echo "package check passed in $((SECONDS - started)) s"

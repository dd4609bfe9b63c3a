#!/bin/sh
# The web client (clients/js): its development dependencies from the lockfile (npm's cache,
# outside the tree, filled by scripts/install-deps.sh: nothing is fetched here), its build with
# the types checked in strict mode, its tests against the agent and the virtual printer (PARAGOND,
# PARAGON_VPRINTER), and its tarball, made into the build directory given as $1 and installed.
set -eu
out=$1
cd "$(dirname "$0")/../../clients/js"
skip() { echo "skipped: $*"; exit 0; }
command -v node >/dev/null && command -v npm >/dev/null ||
  skip "no Node.js and npm (scripts/install-deps.sh --linux installs them)"
[ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ] ||
  skip "Node.js $(node --version) is older than the client's 20 (Debian 12's own is 18)"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  # Only a package missing from the cache is a skip; any other failure of npm is the test's.
  log=$(npm ci --offline --no-audit --no-fund 2>&1) || {
    echo "$log" | grep -q ENOTCACHED ||
      { echo "$log" >&2; echo "npm ci --offline failed" >&2; exit 1; }
    skip "the client's development dependencies are not in npm's cache (scripts/install-deps.sh" \
         "fills it from the npm registry, which this machine did not reach)"
  }
fi
npm run --silent build
npm test
mkdir -p "$out"
npm pack --silent --pack-destination "$out" >/dev/null
tarball="$out/paragon-agent-$(node -p 'require("./package.json").version').tgz"
tar -tzf "$tarball" | grep -c -x -e package/dist/index.d.ts -e package/LICENSE | grep -qx 2
# The tarball installed as a program would take it, both of its entry points imported.
consumer=$(mktemp -d)
trap 'rm -rf "$consumer"' EXIT
cd "$consumer"
npm init -y >/dev/null
npm install --offline --no-audit --no-fund "$tarball" >/dev/null
node --input-type=module -e '
  import { Agent, MemoryStore } from "paragon-agent";
  import { FileStore } from "paragon-agent/node";
  new Agent({ url: "http://127.0.0.1:1", token: "t", store: new MemoryStore() });
  if (typeof FileStore !== "function") process.exit(1);'

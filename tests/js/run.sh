#!/bin/sh
# The web client (clients/js): its development dependencies from the lockfile (npm's cache,
# outside the tree, filled by scripts/install-deps.sh: nothing is fetched here), its build with
# the types checked in strict mode, its tests against the agent and the virtual printer (PARAGOND,
# PARAGON_VPRINTER), and its tarball, made into the build directory given as $1.
set -eu
out=$1
cd "$(dirname "$0")/../../clients/js"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --offline --no-audit --no-fund || {
    echo "npm ci --offline failed: scripts/install-deps.sh fills npm's cache from the lockfile" >&2
    exit 1
  }
fi
npm run --silent build
npm test
mkdir -p "$out"
npm pack --silent --pack-destination "$out" >/dev/null
tar -tzf "$out/paragon-agent-$(node -p 'require("./package.json").version').tgz" |
  grep -qx package/dist/index.d.ts

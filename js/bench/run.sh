#!/usr/bin/env bash
# The package against the npm peers, in one node run (not part of CI): builds
# what is stale, installs the peers (devDependencies of this folder only,
# from the npm registry), then runs both benchmarks.
# Usage: js/bench/run.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/build.sh" "$root/out/gcc" -DCMAKE_BUILD_TYPE=Release >/dev/null
"$root/scripts/wasm.sh"
cmake --build "$root/out/wasm/build" --target zolrc_wasm_json >/dev/null
(cd "$root/js/bench" && npm install --no-audit --no-fund --no-package-lock --silent)
node "$root/js/bench/crossing.mjs" "$root/out/gcc/zolrc_lrcgen" "$root/out/wasm/build/js/zolrc-json.wasm" "${1:-3}"
echo
node "$root/js/bench/bench.mjs" "$root/out/gcc/zolrc_lrcgen" "${1:-3}"

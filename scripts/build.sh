#!/usr/bin/env bash
# Configures and builds one build tree; only what is stale is rebuilt. The
# options are given every time, so a changed option takes effect.
# Usage: scripts/build.sh DIR [CMAKE_ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel

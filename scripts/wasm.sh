#!/usr/bin/env bash
# Builds the npm package's WebAssembly module with Debian's emscripten:
# expat and yyjson from Debian's sources of the versions the native build
# uses (scripts/deps.sh --wasm fetches them), then the engine and its glue,
# warnings as errors. The module goes to js/zolrc.wasm, beside the glue, and
# `npm pack` in js/ makes the package; only what is stale is rebuilt.
# Usage: scripts/wasm.sh [--pack]   (--pack: also the tarball, in out/wasm/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/wasm
src=$out/src
prefix=$out/prefix
"$root/scripts/deps.sh" --wasm

# Quiet while it works; all of its output when it fails.
quiet() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# emcmake points CMake at emscripten's toolchain file; both libraries are
# static, without their tools, tests and documentation. expat's hash salt
# comes from getrandom, which the glue gives (crypto.getRandomValues): the
# libc of emscripten 3.1.6 has none, and expat refuses to build without a
# source of entropy.
deps=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)
stamp() { cat "$1.version"; }
if [ "$(cat "$prefix/expat.version" 2>/dev/null || true)" != "$(stamp "$src/expat")" ]; then
  quiet emcmake cmake -S "$src/expat/tree/expat" -B "$out/expat" "${deps[@]}" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DEV_URANDOM=OFF -DEXPAT_WITH_GETRANDOM=OFF -DCMAKE_C_FLAGS=-DHAVE_GETRANDOM
  # Debian builds expat with autotools, which defines XML_DTD and XML_NS as 1;
  # its security fixes test "#if XML_DTD == 1", which CMake's empty defines fail.
  sed -i 's/^#define \(XML_DTD\|XML_NS\)$/#define \1 1/' "$out/expat/expat_config.h"
  quiet cmake --build "$out/expat"
  quiet cmake --install "$out/expat"
  stamp "$src/expat" >"$prefix/expat.version"
fi
if [ "$(cat "$prefix/yyjson.version" 2>/dev/null || true)" != "$(stamp "$src/yyjson")" ]; then
  quiet emcmake cmake -S "$src/yyjson/tree" -B "$out/yyjson" "${deps[@]}"
  quiet cmake --build "$out/yyjson"
  quiet cmake --install "$out/yyjson"
  stamp "$src/yyjson" >"$prefix/yyjson.version"
fi

quiet emcmake cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLRC_WERROR=ON \
  -DBUILD_SHARED_LIBS=OFF -DZOLRC_BUILD_TESTS=OFF -DZOLRC_BUILD_BENCH=OFF -DCMAKE_FIND_ROOT_PATH="$prefix"
cmake --build "$out/build" --target zolrc_wasm
cp "$out/build/js/zolrc.wasm" "$root/js/zolrc.wasm"

if [ "${1:-}" = "--pack" ]; then
  (cd "$root/js" && npm pack --silent --pack-destination "$out" >/dev/null)
  ls "$out"/zolrc-*.tgz
fi

#!/usr/bin/env bash
# The whole test suite. Installs what is missing, builds what is stale, then:
#   1. g++ release build: every unit test, the allocation-failure sweep, the
#      exported-symbol check, the replay of the fuzz corpus and regressions,
#      the command-line program, the installed package and the Java binding;
#      then a static build, installed and consumed; then the WebAssembly
#      package: built, packed, installed from its tarball without network,
#      its tests under node (against the g++ build's program), and its page
#      in headless Chromium;
#   2. clang build under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. clang Debug build, no sanitizer: the whole suite on the other compiler's
#      unoptimised code (what each library exports and needs, installed);
#   4. clang build under ThreadSanitizer: detection racing a parse;
#   5. each libFuzzer target for FUZZ_SECONDS (default 60) under ASan + UBSan;
#   6. the whole suite cross-built for aarch64 and armhf, run under qemu.
# Warnings are errors in every build. Set ZOLRC_QUICK=1 to run steps 1-2 only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Not build/: that is the README's tree, and trees inside it would share its
# subdirectories (cli, tests, java) and their install scripts.
build=$root/out
fuzz_seconds=${FUZZ_SECONDS:-60}
quick=${ZOLRC_QUICK:-0}

if [ "$quick" = 1 ]; then "$root/scripts/deps.sh" --test; else "$root/scripts/deps.sh" --test arm64 armhf; fi

step() { printf '\n== %s\n' "$*"; }
common=(-DZOLRC_WERROR=ON)
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOLRC_BUILD_BENCH=OFF)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1

step "g++, release build"
"$root/scripts/build.sh" "$build/gcc" "${common[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
ctest --test-dir "$build/gcc" --output-on-failure -j "$jobs"

step "static engine: installed, then built against through find_package and pkg-config"
"$root/scripts/build.sh" "$build/static" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DZOLRC_BUILD_TESTS=OFF -DZOLRC_BUILD_BENCH=OFF
bash "$root/tests/consumer/run.sh" "$build/static"

step "WebAssembly package: built, packed, installed offline, tested in node and in Chromium"
"$root/scripts/wasm.sh" --pack
tarball=$(ls "$build"/wasm/zolrc-*.tgz)
consumer=$(mktemp -d)
(cd "$consumer" && npm install --offline --no-audit --no-fund --no-package-lock --silent "$tarball" &&
  node --input-type=module -e "
    import zolrc from 'zolrc';
    await zolrc.load();
    const r = zolrc.parse(new TextEncoder().encode('[00:01.00]installed'));
    if (r.lines[0]?.text !== 'installed') throw new Error('the installed package read ' + JSON.stringify(r));")
rm -rf "$consumer"
ZOLRC_PROGRAM="$build/gcc/zolrc" node --test "$root"/js/test/*.test.js
# The browser's driver, from the npm registry, kept under out/ (its own
# browser download is never used: the page runs in Debian's Chromium).
driver=$build/wasm/driver
if [ ! -f "$driver/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$driver"
  (cd "$driver" && npm install --no-audit --no-fund --no-package-lock --silent playwright-core@1.66.1)
fi
ZOLRC_PLAYWRIGHT="$driver" node --test "$root/js/browser/page.test.js"
echo "screenshot: $build/wasm/browser/karaoke.png"

step "clang++, AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$build/asan" "${common[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DZOLRC_SANITIZE=address,undefined
ctest --test-dir "$build/asan" --output-on-failure -j "$jobs"

[ "$quick" = 1 ] && exit 0

step "clang, Debug build"
"$root/scripts/build.sh" "$build/clang-debug" "${common[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir "$build/clang-debug" --output-on-failure -j "$jobs"

step "clang++, ThreadSanitizer"
"$root/scripts/build.sh" "$build/tsan" "${common[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLRC_SANITIZE=thread
ctest --test-dir "$build/tsan" --output-on-failure -R '^Threads\.'

step "libFuzzer, ${fuzz_seconds}s per target"
"$root/scripts/build.sh" "$build/fuzz" "${common[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLRC_FUZZ=ON -DZOLRC_SANITIZE=address,undefined
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# lrc (the writer's round trip), lenient and roles read LRC as parse does, from its corpus.
# audio and embed (the tag reader and writer, TagLib underneath) start from the fixtures of their tests.
for target in parse lrc lenient roles parse_file detect title encoding sylt srt ttml dialects rank audio embed wasm_glue; do
  mkdir -p "$work/$target" "$work/crash-$target"
  case $target in lrc | lenient | roles) seeds=parse ;; *) seeds=$target ;; esac
  case $target in
    audio | embed) cp "$root/tests/audio/"* "$work/$target/" ;;
    *) cp "$root/fuzz/corpus/$seeds/"* "$work/$target/" ;;
  esac
  dict=lrc
  case $target in ttml | dialects | rank) dict=$target ;; esac
  if ! "$build/fuzz/fuzz_$target" -dict="$root/fuzz/$dict.dict" -max_total_time="$fuzz_seconds" -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$work/crash-$target/" "$work/$target" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    echo "fuzz_$target failed; keep the input as a regression: cp $work/crash-$target/* fuzz/regressions/$seeds/"
    trap - EXIT
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$work/$target.log" | sed "s/^/fuzz_$target: /"
done

for arch in aarch64-linux-gnu arm-linux-gnueabihf; do
  step "cross build for $arch, tests under qemu"
  "$root/scripts/build.sh" "$build/$arch" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DZOLRC_BUILD_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch.cmake"
  ctest --test-dir "$build/$arch" --output-on-failure -j "$jobs"
done

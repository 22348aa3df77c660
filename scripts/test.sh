#!/usr/bin/env bash
# The whole test suite. Installs what is missing, builds what is stale, then:
#   1. g++ release build: every unit test, the allocation-failure sweep, the
#      exported-symbol check, the replay of the fuzz corpus and regressions,
#      the command-line program, the installed package and the Java binding;
#      then a static build, installed and consumed;
#   2. clang build under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. clang build under ThreadSanitizer: detection racing a parse;
#   4. each libFuzzer target for FUZZ_SECONDS (default 60) under ASan + UBSan;
#   5. the whole suite cross-built for aarch64 and armhf, run under qemu.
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

step "clang++, AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$build/asan" "${common[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DZOLRC_SANITIZE=address,undefined
ctest --test-dir "$build/asan" --output-on-failure -j "$jobs"

[ "$quick" = 1 ] && exit 0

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
# audio (the tag reader, TagLib underneath) starts from the fixtures of its tests.
for target in parse lrc lenient roles parse_file detect title encoding sylt srt ttml dialects audio; do
  mkdir -p "$work/$target" "$work/crash-$target"
  case $target in lrc | lenient | roles) seeds=parse ;; *) seeds=$target ;; esac
  if [ "$target" = audio ]; then cp "$root/tests/audio/"* "$work/$target/"; else cp "$root/fuzz/corpus/$seeds/"* "$work/$target/"; fi
  dict=lrc
  if [ "$target" = ttml ] || [ "$target" = dialects ]; then dict=$target; fi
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

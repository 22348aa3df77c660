#!/usr/bin/env bash
# Source-based coverage of the JNI glue (java/jni/*.c) by the whole test suite:
# a clang build with -fprofile-instr-generate -fcoverage-mapping, every test
# run (the unit tests, the corpus replays, the Java binding on a real JVM, the
# glue's own fault tests), each module's profile merged, and llvm-cov's report
# of the glue's files, branches included.
# Usage: java/coverage.sh [BUILD_DIR]   (default: out/coverage)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/out/coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZOLRC_BUILD_BENCH=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate -DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
rm -rf "$build/profiles"
mkdir -p "$build/profiles"
# %m: one file per instrumented module, so that the JVM's two JNI libraries
# and the programs that load the engine do not overwrite each other's counts.
# A failing test still leaves its counts: the report comes, then the failure.
failed=0
LLVM_PROFILE_FILE="$build/profiles/%p-%m.profraw" ctest --test-dir "$build" -j "$(nproc)" >"$build/profiles/ctest.log" ||
  failed=1
llvm-profdata-14 merge -sparse --failure-mode=all -o "$build/profiles/all.profdata" "$build/profiles/"*.profraw
objects=()
for f in "$build/libzolrc_jni.so" "$build/libzolrc_audio_jni.so" "$build/tests/test_jni"; do
  if [ -e "$f" ]; then objects+=(-object "$f"); fi
done
# The first object is given bare, as llvm-cov wants it.
llvm-cov-14 report "${objects[@]:1}" -instr-profile "$build/profiles/all.profdata" -show-branch-summary \
  "$root/java/jni/zolrc_jni.c" "$root/java/jni/zolrc_audio_jni.c"
if [ "$failed" = 1 ]; then
  grep -A20 'tests failed' "$build/profiles/ctest.log"
  exit 1
fi

#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs every
# test twice: with g++ (warnings are errors), and with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors too).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh"

echo "== g++, release build"
"$root/scripts/build.sh" "$root/build/gcc" -DCMAKE_BUILD_TYPE=Release -DZOLRC_WERROR=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
ctest --test-dir "$root/build/gcc" --output-on-failure -j "$jobs"

echo "== clang++, AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZOLRC_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOLRC_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

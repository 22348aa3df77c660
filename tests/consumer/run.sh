#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and builds the consumer
# against it twice, through find_package and through pkg-config, and runs both.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$here" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake/consumer" >/dev/null
echo "find_package consumer: ok"

pcdir=$(dirname "$(find "$work/prefix" -name zolrc.pc)")
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags zolrc)
if grep -q '^Requires.private' "$pcdir/zolrc.pc"; then
  libs=$(PKG_CONFIG_PATH="$pcdir" pkg-config --static --libs zolrc)
else
  libs=$(PKG_CONFIG_PATH="$pcdir" pkg-config --libs zolrc)
fi
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Wpedantic -Werror $flags "$here/consumer.c" -o "$work/pc-consumer" $libs
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc-consumer" >/dev/null
echo "pkg-config consumer: ok"

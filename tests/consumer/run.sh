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
# The prefix installed to, as it is: no path relative to the file.
grep -qx "prefix=$work/prefix" "$pcdir/zolrc.pc" || { echo "zolrc.pc: $(head -1 "$pcdir/zolrc.pc")"; exit 1; }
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

# The tag reader, where it was built: through pkg-config (zolrc-audio, which
# requires zolrc) and find_package(zolrc COMPONENTS audio).
if [ -f "$pcdir/zolrc-audio.pc" ]; then
  static=()
  if grep -q '^Requires.private' "$pcdir/zolrc.pc"; then static=(--static); fi
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags zolrc-audio) \
    "$here/audio_consumer.c" -o "$work/audio-consumer" $(PKG_CONFIG_PATH="$pcdir" pkg-config "${static[@]}" --libs zolrc-audio)
  LD_LIBRARY_PATH="$work/prefix/lib" "$work/audio-consumer" "$here/../audio/sylt-uslt.mp3" >/dev/null
  [ -f "$work/cmake/audio-consumer" ] || { echo "find_package(zolrc COMPONENTS audio) built no consumer"; exit 1; }
  LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake/audio-consumer" "$here/../audio/lyrics.flac" >/dev/null
  echo "audio consumer: ok"
fi

# The Java binding, where it was installed: a program built against the jar
# and run with the JNI library's folder alone, which holds what it needs
# beyond the C library (yyjson; no uchardet, no C++ runtime).
jar=$(find "$work/prefix" -name zolrc.jar)
jni=$(find "$work/prefix" -name libzolrc_jni.so)
if [ -n "$jar" ] && [ -n "$jni" ] && command -v javac >/dev/null; then
  # The C library (with libm where an unoptimised build calls floor) and yyjson.
  needed=$(readelf -d "$jni" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -vx libm.so.6 | sort | tr '\n' ' ')
  [ "$needed" = "libc.so.6 libyyjson.so.0 " ] || { echo "libzolrc_jni.so needs: $needed"; exit 1; }
  # yyjson resolves to the copy beside it, not to the system's.
  env -u LD_LIBRARY_PATH ldd "$jni" | grep -q "libyyjson.so.0 => $(dirname "$jni")/libyyjson.so.0" ||
    { env -u LD_LIBRARY_PATH ldd "$jni"; exit 1; }
  mkdir -p "$work/java"
  javac -d "$work/java" -cp "$jar" "$here/JavaConsumer.java"
  [ "$(env -u LD_LIBRARY_PATH java -Djava.library.path="$(dirname "$jni")" -cp "$jar:$work/java" JavaConsumer)" = World ]
  echo "java consumer: ok"
fi

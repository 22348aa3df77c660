#!/usr/bin/env bash
# Installs a build tree into a temporary prefix, builds the consumers against
# it (C through find_package and through pkg-config, Java against the jar),
# and runs them, the installed program and the Java example with no
# environment at all (env -i): every installed binary finds its libraries by
# itself, the program and the JNI libraries even once the prefix is moved.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
song=$root/tests/audio/sylt-uslt.mp3

# Every RUNPATH of an installed binary is relative to the binary itself: a
# path into the build tree would make the runs below pass here and fail on
# any other machine.
while IFS= read -r f; do
  readelf -h "$f" >/dev/null 2>&1 || continue
  runpath=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -r -a dirs <<<"$runpath"
  for d in "${dirs[@]}"; do
    case $d in '$ORIGIN' | '$ORIGIN/'*) ;; *) echo "${f#"$prefix"/}: RUNPATH $runpath"; exit 1 ;; esac
  done
done < <(find "$prefix" -type f \( -path '*/bin/*' -o -name '*.so*' \))

cmake -S "$here" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
env -i "$work/cmake/consumer" >/dev/null
echo "find_package consumer: ok"

pcdir=$(dirname "$(find "$prefix" -name zolrc.pc)")
# The prefix installed to, as it is: no path relative to the file.
grep -qx "prefix=$prefix" "$pcdir/zolrc.pc" || { echo "zolrc.pc: $(head -1 "$pcdir/zolrc.pc")"; exit 1; }
pc() { PKG_CONFIG_PATH="$pcdir" pkg-config "$@"; }
static=()
if grep -q '^Requires.private' "$pcdir/zolrc.pc"; then static=(--static); fi
# A prefix outside the loader's path is found through the program's own
# RUNPATH, as docs/building.md says to link.
rpath=-Wl,-rpath,$(pc --variable=libdir zolrc)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pc --cflags zolrc) "$here/consumer.c" -o "$work/pc-consumer" \
  $(pc "${static[@]}" --libs zolrc) "$rpath"
env -i "$work/pc-consumer" >/dev/null
echo "pkg-config consumer: ok"

# The tag reader, where it was built: through pkg-config (zolrc-audio, which
# requires zolrc) and find_package(zolrc COMPONENTS audio).
if [ -f "$pcdir/zolrc-audio.pc" ]; then
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pc --cflags zolrc-audio) "$here/audio_consumer.c" \
    -o "$work/audio-consumer" $(pc "${static[@]}" --libs zolrc-audio) "$rpath"
  env -i "$work/audio-consumer" "$song" >/dev/null
  [ -f "$work/cmake/audio-consumer" ] || { echo "find_package(zolrc COMPONENTS audio) built no consumer"; exit 1; }
  env -i "$work/cmake/audio-consumer" "$root/tests/audio/lyrics.flac" >/dev/null
  echo "audio consumer: ok"
fi

# Moved elsewhere, the prefix still works: the program finds the engine and
# the tag reader, and the tag reader the engine, through $ORIGIN.
mv "$prefix" "$work/moved"
prefix=$work/moved
[ "$(env -i "$prefix/bin/zolrc" --version)" = "zolrc $(sed -n 's/^project(zolrc VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")" ]
if [ -f "$prefix/include/zolrc_audio.h" ]; then
  # Read whole, then matched: grep -q would end the pipe early, and the
  # program's next line would meet a closed pipe.
  extracted=$(env -i "$prefix/bin/zolrc" extract "$song")
  grep -qx '\[00:10.00\]Paper <00:10.50>moons' <<<"$extracted"
fi
echo "installed program: ok"

# The Java binding, where it was installed: a program built against the jar
# and run with the JNI library's folder alone, which holds what it needs
# beyond the system's libraries (yyjson; no uchardet, no C++ runtime); then
# the example program, on a song, a TTML file and an LRC file with roles.
jar=$(find "$prefix" -name zolrc.jar)
jni=$(find "$prefix" -name libzolrc_jni.so)
if [ -n "$jar" ] && [ -n "$jni" ] && command -v javac >/dev/null; then
  # The C library (with libm where an unoptimised build calls floor) and yyjson.
  needed=$(readelf -d "$jni" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -vx libm.so.6 | sort | tr '\n' ' ')
  [ "$needed" = "libc.so.6 libyyjson.so.0 " ] || { echo "libzolrc_jni.so needs: $needed"; exit 1; }
  # yyjson resolves to the copy beside it, not to the system's.
  linked=$(env -i ldd "$jni")
  grep -q "libyyjson.so.0 => $(dirname "$jni")/libyyjson.so.0" <<<"$linked" || { echo "$linked"; exit 1; }
  java=$(readlink -f "$(command -v java)")
  run_java() { env -i "$java" -Djava.library.path="$(dirname "$jni")" -cp "$jar:$work/java" "$@"; }
  mkdir -p "$work/java"
  javac -Xlint:all -Werror -d "$work/java" -cp "$jar" "$here/JavaConsumer.java" "$root/examples/java/ShowLyrics.java"
  audio=()
  if [ -e "$(dirname "$jni")/libzolrc_audio_jni.so" ]; then audio=("$song"); fi
  got=$(run_java JavaConsumer "${audio[@]}")
  expected="World"
  if [ ${#audio[@]} -gt 0 ]; then expected=$(printf 'World\nPaper moons\n2 payloads'); fi
  [ "$got" = "$expected" ] || { printf 'JavaConsumer printed:\n%s\n' "$got"; exit 1; }
  echo "java consumer: ok"
  files=("$root/examples/paper-moons.ttml" "$root/examples/java/duet.lrc" "${audio[@]}")
  shown=$(run_java ShowLyrics "${files[@]}")
  rows=('   [00:01.00] Ada: Pa|per |moons |o|ver |the |harbour' '             translation es: Estrellas de cristal'
    '   Paper Moons by Ada & Ben' '   [00:05.00] v2: Glass |stars' '             background: (so |far)')
  if [ ${#audio[@]} -gt 0 ]; then rows+=('   [00:10.00] Paper |moons'); fi
  for row in "${rows[@]}"; do
    grep -qxF -- "$row" <<<"$shown" || { printf 'ShowLyrics printed no "%s":\n%s\n' "$row" "$shown"; exit 1; }
  done
  echo "java example: ok"
fi

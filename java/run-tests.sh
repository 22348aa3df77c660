#!/usr/bin/env bash
# Builds the Java binding with javac and runs its JUnit tests on a real JVM
# against the JNI library built in LIBRARY_DIR (libzolrc_jni.so).
# Usage: run-tests.sh LIBRARY_DIR [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
libdir=$(cd "$1" && pwd)
out=${2:-$(mktemp -d)}
cp=/usr/share/java/junit4.jar:/usr/share/java/hamcrest-core.jar
mkdir -p "$out/classes" "$out/test-classes"
javac -Xlint:all -Werror -d "$out/classes" $(find "$here/src" -name '*.java')
jar --create --file "$out/zolrc.jar" -C "$out/classes" .
javac -Xlint:all -Werror -d "$out/test-classes" -cp "$cp:$out/classes" $(find "$here/test" -name '*.java')
# -Xcheck:jni reports any JNI misuse (a call with an exception pending, a
# reference used after release) as the tests run.
# The tag reader's tests run where its library was built, on the fixtures of its own tests.
fixtures=()
if [ -e "$libdir/libzolrc_audio_jni.so" ]; then fixtures=(-Dzolrc.fixtures="$here/../tests/audio"); fi
java -Xcheck:jni -Djava.library.path="$libdir" "${fixtures[@]}" -cp "$cp:$out/zolrc.jar:$out/test-classes" \
  org.junit.runner.JUnitCore org.zolrc.ZolrcTest
# Again where the tag reader's library is missing: the binding's library alone in its folder.
mkdir -p "$out/no-audio"
cp "$libdir/libzolrc_jni.so" "$out/no-audio/"
java -Xcheck:jni -Djava.library.path="$out/no-audio" -Dzolrc.noaudio=1 -Dzolrc.fixtures="$here/../tests/audio" \
  -cp "$cp:$out/zolrc.jar:$out/test-classes" org.junit.runner.JUnitCore org.zolrc.NoAudioTest

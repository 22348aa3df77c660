#!/usr/bin/env bash
# Times the JVM binding against the C parse of the same generated songs, in
# one JVM. Usage: java/bench.sh BUILD_DIR [SONGS] [SECONDS]
#   BUILD_DIR holds libzolrc_jni.so and zolrc_lrcgen (a release build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
songs=${2:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/zolrc_lrcgen" "$work/songs" "$songs" >/dev/null
mkdir -p "$work/classes"
javac -d "$work/classes" $(find "$here/src" "$here/bench" -name '*.java')
java -Djava.library.path="$build" -cp "$work/classes" org.zolrc.ZolrcBench "$work/songs" "${3:-3}"

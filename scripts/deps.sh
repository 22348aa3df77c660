#!/usr/bin/env bash
# Installs what building and testing zolrc needs on Debian 12, and only what is
# missing, so it is cheap to run before every build.
#
# yyjson is not packaged for Debian 12. Debian 13 ships it with no runtime need
# beyond a libc that Debian 12 has, so the Debian 13 suite of the archive this
# machine already uses is added at a low pin priority: nothing is taken from it
# unless asked for by exact version, which keeps Debian 12's own libc in place.
#
# The WebAssembly build (scripts/wasm.sh) builds yyjson and expat from Debian's
# own source packages of the versions the native build links, fetched with
# apt-get source into out/wasm/src; the deb-src entries for that are added as
# the Debian 13 suite is, from the machine's own sources.
#
# Usage: scripts/deps.sh [--test | --fixtures | --wasm] [ARCH...]
#   --test      also what the test suite needs (clang and its sanitizer runtimes,
#               GoogleTest, Google Benchmark, a JDK with JNA and JUnit, groff to
#               render the manual page; ffmpeg and Debian's mutagen, which read
#               every audio file the tag writer's tests write and make the
#               fixtures again), and what --wasm brings
#   --wasm      what the WebAssembly build and its checks need: emscripten,
#               Node.js with npm, Chromium, and the sources of yyjson and expat
#   --fixtures  the same as --test
#   ARCH    extra Debian architectures to cross-build for, e.g. arm64 armhf
set -euo pipefail

YYJSON_VERSION=0.10.0+ds-1+b1
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

# With foreign architectures added, a bare name matches the package of every
# architecture, and dpkg-query prints a field once for each: a library is
# asked for by the native architecture, unless the name already gives one.
native=$(dpkg --print-architecture)
have() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q 'install ok installed'; }
have_version() {
  local name=$1
  case $name in *:*) ;; *) name=$name:$native ;; esac
  [ "$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)" = "$2" ]
}

# Another apt or dpkg (an unattended upgrade, a second build) may hold the
# lock: apt waits for it this long instead of failing at once.
apt_wait=(-o DPkg::Lock::Timeout=300)

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then $SUDO apt-get "${apt_wait[@]}" update -qq; updated=1; fi
}

# The archive address comes from the sources the machine already has, so the
# project never names a mirror of its own.
archive_uri() {
  local uri=
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '
      /^URIs:/ { u = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print u; exit } }
    ' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "deps.sh: no bookworm archive found in the apt sources" >&2; exit 1; }
  echo "$uri"
}

# Types is "deb", or "deb deb-src" once the sources are wanted; a list written
# before without them is written again with them.
add_trixie_suite() {
  local types=${1:-deb}
  local list=/etc/apt/sources.list.d/zolrc-trixie.sources
  local pin=/etc/apt/preferences.d/zolrc-trixie
  if [ -f "$list" ] && [ -f "$pin" ]; then
    [ "$types" = deb ] && return 0
    grep -q '^Types:.*deb-src' "$list" && return 0
  fi
  local uri
  uri=$(archive_uri)
  $SUDO tee "$list" >/dev/null <<SRC
Types: $types
URIs: $uri
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO tee "$pin" >/dev/null <<PIN
Package: *
Pin: release n=trixie
Pin-Priority: 50
PIN
  updated=0
}

# deb-src entries for the suites of the machine's own Debian 12 sources (the
# security suite among them: expat's fixes come from there), so that apt-get
# source finds the source of what is installed.
add_bookworm_sources() {
  local list=/etc/apt/sources.list.d/zolrc-src.sources
  [ -f "$list" ] && return 0
  local text=
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    text=$(awk '
      function flush() { if (deb && body != "") printf "Types: deb-src\n%s\n", body; body = ""; deb = 0 }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1; next }
      { body = body $0 "\n" }
      END { flush() }
    ' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$text" ] && [ -f /etc/apt/sources.list ]; then
    text=$(awk '$1 == "deb" && $3 ~ /^bookworm/ {
      sub(/^deb/, "deb-src"); print
    }' /etc/apt/sources.list)
    [ -n "$text" ] && list=/etc/apt/sources.list.d/zolrc-src.list
  fi
  [ -n "$text" ] || { echo "deps.sh: no bookworm archive found in the apt sources" >&2; exit 1; }
  printf '%s\n' "$text" | $SUDO tee "$list" >/dev/null
  updated=0
}

test_deps=0
wasm_deps=0
if [ "${1:-}" = "--test" ]; then
  test_deps=1
  wasm_deps=1
  shift
elif [ "${1:-}" = "--fixtures" ]; then
  test_deps=1
  wasm_deps=1
  shift
elif [ "${1:-}" = "--wasm" ]; then
  wasm_deps=1
  shift
fi
archs=("$@")
for a in "${archs[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
    $SUDO dpkg --add-architecture "$a"
    updated=0
  fi
done

# expat for the TTML reader; TagLib for the tag reader (libzolrc_audio),
# which native builds make.
pkgs=(cmake ninja-build g++ pkg-config libuchardet-dev libexpat1-dev libtag1-dev)
if [ "$test_deps" = 1 ]; then
  pkgs+=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev python3
    openjdk-17-jdk-headless junit4 tmux patch mpv groff-base ffmpeg python3-mutagen)
fi
if [ "$wasm_deps" = 1 ]; then
  # Debian 12's emscripten (3.1.6); dpkg-dev unpacks the source packages.
  pkgs+=(emscripten dpkg-dev chromium)
fi
missing=()
for p in "${pkgs[@]}"; do have "$p" || missing+=("$p"); done
# Node.js 18 or later with npm, for the package's tests: one already on the
# machine (from any source) serves; otherwise Debian's.
if [ "$wasm_deps" = 1 ]; then
  node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if [ "$node_major" -lt 18 ]; then missing+=(nodejs); fi
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi

# Cross builds for the phone architectures: compilers, the target's libraries,
# and qemu to run the target's test programs here.
for a in "${archs[@]}"; do
  for p in "crossbuild-essential-$a" qemu-user "libgtest-dev:$a" "libstdc++6:$a" "libuchardet-dev:$a" "libexpat1-dev:$a"; do
    have "$p" || missing+=("$p")
  done
done

yy=()
have_version libyyjson-dev "$YYJSON_VERSION" || yy+=("libyyjson-dev=$YYJSON_VERSION")
for a in "${archs[@]}"; do
  have_version "libyyjson-dev:$a" "$YYJSON_VERSION" || yy+=("libyyjson-dev:$a=$YYJSON_VERSION")
done

if [ ${#missing[@]} -gt 0 ] || [ ${#yy[@]} -gt 0 ]; then
  [ ${#yy[@]} -gt 0 ] && add_trixie_suite
  apt_update
  # Exact versions only: never "-t trixie", which could replace Debian 12's libc.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" "${yy[@]}"
fi

# The sources of yyjson and expat for the WebAssembly build, each the version
# the native build uses, unpacked with Debian's patches applied. Fetched once;
# a version changed here fetches again.
if [ "$wasm_deps" = 1 ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  src=$root/out/wasm/src
  mkdir -p "$src"
  expat_version=$(dpkg-query -W -f='${Version}' "libexpat1-dev:$native")
  fetch=()
  [ "$(cat "$src/yyjson.version" 2>/dev/null || true)" = "${YYJSON_VERSION%+b*}" ] || fetch+=("yyjson=${YYJSON_VERSION%+b*}")
  [ "$(cat "$src/expat.version" 2>/dev/null || true)" = "$expat_version" ] || fetch+=("expat=$expat_version")
  if [ ${#fetch[@]} -gt 0 ]; then
    add_trixie_suite "deb deb-src"
    add_bookworm_sources
    apt_update
    for f in "${fetch[@]}"; do
      name=${f%%=*}
      rm -rf "${src:?}/$name" "$src/$name.version"
      mkdir -p "$src/$name"
      # The archive keeps only the newest source of a suite: an older expat
      # installed here builds against the newest of its suite instead.
      if ! (cd "$src/$name" && apt-get "${apt_wait[@]}" source -qq "$f" >/dev/null 2>&1); then
        echo "deps.sh: no source of $f in the archive; taking the newest $name" >&2
        (cd "$src/$name" && apt-get "${apt_wait[@]}" source -qq "$name" >/dev/null)
        f=$name=$(cd "$src/$name" && ls ./*.dsc | sed -n 's/^.*_\(.*\)\.dsc$/\1/p')
      fi
      dir=$(find "$src/$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      [ -n "$dir" ] || { echo "deps.sh: apt-get source $f unpacked nothing" >&2; exit 1; }
      mv "$dir" "$src/$name/tree"
      echo "${f#*=}" >"$src/$name.version"
    done
  fi
fi

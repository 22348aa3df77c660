#!/usr/bin/env bash
# Installs what building and testing zolrc needs on Debian 12, and only what is
# missing, so it is cheap to run before every build.
#
# yyjson is not packaged for Debian 12. Debian 13 ships it with no runtime need
# beyond a libc that Debian 12 has, so the Debian 13 suite of the archive this
# machine already uses is added at a low pin priority: nothing is taken from it
# unless asked for by exact version, which keeps Debian 12's own libc in place.
#
# Usage: scripts/deps.sh [--test | --fixtures] [ARCH...]
#   --test      also what the test suite needs (clang and its sanitizer runtimes,
#               GoogleTest, Google Benchmark, a JDK with JNA and JUnit, groff to
#               render the manual page)
#   --fixtures  that, and what tests/audio/make_fixtures.py needs to make the
#               tagged audio fixtures again (ffmpeg, Debian's mutagen)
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

add_trixie_suite() {
  local list=/etc/apt/sources.list.d/zolrc-trixie.sources
  local pin=/etc/apt/preferences.d/zolrc-trixie
  [ -f "$list" ] && [ -f "$pin" ] && return 0
  local uri
  uri=$(archive_uri)
  $SUDO tee "$list" >/dev/null <<SRC
Types: deb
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

test_deps=0
fixture_deps=0
if [ "${1:-}" = "--test" ]; then
  test_deps=1
  shift
elif [ "${1:-}" = "--fixtures" ]; then
  test_deps=1
  fixture_deps=1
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
    openjdk-17-jdk-headless junit4 tmux patch mpv groff-base)
fi
if [ "$fixture_deps" = 1 ]; then
  pkgs+=(ffmpeg python3-mutagen)
fi
missing=()
for p in "${pkgs[@]}"; do have "$p" || missing+=("$p"); done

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

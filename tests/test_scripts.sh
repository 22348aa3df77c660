#!/usr/bin/env bash
# The project's own scripts as a developer runs them, with apt-get and dpkg's
# lock replaced by stand-ins that record what was asked of them.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

mkdir "$work/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
: >"$work/calls"

# Once everything is installed, for every architecture added, nothing is asked
# of apt: a check that matched the version once per architecture ran apt on
# every call.
mapfile -t archs < <(dpkg --print-foreign-architectures)
PATH=$work/bin:$PATH bash "$root/scripts/deps.sh" --test "${archs[@]}" >"$work/deps.out" 2>&1
check "deps.sh asks nothing of apt when all is there (architectures: ${archs[*]:-none})" [ ! -s "$work/calls" ]

# When something is missing, apt is asked to wait for a dpkg lock that another apt holds, instead
# of failing at once. A dpkg-query that finds nothing makes everything missing; the stand-in apt-get
# fails, so nothing is installed. (Only where the low-pinned suite is set up already, since deps.sh
# would otherwise write it.)
if [ -f /etc/apt/sources.list.d/zolrc-trixie.sources ] && [ -f /etc/apt/preferences.d/zolrc-trixie ]; then
  printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
  chmod +x "$work/bin/dpkg-query"
  : >"$work/calls"
  PATH=$work/bin:$PATH bash "$root/scripts/deps.sh" >/dev/null 2>&1
  check "deps.sh makes apt wait for the lock" grep -q "^apt-get -o DPkg::Lock::Timeout=[0-9]* " "$work/calls"
  rm "$work/bin/dpkg-query"
  : >"$work/calls"
fi

# scripts/zolrc builds its own tree outside build/, which is the README's: a
# tree inside it shares its subdirectories and install scripts.
touch "$work/marker"
sleep 1
PATH=$work/bin:$PATH bash "$root/scripts/zolrc" --version >"$work/version" 2>&1
check "scripts/zolrc runs" grep -q '^zolrc ' "$work/version"
check "scripts/zolrc leaves build/ alone" bash -c '[ ! -d "$0/build" ] || [ -z "$(find "$0/build" -newer "$1" -name CMakeCache.txt)" ]' \
  "$root" "$work/marker"
check "scripts/zolrc asks nothing of apt" [ ! -s "$work/calls" ]
[ -s "$work/calls" ] && cat "$work/calls"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# The zolrc program as a person uses it: outputs, exit codes, error messages.
# Usage: test_cli.sh [EMULATOR...] PATH_TO_ZOLRC   (an emulator such as qemu-aarch64 for cross builds)
set -u
prog=("$@")
zolrc=$(printf '%q ' "$@")  # the same, quoted for use inside bash -c
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# run NAME EXPECTED_EXIT CMD...: runs CMD, keeps stdout/stderr in $out/$err.
run() {
  local name=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  if [ "$got" -ne "$want" ]; then
    echo "FAIL $name: exit $got, expected $want"; echo "  stdout: $out"; echo "  stderr: $err"
    failed=$((failed + 1))
    return 1
  fi
  return 0
}
expect() {  # expect NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; echo "  stdout: $out"; echo "  stderr: $err"; failed=$((failed + 1)); fi
}
has() { grep -qF -- "$2" <<<"$1"; }

example=$root/examples/morning.lrc
run "parse json" 0 "${prog[@]}" parse "$example" && expect "parse json" has "$out" '{"status":0,"line_count":9,"offset_ms":120,"ti":"Morning Over the Harbour"'
run "parse text" 0 "${prog[@]}" parse --text "$example" &&
  expect "parse text" bash -c 'grep -q "^    2  00:08.63   00:12.78   Café doors" <<<"$0" && grep -q "^status   ZOLRC_OK$" <<<"$0" && grep -q "^offset   120 ms$" <<<"$0"' "$out"
printf '[offset:1000]\n[00:00.50]early\n' >"$work/neg.lrc"
run "negative times" 0 "${prog[@]}" parse --text "$work/neg.lrc" && expect "negative times" has "$out" "    0  -00:00.50  00:02.50   early"
run "parse stdin" 0 bash -c "printf '[00:01]x' | $zolrc parse -" && expect "parse stdin" has "$out" '"text":"x"'
run "parse missing" 4 "${prog[@]}" parse "$work/no such.lrc" &&
  expect "parse missing" bash -c '[ -z "$0" ] && grep -q "ZOLRC_ERR_IO: cannot open .*no such.lrc" <<<"$1"' "$out" "$err"
printf '[ti:x]\n' >"$work/meta.lrc"
run "parse metadata only" 2 "${prog[@]}" parse "$work/meta.lrc" &&
  expect "parse metadata only" bash -c 'grep -q "\"status\":2" <<<"$0" && grep -q "ZOLRC_ERR_EMPTY: LRC has metadata but no lyric lines" <<<"$1"' "$out" "$err"
printf '[00:01]caf\xe9\n' >"$work/latin1.lrc"
run "parse latin-1" 1 "${prog[@]}" parse "$work/latin1.lrc" && expect "parse latin-1" has "$err" "not well-formed UTF-8"
run "parse latin-1 as text" 0 "${prog[@]}" parse --text "$work/latin1.lrc" && expect "parse latin-1 as text" has "$out" "ZOLRC_OK"
printf '\xff\xfe[\x000' >"$work/bad16.lrc"
run "parse bad utf-16" 1 "${prog[@]}" parse "$work/bad16.lrc" &&
  expect "parse bad utf-16" bash -c '[ -z "$0" ] && grep -q "iconv UTF-16LE failed" <<<"$1"' "$out" "$err"

run "detect lrc" 0 "${prog[@]}" detect "$example" && expect "detect lrc" [ "$out" = "lrc" ]
run "detect not lrc" 1 "${prog[@]}" detect "$root/CMakeLists.txt" && expect "detect not lrc" [ "$out" = "not lrc" ]
run "detect stdin" 0 bash -c "printf 'x [ti:y]' | $zolrc detect -" && expect "detect stdin" [ "$out" = "lrc" ]
run "detect missing" 4 "${prog[@]}" detect "$work/none" && expect "detect missing" has "$err" "ZOLRC_ERR_IO"

run "title" 0 "${prog[@]}" title "03 - Song (feat. Bob & Alice)" && expect "title" [ "$out" = '{"title":"Song","artists":["Bob","Alice"]}' ]
run "title not utf-8" 1 "${prog[@]}" title $'caf\xe9 ft. x' && expect "title not utf-8" has "$err" "no JSON form"

# A collection with every kind of file.
lib=$work/lib
mkdir -p "$lib/a b" "$lib/deep/er" "$lib/$(printf 'caf\xe9')"
printf '[00:01]ok\n' >"$lib/a b/good one.lrc"
printf ' x\n[00:01]warned\n' >"$lib/deep/er/warn.LRC"
printf 'no tags here\n' >"$lib/deep/bad.lrc"
printf '[00:01]x\n' >"$lib/$(printf 'caf\xe9')/$(printf 'n\xe9').lrc"
printf 'not looked at' >"$lib/notes.txt"
ln -s "$lib" "$lib/deep/loop"
run "check" 1 "${prog[@]}" check "$lib" "$work/missing.lrc"
expect "check lines" bash -c '
  grep -q "deep/bad.lrc: ZOLRC_ERR_INVALID (Invalid or empty LRC text. Can.t find any lyrics.), 1 warning: bare: skipped text before .\[. at pos 0" <<<"$0" &&
  grep -q "deep/er/warn.LRC: ZOLRC_OK, 1 warning: bare" <<<"$0" &&
  grep -q "missing.lrc: ZOLRC_ERR_IO (cannot open .*missing.lrc), 0 warnings" <<<"$0" &&
  ! grep -q "good one" <<<"$0" &&
  grep -q "^files 5, ok 2, with warnings 1, failed 2 (ZOLRC_ERR_INVALID 1, ZOLRC_ERR_IO 1)$" <<<"$0" &&
  [ -z "$1" ]' "$out" "$err"
run "check json" 1 "${prog[@]}" check --json "$lib"
expect "check json" python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.argv[1].splitlines()]
assert len(rows) == 4, rows
assert {r["status_name"] for r in rows} == {"ZOLRC_OK", "ZOLRC_ERR_INVALID"}, rows
assert any("\ufffd" in r["path"] for r in rows), rows
assert all(set(r) >= {"path", "status", "line_count", "warnings"} for r in rows)
' "$out"
run "check all ok" 0 "${prog[@]}" check "$lib/a b" && expect "check all ok" [ "$out" = "files 1, ok 1, with warnings 0, failed 0" ]

run "no command" 64 "${prog[@]}" && expect "no command" has "$err" "usage: zolrc COMMAND"
run "unknown command" 64 "${prog[@]}" frobnicate && expect "unknown command" has "$err" "unknown command 'frobnicate'"
run "parse without file" 64 "${prog[@]}" parse && expect "parse without file" has "$err" "usage: zolrc parse"
run "check without path" 64 "${prog[@]}" check --json && expect "check without path" has "$err" "usage: zolrc check"
for cmd in parse detect title check; do
  run "$cmd --help" 0 "${prog[@]}" "$cmd" --help && expect "$cmd --help" has "$out" "usage: zolrc $cmd"
done
run "--help" 0 "${prog[@]}" --help && expect "--help" has "$out" "Exit status:"
run "--version" 0 "${prog[@]}" --version && expect "--version" bash -c 'grep -qE "^zolrc [0-9]+\.[0-9]+\.[0-9]+$" <<<"$0"' "$out"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

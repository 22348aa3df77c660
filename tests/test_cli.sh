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
  expect "parse text" bash -c 'grep -q "^    2  00:08.63   00:12.78   main       -      -      Café doors" <<<"$0" && grep -q "^status   ZOLRC_OK$" <<<"$0" && grep -q "^offset   120 ms$" <<<"$0"' "$out"
printf '[offset:1000]\n[00:00.50]early\n' >"$work/neg.lrc"
run "negative times" 0 "${prog[@]}" parse --text "$work/neg.lrc" && expect "negative times" has "$out" "    0  -00:00.50  00:02.50   main       -      -      early"
# Times as the files carry them: milliseconds where they have them.
run "parse --text milliseconds" 0 bash -c "printf '[00:01.234]a\n[00:02.5]b\n' | $zolrc parse --text -" &&
  expect "parse --text milliseconds" has "$out" "    0  00:01.234  00:02.50   main       -      -      a"
run "parse stdin" 0 bash -c "printf '[00:01]x' | $zolrc parse -" && expect "parse stdin" has "$out" '"text":"x"'
run "parse missing" 4 "${prog[@]}" parse "$work/no such.lrc" &&
  expect "parse missing" bash -c '[ -z "$0" ] && grep -q "no such.lrc: ZOLRC_ERR_IO: cannot open: No such file or directory$" <<<"$1"' "$out" "$err"
# Only regular files are read: a directory says why, and a FIFO is refused at once instead of waiting for a writer.
mkfifo "$work/fifo.lrc"
run "parse a directory" 4 "${prog[@]}" parse "$work" && expect "parse a directory" has "$err" "ZOLRC_ERR_IO: cannot read: Is a directory"
for cmd in "parse" "check" "fmt -w" "fmt --check" "play --no-wait"; do
  run "$cmd a FIFO" "$(case $cmd in check) echo 1;; fmt\ --check) echo 2;; fmt*) echo 1;; *) echo 4;; esac)" \
    timeout 10 "${prog[@]}" $cmd "$work/fifo.lrc" && expect "$cmd a FIFO" has "$out$err" "fifo.lrc: "
  expect "$cmd a FIFO says why" has "$out$err" "not a regular file"
done
printf '[ti:x]\n' >"$work/meta.lrc"
run "parse metadata only" 2 "${prog[@]}" parse "$work/meta.lrc" &&
  expect "parse metadata only" bash -c 'grep -q "\"status\":2" <<<"$0" && grep -q "ZOLRC_ERR_EMPTY: LRC has metadata but no lyric lines" <<<"$1"' "$out" "$err"
printf '[00:01]caf\xe9\n' >"$work/latin1.lrc"
# Parsed, but with no JSON form: its own exit status, and never 0 with nothing printed.
run "parse latin-1 as it is" 6 "${prog[@]}" parse --encoding none "$work/latin1.lrc" &&
  expect "parse latin-1 as it is" bash -c '[ -z "$0" ] && grep -q "not well-formed UTF-8" <<<"$1"' "$out" "$err"
# By default a legacy encoding is guessed, or taken from --encoding.
run "parse latin-1" 0 "${prog[@]}" parse "$work/latin1.lrc" && expect "parse latin-1" has "$out" '"text":"café"'
run "parse --encoding" 0 "${prog[@]}" parse --encoding=windows-1252 "$work/latin1.lrc" &&
  expect "parse --encoding" has "$out" '"text":"café","role":"main","parent":-1}],"warnings":["encoding: converted windows-1252 to UTF-8"]'
run "parse wrong encoding" 1 "${prog[@]}" parse --encoding SHIFT_JIS "$work/latin1.lrc" &&
  expect "parse wrong encoding" bash -c '[ -z "$0" ] && grep -q "ZOLRC_ERR_INVALID: cannot convert from SHIFT_JIS: bytes not in it at pos 10" <<<"$1"' "$out" "$err"
run "parse unknown encoding" 1 "${prog[@]}" parse --encoding KLINGON "$work/latin1.lrc" &&
  expect "parse unknown encoding" bash -c '[ -z "$0" ] && grep -q "unknown encoding .KLINGON." <<<"$1"' "$out" "$err"
run "parse --encoding without a value" 64 "${prog[@]}" parse "$work/latin1.lrc" --encoding
run "parse latin-1 as text" 0 "${prog[@]}" parse --text "$work/latin1.lrc" && expect "parse latin-1 as text" has "$out" "ZOLRC_OK"
# A missing file is a missing file, whatever bytes its name has; nothing goes to stdout.
odd=$work/$(printf 'no\xffpe.lrc')
for flag in "" --text; do
  run "parse missing odd name $flag" 4 "${prog[@]}" parse $flag "$odd" &&
    expect "parse missing odd name $flag" bash -c '[ -z "$0" ] && [ "$1" = "zolrc: $2: ZOLRC_ERR_IO: cannot open: No such file or directory" ]' "$out" "$err" "$odd"
done
# Standard input is read as files are: UTF-16 with a byte-order mark converts, from a pipe or a redirection.
python3 -c 'import sys; open(sys.argv[1], "wb").write("[ti:Caf\u00e9]\n[00:01.00]\U0001F600 one\n[00:02]two\n".encode("utf-16"))' "$work/utf16.lrc"
run "parse utf-16 file" 0 "${prog[@]}" parse "$work/utf16.lrc" && from_file=$out &&
  expect "parse utf-16 file" has "$out" '"encoding: converted UTF-16LE BOM to UTF-8"'
run "parse utf-16 pipe" 0 bash -c "cat '$work/utf16.lrc' | $zolrc parse -" && expect "parse utf-16 pipe" [ "$out" = "$from_file" ]
run "parse utf-16 redirect" 0 bash -c "$zolrc parse - <'$work/utf16.lrc'" && expect "parse utf-16 redirect" [ "$out" = "$from_file" ]
run "parse bad utf-16 stdin" 1 bash -c "printf '\xff\xfe[\x000' | $zolrc parse -" &&
  expect "parse bad utf-16 stdin" bash -c '[ -z "$0" ] && grep -q "ZOLRC_ERR_INVALID: iconv UTF-16LE failed" <<<"$1"' "$out" "$err"
printf '\xff\xfe[\x000' >"$work/bad16.lrc"
run "parse bad utf-16" 1 "${prog[@]}" parse "$work/bad16.lrc" &&
  expect "parse bad utf-16" bash -c '[ -z "$0" ] && grep -q "iconv UTF-16LE failed" <<<"$1"' "$out" "$err"

run "detect lrc" 0 "${prog[@]}" detect "$example" && expect "detect lrc" [ "$out" = "lrc" ]
run "detect not lrc" 1 "${prog[@]}" detect "$root/CMakeLists.txt" && expect "detect not lrc" [ "$out" = "not lrc" ]
run "detect stdin" 0 bash -c "printf 'x [ti:y]' | $zolrc detect -" && expect "detect stdin" [ "$out" = "lrc" ]
python3 -c 'import sys; open(sys.argv[1], "wb").write("[ti:x]\n[00:01]y\n".encode("utf-16"))' "$work/detect16.lrc"
run "detect utf-16" 0 "${prog[@]}" detect "$work/detect16.lrc" && expect "detect utf-16" [ "$out" = "lrc" ]
run "detect utf-16 as it is" 1 "${prog[@]}" detect --encoding none "$work/detect16.lrc" && expect "detect utf-16 as it is" [ "$out" = "not lrc" ]
# A name applies only to what is neither marked nor UTF-8: a UTF-8 file stays UTF-8.
printf '[ti:å½]
' >"$work/detect8.lrc"
run "detect utf-8 with a name" 0 "${prog[@]}" detect --encoding UTF-16LE "$work/detect8.lrc" && expect "detect utf-8 with a name" [ "$out" = "lrc" ]
# A UTF-8 file longer than what detect reads, cut inside a character: still UTF-8.
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"a" + ("\u6211" * 2300 + "[ti:x]" + "\u6211" * 10000).encode())' "$work/long.lrc"
run "detect long utf-8" 0 "${prog[@]}" detect "$work/long.lrc" && expect "detect long utf-8" [ "$out" = "lrc" ]
run "detect missing" 4 "${prog[@]}" detect "$work/none" && expect "detect missing" has "$err" "ZOLRC_ERR_IO"

run "title" 0 "${prog[@]}" title "03 - Song (feat. Bob & Alice)" && expect "title" [ "$out" = '{"title":"Song","artists":["Bob","Alice"]}' ]
for t in $'caf\xe9 ft. x' $'Song (live \xff)' $'Song ft. A\xc3'; do
  run "title not utf-8: $t" 1 "${prog[@]}" title "$t" &&
    expect "title not utf-8: $t" bash -c '[ -z "$0" ] && grep -q "not well-formed UTF-8" <<<"$1"' "$out" "$err"
done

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
  grep -q "deep/bad.lrc: ZOLRC_ERR_INVALID (Invalid or empty LRC text. Can.t find any lyrics.), 1 problem$" <<<"$0" &&
  grep -q "^  .*deep/bad.lrc:1:1: bare: skipped text before .\[.: no tags here$" <<<"$0" &&
  grep -q "deep/er/warn.LRC: ZOLRC_OK, 1 problem$" <<<"$0" &&
  grep -q "missing.lrc: ZOLRC_ERR_IO (cannot open: No such file or directory)$" <<<"$0" &&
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
# Entries that cannot be examined are failures with their reason, never skipped.
odd_lib=$work/odd_lib
mkdir -p "$odd_lib"
printf '[00:01]ok\n' >"$odd_lib/fine.lrc"
ln -s "$odd_lib/gone.lrc" "$odd_lib/dangling.lrc"
ln -s "$odd_lib/gone.txt" "$odd_lib/dangling.txt"  # not lyrics, so not looked at
deep=$odd_lib/deep
mkdir "$deep"
(cd "$deep" && for i in $(seq 1 45); do mkdir d$(printf '%0100d' "$i") && cd d$(printf '%0100d' "$i") || exit 1; done &&
  printf '[00:01]x\n' >far.lrc)
run "check broken entries" 1 "${prog[@]}" check "$odd_lib"
expect "check broken entries" bash -c '
  grep -q "dangling.lrc: ZOLRC_ERR_IO (broken link: No such file or directory)$" <<<"$0" &&
  grep -q "/d0*4[0-9]: ZOLRC_ERR_IO (cannot stat: File name too long)$" <<<"$0" &&
  ! grep -q dangling.txt <<<"$0" &&
  grep -q "^files 3, ok 1, with warnings 0, failed 2 (ZOLRC_ERR_IO 2)$" <<<"$0"' "$out"
run "check broken entries json" 1 "${prog[@]}" check --json "$odd_lib"
expect "check broken entries json" python3 -c '
import json, sys
rows = {r["path"].rsplit("/", 1)[1]: r for r in map(json.loads, sys.argv[1].splitlines())}
assert rows["dangling.lrc"]["status_name"] == "ZOLRC_ERR_IO", rows
assert rows["dangling.lrc"]["error"] == "broken link: No such file or directory", rows
assert len(rows) == 3, rows
' "$out"

# A collection in several encodings: each is read, and the summary counts them.
enc_lib=$work/enc_lib
mkdir -p "$enc_lib"
python3 - "$enc_lib" <<'PY'
import sys
d = sys.argv[1]
verse = {"gb18030": ["床前明月光，疑是地上霜。", "举头望明月，低头思故乡。", "春眠不觉晓，处处闻啼鸟。", "夜来风雨声，花落知多少。"],
         "big5": ["床前明月光，疑是地上霜。", "舉頭望明月，低頭思故鄉。", "春眠不覺曉，處處聞啼鳥。", "夜來風雨聲，花落知多少。"],
         "shift_jis": ["秋の田の かりほの庵の 苫をあらみ", "わが衣手は 露にぬれつつ", "古池や 蛙飛び込む 水の音", "夏草や 兵どもが 夢の跡"],
         "euc_kr": ["아리랑 아리랑 아라리요", "아리랑 고개로 넘어간다", "나를 버리고 가시는 님은", "십리도 못가서 발병난다"],
         "cp1252": ["À la claire fontaine, m'en allant promener,", "J'ai trouvé l'eau si belle que je m'y suis baigné.",
                    "Il y a longtemps que je t'aime, jamais je ne t'oublierai.", "Sous les feuilles d'un chêne, je me suis fait sécher."]}
for codec, lines in verse.items():
    song = "[ti:x]\n" + "".join("[00:%02d.00]%s\n" % (i, lines[i % 4]) for i in range(8))
    open("%s/%s.lrc" % (d, codec), "wb").write(song.encode(codec))
open(d + "/utf16.lrc", "wb").write("[00:01]x\n".encode("utf-16"))
open(d + "/utf8.lrc", "wb").write("[00:01]plain\n".encode())
PY
run "check encodings" 0 "${prog[@]}" check "$enc_lib" &&
  expect "check encodings" bash -c 'grep -q "^files 7, ok 7, with warnings 0, failed 0$" <<<"$0" &&
    grep -q "^converted to UTF-8: BIG5 1, WINDOWS-1252 1, EUC-KR 1, GB18030 1, SHIFT_JIS 1, UTF-16LE 1$" <<<"$0" &&
    grep -q "/big5.lrc: note: converted from BIG5 to UTF-8$" <<<"$0"' "$out"
# A conversion is a note, unless --strict; with --encoding none, a file that is not UTF-8 says so.
run "check encodings --strict" 0 "${prog[@]}" check --strict "$enc_lib" &&
  expect "check encodings --strict" bash -c 'grep -q "^files 7, ok 1, with warnings 6, failed 0$" <<<"$0" &&
    grep -q "^  .*/big5.lrc: converted from BIG5 to UTF-8$" <<<"$0"' "$out"
run "check --encoding none" 0 "${prog[@]}" check --encoding none "$enc_lib" &&
  expect "check --encoding none" bash -c 'grep -q "/big5.lrc: note: not UTF-8; its text is shown as bytes$" <<<"$0" &&
    grep -q "/utf16.lrc: note: converted from UTF-16LE to UTF-8$" <<<"$0" && ! grep -q "utf8.lrc" <<<"$0"' "$out"
run "check encodings json" 0 "${prog[@]}" check --json "$enc_lib" &&
  expect "check encodings json" python3 -c '
import json, sys
rows = {r["path"].rsplit("/", 1)[1]: r for r in map(json.loads, sys.argv[1].splitlines())}
assert rows["shift_jis.lrc"]["encoding"] == "SHIFT_JIS", rows
assert "encoding" not in rows["utf8.lrc"], rows
' "$out"
run "check as it is" 0 "${prog[@]}" check --encoding none "$enc_lib" &&
  expect "check as it is" bash -c 'grep -q "^converted to UTF-8: UTF-16LE 1$" <<<"$0"' "$out"

run "check all ok" 0 "${prog[@]}" check "$lib/a b" && expect "check all ok" [ "$out" = "files 1, ok 1, with warnings 0, failed 0" ]

run "no command" 64 "${prog[@]}" && expect "no command" has "$err" "usage: zolrc COMMAND"
run "unknown command" 64 "${prog[@]}" frobnicate && expect "unknown command" has "$err" "unknown command 'frobnicate'"
run "parse without file" 64 "${prog[@]}" parse && expect "parse without file" has "$err" "see 'zolrc parse --help'"
run "check without path" 64 "${prog[@]}" check --json && expect "check without path" has "$err" "see 'zolrc check --help'"
# Options: an unknown one is a usage error of one line with a hint, never a path; --opt=value and
# --opt value alike; -- ends the options.
for cmd in parse detect title check play fmt; do
  run "$cmd --bogus" 64 "${prog[@]}" $cmd --bogus "$example" &&
    expect "$cmd --bogus" bash -c '[ -z "$0" ] && [ "$1" = "zolrc $2: unknown option '"'"'--bogus'"'"' (see '"'"'zolrc $2 --help'"'"')" ]' "$out" "$err" "$cmd"
  run "help $cmd" 0 "${prog[@]}" help $cmd && expect "help $cmd" has "$out" "usage: zolrc $cmd"
done
run "parse --version" 64 "${prog[@]}" parse --version && expect "parse --version" has "$err" "unknown option '--version'"
run "parse --text=x" 64 "${prog[@]}" parse --text=x "$example" && expect "parse --text=x" has "$err" "--text takes no value"
run "parse --encoding=X" 0 "${prog[@]}" parse --encoding=none --text "$example" && expect "parse --encoding=X" has "$out" "ZOLRC_OK"
cp "$example" "$work/-dash.lrc"
# From its own directory, so that the name really starts with '-'.
abs_prog=("${prog[@]}")
abs_prog[-1]=$(cd "$(dirname "${prog[-1]}")" && pwd)/$(basename "${prog[-1]}")
run "parse -- -dash" 0 bash -c 'cd "$0" && exec "$@" parse --text -- -dash.lrc' "$work" "${abs_prog[@]}" &&
  expect "parse -- -dash" has "$out" "ZOLRC_OK"
run "title -- -x" 0 "${prog[@]}" title -- "-x feat. Y" && expect "title -- -x" has "$out" '"artists":["Y"]'
run "check --bogus walks nothing" 64 "${prog[@]}" check --bogus "$work" && expect "check --bogus walks nothing" [ -z "$out" ]
run "help unknown" 64 "${prog[@]}" help nope && expect "help unknown" has "$err" "unknown command 'nope'"
for cmd in parse detect title check play fmt find embed; do
  run "$cmd --help" 0 "${prog[@]}" "$cmd" --help && expect "$cmd --help" has "$out" "usage: zolrc $cmd"
done
run "--help" 0 "${prog[@]}" --help && expect "--help" has "$out" "Exit status:"
run "--version" 0 "${prog[@]}" --version && expect "--version" bash -c 'grep -qE "^zolrc [0-9]+\.[0-9]+\.[0-9]+$" <<<"$0"' "$out"
# The manual page is made from the help texts: it renders without a warning, fits a terminal of 80
# columns, and has a section for each command that holds the command's help, word for word.
page=$(dirname "${prog[-1]}")/zolrc.1
"${prog[@]}" --help >"$work/help-zolrc.txt"
for cmd in parse detect title check play fmt extract convert find embed; do "${prog[@]}" "$cmd" --help >"$work/help-$cmd.txt"; done
run "manual page renders" 0 groff -k -man -Tutf8 -ww -rLL=80n -P-cbou "$page" &&
  expect "manual page renders" python3 -c '
import re, sys, unicodedata
page, work = sys.argv[1], sys.argv[2]
assert sys.argv[3] == "", sys.argv[3]  # no warning
width = lambda s: sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in s)
assert all(width(l) <= 80 for l in page.splitlines()), [l for l in page.splitlines() if width(l) > 80]
words = lambda s: " ".join(s.split())
heads = [(m.start(), m.group(1)) for m in re.finditer(r"^ZOLRC ([A-Z]+)$", page, re.M)]
assert [h[1] for h in heads] == ["PARSE", "DETECT", "TITLE", "CHECK", "PLAY", "FMT", "EXTRACT", "CONVERT", "FIND", "EMBED"], heads
for i, (at, name) in enumerate(heads):
    section = page[at:heads[i + 1][0] if i + 1 < len(heads) else len(page)]
    help = open("%s/help-%s.txt" % (work, name.lower())).read()
    assert words(help.replace("usage: ", "", 1)) in words(section), name
usage, help = open(work + "/help-zolrc.txt").read().replace("usage: ", "", 1).split("\n", 1)
assert words("SYNOPSIS " + usage + " DESCRIPTION " + help) in words(page[:heads[0][0]]), "the program help"
' "$out" "$work" "$err"

# fmt: the normal form, printed, checked, rewritten; and every way a rewrite could lose a file.
fm=$(mktemp -d)  # readable by others, for the run as an unprivileged user below
chmod 755 "$fm"
trap 'chmod -R u+w "$fm"; rm -rf "$work" "$fm"' EXIT
printf '[00:02]b\r\n[re:x]\n[ti:T]\n[00:01.5]a\n' >"$fm/messy.lrc"
normal=$'[ti:T]\n[re:x]\n[00:01.50]a\n[00:02.00]b'
run "fmt prints" 0 "${prog[@]}" fmt "$fm/messy.lrc" && expect "fmt prints" [ "$out" = "$normal" ]
chmod 640 "$fm/messy.lrc"
printf '[ti:T]\n[00:01.00]fine\n' >"$fm/fine.lrc"
printf 'no tags\n' >"$fm/broken.lrc"
printf ' x\n[00:01]a\n' >"$fm/lossy.lrc"
printf '[ti:x]words\n[00:01]a\n' >"$fm/dropped.lrc"
cp "$fm/broken.lrc" "$fm/broken.orig"; cp "$fm/lossy.lrc" "$fm/lossy.orig"; cp "$fm/dropped.lrc" "$fm/dropped.orig"
# As a gate, --check tells "would change" (1) from "cannot be formatted" (2), and sums up on stderr.
run "fmt --check" 2 "${prog[@]}" fmt --check "$fm" &&
  expect "fmt --check" bash -c '[ "$0" = "$1/messy.lrc" ] && grep -q "broken.lrc: not formatted: ZOLRC_ERR_INVALID" <<<"$2" &&
    grep -q "lossy.lrc: not formatted, it would lose something (--lossy to go on)$" <<<"$2" &&
    grep -q "^  .*/lossy.lrc:1:1: bare: skipped text before .\[.:  x$" <<<"$2" &&
    grep -q "^  .*/dropped.lrc:1:7: text after a tag that is no time tag: words$" <<<"$2" &&
    grep -q "^files 5, would change 1, already formatted 1, cannot be formatted 3 (does not parse 1, would lose something 2)$" <<<"$2"' "$out" "$fm" "$err"
run "fmt --check, only changes" 1 "${prog[@]}" fmt --check "$fm/messy.lrc" "$fm/fine.lrc" &&
  expect "fmt --check, only changes" has "$err" "files 2, would change 1, already formatted 1, cannot be formatted 0"
run "fmt -w" 1 "${prog[@]}" fmt -w "$fm"
expect "fmt -w" bash -c '[ "$0" = "$1/messy.lrc: rewritten (time form, tag order, line ends)" ] && [ "$(cat "$1/messy.lrc")" = "$2" ] &&
  [ "$(stat -c %a "$1/messy.lrc")" = 640 ] && cmp -s "$1/broken.lrc" "$1/broken.orig" &&
  cmp -s "$1/lossy.lrc" "$1/lossy.orig" && cmp -s "$1/dropped.lrc" "$1/dropped.orig" &&
  [ -z "$(find "$1" -name "*.zolrc-*")" ]' "$out" "$fm" "$normal"
run "fmt --check after -w" 0 "${prog[@]}" fmt --check "$fm/messy.lrc" "$fm/fine.lrc" && expect "fmt --check after -w" [ -z "$out" ]
run "fmt -w --lossy" 0 "${prog[@]}" fmt -w --lossy "$fm/lossy.lrc" "$fm/dropped.lrc" &&
  expect "fmt -w --lossy" bash -c 'grep -q "lossy.lrc: rewritten (time form), lost 1$" <<<"$0" &&
    grep -q "^  lost: .*/lossy.lrc:1:1: bare: skipped text before .\[.:  x$" <<<"$0" &&
    [ "$(cat "$1/dropped.lrc")" = "$(printf "[ti:x]\n[00:01.00]a")" ]' "$out" "$fm"
python3 -c 'import sys; open(sys.argv[1], "wb").write("[ti:Caf\u00e9]\n[00:01]\u00e9t\u00e9\n".encode("utf-16"))' "$fm/wide.lrc"
run "fmt utf-16" 0 "${prog[@]}" fmt -w "$fm/wide.lrc" &&
  expect "fmt utf-16" bash -c 'grep -q "wide.lrc: rewritten (time form, byte-order mark, encoding), from UTF-16LE to UTF-8$" <<<"$0" &&
    [ "$(cat "$1/wide.lrc")" = "$(printf "[ti:Caf\xc3\xa9]\n[00:01.00]\xc3\xa9t\xc3\xa9")" ]' "$out" "$fm"
cp "$enc_lib/gb18030.lrc" "$fm/gbk.lrc"
# A guess is never written back: the file is left alone until its encoding is named.
cp "$fm/gbk.lrc" "$fm/gbk.orig"
run "fmt guessed encoding" 1 "${prog[@]}" fmt -w "$fm/gbk.lrc" &&
  expect "fmt guessed encoding" bash -c 'grep -q "gbk.lrc: not formatted: not Unicode, looks like GB18030; name its encoding with --encoding" <<<"$0" &&
    cmp -s "$1/gbk.lrc" "$1/gbk.orig"' "$err" "$fm"
# The engine's other spellings of a guess are guesses too; a name that only starts like one is none.
run "fmt guessed from a list" 1 "${prog[@]}" fmt -w --encoding AUTO:GB18030 "$fm/gbk.lrc" &&
  expect "fmt guessed from a list" has "$err" "not formatted: not Unicode, looks like GB18030"
run "fmt an encoding named auto-like" 1 "${prog[@]}" fmt -w --encoding autox "$fm/gbk.lrc" &&
  expect "fmt an encoding named auto-like" has "$err" "unknown encoding 'autox'"
run "fmt legacy encoding" 0 "${prog[@]}" fmt -w --encoding GB18030 "$fm/gbk.lrc" &&
  expect "fmt legacy encoding" bash -c 'grep -q "gbk.lrc: rewritten (encoding), from GB18030 to UTF-8$" <<<"$0" &&
    grep -q "^\[00:01.00\]举头望明月，低头思故乡。$" "$1/gbk.lrc"' "$out" "$fm"
# A link to a file: the file is rewritten, the link stays a link.
mkdir "$fm/links"
printf '[00:02]b\n[00:01]a\n' >"$fm/target.lrc"
ln -s ../target.lrc "$fm/links/link.lrc"
run "fmt link" 0 "${prog[@]}" fmt -w "$fm/links" &&
  expect "fmt link" bash -c '[ -L "$0/links/link.lrc" ] && [ "$(cat "$0/target.lrc")" = "$(printf "[00:01.00]a\n[00:02.00]b")" ]' "$fm"
# A directory that cannot be written to, for a user without the right to: the file stays.
mkdir "$fm/ro"
printf '[00:02]b\n[00:01]a\n' >"$fm/ro/f.lrc"
cp "$fm/ro/f.lrc" "$fm/ro.orig"
chmod 644 "$fm/ro/f.lrc"
chmod 555 "$fm/ro"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The program and its library, copied where that user can reach them: the build tree may sit in a
# folder only root can enter (a clone in a mktemp -d).
user_bin=$fm/bin
mkdir "$user_bin"
cp "${prog[-1]}" "$user_bin/zolrc"
cp -P "$(dirname "${prog[-1]}")"/libzolrc_engine.so* "$user_bin/" 2>/dev/null || true
cp -P "$(dirname "${prog[-1]}")"/libzolrc_audio.so* "$user_bin/" 2>/dev/null || true  # the tag reader, where built
chmod -R a+rX "$user_bin"
user_prog=("${prog[@]}")
user_prog[-1]=$user_bin/zolrc
run "fmt read-only directory" 1 "${as_user[@]}" env LD_LIBRARY_PATH="$user_bin" "${user_prog[@]}" fmt -w "$fm/ro/f.lrc" &&
  expect "fmt read-only directory" bash -c 'grep -q "f.lrc: cannot create a temporary file beside it: Permission denied" <<<"$0" &&
    cmp -s "$1/ro/f.lrc" "$1/ro.orig" && [ -z "$(ls -A "$1/ro" | grep -v "^f.lrc$")" ]' "$err" "$fm"
chmod 755 "$fm/ro"
# A disk that fills up: the limit on file size makes the write fail halfway.
for i in $(seq 100 199); do printf '[00:%d]line %d\n' $((i - 100)) "$i"; done | tac >"$fm/ro/big.lrc"
cp "$fm/ro/big.lrc" "$fm/big.orig"
run "fmt full disk" 1 bash -c "ulimit -f 1; exec $zolrc fmt -w '$fm/ro/big.lrc'" &&
  expect "fmt full disk" bash -c 'grep -q "big.lrc: cannot write the new text: File too large" <<<"$0" &&
    cmp -s "$1/ro/big.lrc" "$1/big.orig" && [ -z "$(find "$1" -name "*.zolrc-*")" ]' "$err" "$fm"
run "fmt usage" 64 "${prog[@]}" fmt -w --check "$fm/fine.lrc" && expect "fmt usage" has "$err" "-w and --check exclude each other (see 'zolrc fmt --help')"
# A log of both streams (2>&1 | tee, a CI's log) has each line where it was made: the per-file lines
# of stdout between the refusals of stderr, and the summary last.
ord=$work/order
for form in pipe file; do
  for mode in -w --check; do
    mkdir -p "$ord" && printf '[00:02]b\n[00:01]a\n' >"$ord/a.lrc" && printf 'no tags\n' >"$ord/b.lrc" &&
      printf '[00:02]d\n[00:01]c\n' >"$ord/c.lrc"
    want=$([ $mode = -w ] && echo 1 || echo 2)
    if [ $form = pipe ]; then
      run "fmt $mode order ($form)" "$want" bash -c "$zolrc fmt $mode '$ord' 2>&1 | cat; exit \${PIPESTATUS[0]}"
    else
      run "fmt $mode order ($form)" "$want" bash -c "$zolrc fmt $mode '$ord' >'$work/both.log' 2>&1"
      out=$(cat "$work/both.log")
    fi
    expect "fmt $mode order ($form)" python3 -c '
import sys
lines = sys.argv[1].replace(sys.argv[2], "D").splitlines()
starts = ["D/a.lrc", "zolrc: D/b.lrc: not formatted", "D/c.lrc", "files 3, "]
assert len(lines) == 4 and all(l.startswith(s) for l, s in zip(lines, starts)), lines
' "$out" "$ord"
    rm -rf "$ord"
  done
done

# The lenient reading is the program's default; --strict reads by the rules.
len_lib=$work/len_lib
mkdir -p "$len_lib"
printf '[offset: 500]\n[00:00:50]hundredths\n[00:02.00] [Drum Solo]\n' >"$len_lib/a.lrc"
printf '[ti: Song ]\n[1:02:03.45]hours\n[00:01][Chorus] la la\n' >"$len_lib/b.lrc"
printf '[00:01]plain\n' >"$len_lib/c.lrc"
run "parse lenient" 0 "${prog[@]}" parse "$len_lib/a.lrc" &&
  expect "parse lenient" has "$out" '"offset_ms":500,"lines":[{"start_ms":0,"end_ms":1500,"text":"hundredths","role":"main","parent":-1},{"start_ms":1500,"end_ms":4500,"text":" [Drum Solo]","role":"main","parent":-1}]'
run "parse --strict" 0 "${prog[@]}" parse --strict "$len_lib/a.lrc" &&
  expect "parse --strict" bash -c 'grep -qF "\"lines\":[{\"start_ms\":2000,\"end_ms\":5000,\"text\":\" \",\"role\":\"main\",\"parent\":-1}]" <<<"$0" &&
    grep -qF "meta: unparseable offset '"'"' 500'"'"'" <<<"$0"' "$out"
run "check lenient" 0 "${prog[@]}" check "$len_lib" &&
  expect "check lenient" bash -c 'grep -q "^lenient readings: hours 1, colon hundredths 1, offset blanks 1, bracketed text 2$" <<<"$0"' "$out"
# Strictly, the hours line of b.lrc is dropped, and check shows where and what.
run "check --strict" 0 "${prog[@]}" check --strict "$len_lib/b.lrc" "$len_lib/c.lrc" &&
  expect "check --strict" bash -c '! grep -q "lenient readings" <<<"$0" && grep -q "^files 2, ok 1, with warnings 1, failed 0" <<<"$0" &&
    grep -q "b.lrc: ZOLRC_OK, 1 problem$" <<<"$0" && grep -q "^  .*/b.lrc:2:13: text after a tag that is no time tag: hours$" <<<"$0"' "$out"
# Every problem of a file, by line and column; word timings are no problem; --quiet and --summary.
rep_lib=$work/rep_lib
mkdir -p "$rep_lib"
printf ' x\n[00:01]a\n[ti:a]\n[ti:b]\n[00:02]b\n[bad tag\n y\n' >"$rep_lib/many.lrc"
printf '[00:01]<00:01>word <00:02>timed\n' >"$rep_lib/karaoke.lrc"
printf 'junk\n' >"$rep_lib/bad.lrc"
run "check every problem" 1 "${prog[@]}" check "$rep_lib" &&
  expect "check every problem" bash -c 'grep -q "many.lrc: ZOLRC_OK, 4 problems$" <<<"$0" &&
    grep -q "^  .*/many.lrc:1:1: bare: skipped text before .\[.:  x$" <<<"$0" &&
    grep -q "^  .*/many.lrc:4: meta: conflicting ti (.a. vs .b.)$" <<<"$0" &&
    grep -q "^  .*/many.lrc:6:9: tag: unterminated$" <<<"$0" &&
    grep -q "^  .*/many.lrc:7:1: bare: skipped text before .\[.:  y$" <<<"$0" &&
    ! grep -q karaoke <<<"$0" && grep -q "^files 3, ok 1, with warnings 1, failed 1" <<<"$0"' "$out"
# A problem's text is cut before a character, never inside one.
printf ' \xe9\x9d\x92\xe3\x81\x84\xe7\xa9\xba\xe3\x81\x8c%.0s' 1 2 3 4 5 6 >"$work/cut.lrc"
printf '\n[00:01]a\n' >>"$work/cut.lrc"
run "check cuts at a character" 0 "${prog[@]}" check "$work/cut.lrc" &&
  expect "check cuts at a character" python3 -c '
import sys
line = [l for l in sys.argv[1].encode("utf-8", "surrogateescape").split(b"\n") if b"bare:" in l][0].decode()
text = line.split("before \x27[\x27: ", 1)[1]
assert len(text.encode()) >= 50 and (" \u9752\u3044\u7a7a\u304c" * 6).startswith(text), text
' "$out"
run "check --quiet" 1 "${prog[@]}" check --quiet "$rep_lib" &&
  expect "check --quiet" bash -c '! grep -q many.lrc <<<"$0" && grep -q "bad.lrc: ZOLRC_ERR_INVALID" <<<"$0" &&
    grep -q "^files 3, ok 1, with warnings 1, failed 1" <<<"$0"' "$out"
run "check --summary" 1 "${prog[@]}" check --summary "$rep_lib" &&
  expect "check --summary" [ "$out" = "files 3, ok 1, with warnings 1, failed 1 (ZOLRC_ERR_INVALID 1)" ]
run "fmt -w lenient" 0 "${prog[@]}" fmt -w "$len_lib" &&
  expect "fmt -w lenient" bash -c 'grep -q "a.lrc: rewritten (time form, blanks in tags, offset folded into times); read leniently: bracketed text kept in the line: \[Drum Solo\]; blanks around the offset value ignored: .500.; \[00:00:50\] read as minutes:seconds:hundredths$" <<<"$0" &&
    [ "$(cat "$1/a.lrc")" = "$(printf "[00:00.00]hundredths\n[00:01.50] \\\\[Drum Solo]")" ]' "$out" "$len_lib"
run "check after fmt" 0 "${prog[@]}" check --strict "$len_lib" &&
  expect "check after fmt" bash -c 'grep -q "^files 3, ok 3, with warnings 0, failed 0$" <<<"$0"' "$out"

# fmt never changes what a file means: what a rewrite would drop is refused, each loss with its place.
ls_lib=$work/losses
mkdir -p "$ls_lib"
printf '[00:01.00]abc\0def\n[00:02.00]g\n' >"$ls_lib/nul.lrc"
printf '[00:01.00]C:\\Users\\me\n[ti:a\\b]\n[00:02]ok \\[ \\\\ \\\n' >"$ls_lib/escapes.lrc"
printf ' stray\n[ti:x]words\n[ti:y]\n[00:01]a\n' >"$ls_lib/several.lrc"
cp -r "$ls_lib" "$work/losses.orig"
run "fmt refuses losses" 1 "${prog[@]}" fmt -w "$ls_lib" &&
  expect "fmt refuses losses" bash -c 'grep -q "^  .*/nul.lrc:1:14: a NUL byte, and the text after it on its line: def$" <<<"$0" &&
    grep -q "^  .*/escapes.lrc:1:13: a backslash before a character that needs no escape: .U$" <<<"$0" &&
    grep -q "^  .*/escapes.lrc:1:19: a backslash before a character that needs no escape: .m$" <<<"$0" &&
    grep -q "^  .*/escapes.lrc:2:6: a backslash before a character that needs no escape: .b$" <<<"$0" &&
    [ "$(grep -c "escapes.lrc:3" <<<"$0")" = 0 ] &&
    grep -q "^  .*/several.lrc:1:1: bare: skipped text before .\[.:  stray$" <<<"$0" &&
    grep -q "^  .*/several.lrc:2:7: text after a tag that is no time tag: words$" <<<"$0" &&
    grep -q "^  .*/several.lrc:3: meta: conflicting ti (.x. vs .y.)$" <<<"$0" &&
    diff -r "$1" "$2" >/dev/null' "$err" "$ls_lib" "$work/losses.orig"
# A file of many losses is one pass, not one a loss: 50,000 conflicting titles and dropped texts,
# and for fmt needless escapes too (a guard against a hang, not a measure of speed).
python3 -c 'import sys; open(sys.argv[1], "w").write("".join("[ti:v%d]words \\q\n" % i for i in range(50000)) + "[00:01]x\n")' "$work/many-losses.lrc"
run "check many losses" 0 timeout 300 "${prog[@]}" check "$work/many-losses.lrc" &&
  expect "check many losses" grep -q "ZOLRC_OK, 99999 problems$" <<<"$out" &&
  expect "check many losses, the last" grep -q ":50000:12: text after a tag that is no time tag: words q$" <<<"$out"
run "fmt many losses" 1 timeout 300 "${prog[@]}" fmt "$work/many-losses.lrc" &&
  expect "fmt many losses" grep -q "many-losses.lrc:50000:18: a backslash before a character that needs no escape: .q$" <<<"$err"

python3 -c 'import sys; open(sys.argv[1], "w").write("[00:01]" + "<" * 400000 + ">\n")' "$work/brackets.lrc"
run "fmt many angle brackets" 0 timeout 300 "${prog[@]}" fmt -w "$work/brackets.lrc" &&
  expect "fmt many angle brackets" grep -q "brackets.lrc: rewritten (time form)$" <<<"$out"

# Word stamps keep their times through a rewrite with an offset.
printf '[offset:500]\n[00:10.00]<00:10.00>Hold <00:10.50>on\n' >"$ls_lib/words.lrc"
run "fmt words and offset" 0 "${prog[@]}" fmt -w "$ls_lib/words.lrc" &&
  expect "fmt words and offset" [ "$(cat "$ls_lib/words.lrc")" = "[00:09.50]<00:09.50>Hold <00:10.00>on" ]
# A rewrite replaces the file, so other hard links keep the old text: the report says so.
printf '[00:02]b\n[00:01]a\n' >"$ls_lib/linked.lrc"
ln "$ls_lib/linked.lrc" "$work/other-name.lrc"
run "fmt hard link" 0 "${prog[@]}" fmt -w "$ls_lib/linked.lrc" &&
  expect "fmt hard link" bash -c 'grep -q "linked.lrc: rewritten (time form, tag order), hard link broken (its other names keep the old text)$" <<<"$0" &&
    [ "$(cat "$1")" = "$(printf "[00:02]b\n[00:01]a")" ]' "$out" "$work/other-name.lrc"
# What each rewrite changed, from a short list; several files printed under headers; a diff that
# patch applies; standard input; times shifted and stretched, never below 0.
kd=$work/kinds
mkdir -p "$kd"
printf '[00:01.5]a\n' >"$kd/time.lrc"
printf '[00:02.00]b\n[00:01.00]a\n' >"$kd/order.lrc"
printf '[ti: T ]\n[00:01.00]a\n' >"$kd/blanks.lrc"
printf '[00:01.00]a\r\n\n' >"$kd/ends.lrc"
printf '\xef\xbb\xbf[00:01.00]a\n' >"$kd/bom.lrc"
printf '[offset:-250]\n[00:01.00]a\n' >"$kd/offset.lrc"
printf '[00:01.00]x\n[00:05.00]x\n' >"$kd/merge.lrc"
cp -r "$kd" "$work/kinds.orig"
run "fmt --diff" 1 bash -c 'cd "$0" && exec "$@" fmt --check --diff .' "$kd" "${abs_prog[@]}" &&
  expect "fmt --diff" bash -c 'cd "$1" && printf "%s\n" "$0" | patch -s -p0 && for f in *.lrc; do
      [ "$(cat "$f")" = "$("${@:3}" fmt "$2/$f" 2>/dev/null)" ] || exit 1; done' "$out" "$work/kinds.orig" "$kd" "${abs_prog[@]}"
run "fmt change kinds" 0 "${prog[@]}" fmt -w "$kd" && expect "fmt change kinds" bash -c '
  grep -q "/time.lrc: rewritten (time form)$" <<<"$0" && grep -q "/order.lrc: rewritten (tag order)$" <<<"$0" &&
  grep -q "/blanks.lrc: rewritten (blanks in tags)$" <<<"$0" && grep -q "/ends.lrc: rewritten (line ends)$" <<<"$0" &&
  grep -q "/bom.lrc: rewritten (byte-order mark)$" <<<"$0" && grep -q "/offset.lrc: rewritten (offset folded into times)$" <<<"$0"' "$out"
run "fmt merged lines" 0 "${prog[@]}" fmt -w --merge "$kd/merge.lrc" && expect "fmt merged lines" has "$out" "merge.lrc: rewritten (merged lines)"
run "fmt headers" 0 "${prog[@]}" fmt "$kd/time.lrc" "$kd/order.lrc" &&
  expect "fmt headers" [ "$out" = "==> $kd/time.lrc <==
[00:01.50]a

==> $kd/order.lrc <==
[00:01.00]a
[00:02.00]b" ]
run "fmt stdin" 0 bash -c "printf '[00:02]b\n[00:01]a\n' | $zolrc fmt -" && expect "fmt stdin" [ "$out" = "$(printf '[00:01.00]a\n[00:02.00]b')" ]
run "fmt -w stdin" 64 "${prog[@]}" fmt -w -
printf '[offset:500]\n[00:01]a\n[00:02]<00:02>b <00:02.5>c\n' >"$kd/move.lrc"
run "fmt --shift" 0 "${prog[@]}" fmt --shift=-0.2 "$kd/move.lrc" &&
  expect "fmt --shift" [ "$out" = "$(printf '[00:00.30]a\n[00:01.30]<00:01.30>b <00:01.80>c')" ]
run "fmt --stretch" 0 "${prog[@]}" fmt --stretch 1.25 "$kd/move.lrc" &&
  expect "fmt --stretch" [ "$out" = "$(printf '[00:00.625]a\n[00:01.875]<00:01.875>b <00:02.50>c')" ]
cp "$kd/move.lrc" "$work/move.orig"
run "fmt --shift below 0" 1 "${prog[@]}" fmt -w --shift=-1 "$kd/move.lrc" &&
  expect "fmt --shift below 0" bash -c 'grep -q "move.lrc: not formatted: a time would fall below 0" <<<"$0" && cmp -s "$1" "$2"' \
    "$err" "$kd/move.lrc" "$work/move.orig"
# A time is seconds, mm:ss, or a number with its unit: s or ms.
for shift in -0.2s -200ms -0:00.2 -0.2; do
  run "fmt --shift=$shift" 0 "${prog[@]}" fmt --shift=$shift "$kd/move.lrc" &&
    expect "fmt --shift=$shift" [ "$out" = "$(printf '[00:00.30]a\n[00:01.30]<00:01.30>b <00:01.80>c')" ]
done
run "fmt --shift=+62s" 0 "${prog[@]}" fmt --shift=+62s "$kd/move.lrc" && expect "fmt --shift=+62s" [ "$out" = "$("${prog[@]}" fmt --shift=+1:02 "$kd/move.lrc")" ]
for bad in "--shift=x" "--shift=nan" "--stretch=0" "--stretch=nan" "--stretch=1e2" "--shift=1:02s" "--shift=ms" "--shift=s" \
  "--shift=1.5sec" "--shift=1e3ms" "--shift=-+1s" "--shift=1.5 s"; do
  run "fmt $bad" 64 "${prog[@]}" fmt "$bad" "$kd/move.lrc"
done

# --encoding NAME applies only to files that are neither UTF-8 nor marked: one name serves a mixed collection.
mix=$work/mixed
mkdir -p "$mix"
printf '[00:01]caf\xc3\xa9\n' >"$mix/utf8.lrc"
printf '[00:01]caf\xe9\n' >"$mix/latin1.lrc"
python3 -c 'import sys; open(sys.argv[1], "wb").write("[00:01]caf\u00e9\n".encode("utf-16"))' "$mix/wide.lrc"
run "check mixed collection" 0 "${prog[@]}" check --encoding windows-1252 "$mix" &&
  expect "check mixed collection" has "$out" "converted to UTF-8: windows-1252 1, UTF-16LE 1"
for f in utf8 latin1 wide; do
  run "parse mixed $f" 0 "${prog[@]}" parse --encoding windows-1252 "$mix/$f.lrc" && expect "parse mixed $f" has "$out" '"text":"café"'
done
# A UTF-8 mark says UTF-8 as well, even before a byte that is not.
printf '\xef\xbb\xbf[00:01]caf\xc3\xa9 \xff\n' >"$mix/marked.lrc"
run "parse marked with a name" 0 "${prog[@]}" parse --text --encoding windows-1252 "$mix/marked.lrc" &&
  expect "parse marked with a name" bash -c '! grep -q "converted" <<<"$0"' "$out"

# Output that cannot be written fails the command, as with cat.
full() {  # full NAME CMD...: stdout is a full disk
  local name=$1
  shift
  "$@" >/dev/full 2>"$work/err" </dev/null
  local got=$?
  err=$(cat "$work/err") out=
  expect "$name" bash -c '[ "$0" -eq 74 ] && grep -q "zolrc: cannot write the output: No space left on device" <<<"$1"' "$got" "$err"
}
full "parse >/dev/full" "${prog[@]}" parse "$example"
full "parse --text >/dev/full" "${prog[@]}" parse --text "$example"
full "detect >/dev/full" "${prog[@]}" detect "$example"
full "title >/dev/full" "${prog[@]}" title "Song ft. A"
full "check >/dev/full" "${prog[@]}" check "$lib"
full "check --json >/dev/full" "${prog[@]}" check --json "$lib"
full "--help >/dev/full" "${prog[@]}" --help
full "--version >/dev/full" "${prog[@]}" --version

# The progress bar, as a person sees it in a terminal: drawn within the width,
# and erased before each problem line and at the end, so nothing is glued to it.
bar_lib=$work/bar_lib
mkdir -p "$bar_lib"
for i in $(seq 100 229); do
  if [ $((i % 40)) -eq 0 ]; then printf 'no tags\n'; else printf '[00:01]ok\n'; fi >"$bar_lib/f$i.lrc"
done
for width in 80 40 16 8; do
  sock=$work/tmux.sock
  tmux -S "$sock" new-session -d -x "$width" -y 40 "bash -c '$zolrc check $bar_lib > /dev/tty; echo EXIT \$?; sleep 60'" 2>/dev/null
  screen=
  for _ in $(seq 1 100); do
    screen=$(tmux -S "$sock" capture-pane -p -J -S - 2>/dev/null)
    grep -q "^EXIT" <<<"$screen" && break
    sleep 0.1
  done
  tmux -S "$sock" kill-server 2>/dev/null
  out=$screen err=
  expect "progress bar at $width columns" python3 -c '
import sys
lines = [l for l in sys.argv[1].splitlines() if l.strip()]
assert lines[-1] == "EXIT 1", lines
problems = [l for l in lines if ": ZOLRC_" in l]
assert len(problems) == 3, lines
for l in problems: assert l.startswith(sys.argv[2] + "/f"), l    # nothing before a line
for l in lines: assert "#" not in l and "/130 files" not in l and "[....." not in l, l  # no bar left over
assert "files 130, ok 127, with warnings 0, failed 3 (ZOLRC_ERR_INVALID 3)" in lines, lines
' "$screen" "$bar_lib"
done

# Word timings in the table and the JSON.
run "parse --text words" 0 "${prog[@]}" parse --text "$example" &&
  expect "parse --text words" bash -c 'grep -qF "       00:17.98   00:18.48                              \"on, \"" <<<"$0"' "$out"
run "parse --words" 0 "${prog[@]}" parse --words "$example" &&
  expect "parse --words" has "$out" '"plain":"Hold on, hold on","words":[{"start_ms":17280,"end_ms":17980,"text":"Hold "},'

# play without a terminal: one line per event, in time order.
printf '[00:00.50]one\n[00:01]<00:01>two <00:01.50>words<00:01.80>\n[00:01]translated\n[00:02]three\n' >"$work/karaoke.lrc"
# Events: what lookup makes current, each line's end (before what starts then), the song's end;
# word texts without their trailing blanks.
# (--no-roles: "translated" stays a line of its own, whose start the line before shares.)
run "play events" 0 "${prog[@]}" play --no-wait --no-roles "$work/karaoke.lrc" &&
  expect "play events" [ "$out" = "00:00.50 line 0 one
00:01.00 line-end 0
00:01.00 line 1 two words
00:01.00 line 2 translated
00:01.00 word 1.0 two
00:01.50 word 1.1 words
00:02.00 line-end 2
00:02.00 line 3 three
00:04.00 line-end 1
00:05.00 line-end 3
00:05.00 song-end" ]
run "play --json" 0 "${prog[@]}" play --no-wait --json "$work/karaoke.lrc" &&
  expect "play --json" python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.argv[1].splitlines()]
assert rows[0] == {"time_ms": 500, "event": "line", "line": 0, "text": "one"}, rows[0]
assert {"time_ms": 1000, "event": "word", "line": 1, "word": 0, "text": "two"} in rows, rows
assert {"time_ms": 2000, "event": "line-end", "line": 2} in rows, rows
assert rows[-1] == {"time_ms": 5000, "event": "song-end"}, rows[-1]
assert len(rows) == 11, len(rows)
' "$out"
# Events are what lookup makes current: a word whose stamp goes back is never current, and one that
# starts before its line (and before the start of play) becomes current with the line.
printf '[00:03.00]lead<00:03.20>x<00:02.90>y\n' >"$work/back.lrc"
run "play stamps backwards" 0 "${prog[@]}" play --no-wait "$work/back.lrc" &&
  expect "play stamps backwards" [ "$out" = "00:03.00 line 0 leadxy
00:03.00 word 0.0 lead
00:03.20 word 0.1 x
00:06.00 line-end 0
00:06.00 song-end" ]
printf '[offset:500][00:01]<00:00.2>a\n' >"$work/early.lrc"
run "play word before its line" 0 "${prog[@]}" play --no-wait "$work/early.lrc" &&
  expect "play word before its line" [ "$out" = "00:00.50 line 0 a
00:00.50 word 0.0 a
00:03.50 line-end 0
00:03.50 song-end" ]
run "play --from" 0 "${prog[@]}" play --no-wait --no-roles --from 1.6 "$work/karaoke.lrc" &&
  expect "play --from" [ "$out" = "00:01.00 line 1 two words
00:01.00 line 2 translated
00:01.50 word 1.1 words
00:02.00 line-end 2
00:02.00 line 3 three
00:04.00 line-end 1
00:05.00 line-end 3
00:05.00 song-end" ]
for from in 1.6s 1600ms 0:01.6 1.6; do
  run "play --from $from" 0 "${prog[@]}" play --no-wait --no-roles --from "$from" "$work/karaoke.lrc" &&
    expect "play --from $from" [ "$out" = "$("${prog[@]}" play --no-wait --no-roles --from 1.6 "$work/karaoke.lrc")" ]
done
run "play --from 1499ms" 0 "${prog[@]}" play --no-wait --no-roles --from 1499ms "$work/karaoke.lrc" &&
  expect "play --from 1499ms" bash -c '[ "$(sed -n 3,4p <<<"$0")" = "$(printf "00:01.00 word 1.0 two\n00:01.50 word 1.1 words")" ]' "$out"
run "play --from between words" 0 "${prog[@]}" play --no-wait --from 0:01.2 "$work/karaoke.lrc" &&
  expect "play --from between words" has "$out" "00:01.00 line 2 [translation of 1] translated
00:01.00 word 1.0 two
00:01.50 word 1.1 words"
# Events wait for their time, scaled: 5 s of song at ten times the speed.
started=$(date +%s%N)
run "play waits" 0 "${prog[@]}" play --speed 10 "$work/karaoke.lrc"
took=$(( ($(date +%s%N) - started) / 1000000 ))
expect "play waits (${took} ms)" bash -c '[ "$0" -ge 400 ] && [ "$0" -lt 2500 ] && [ "$(wc -l <<<"$1")" -eq 11 ]' "$took" "$out"
run "play stdin" 0 bash -c "cat '$work/karaoke.lrc' | $zolrc play --no-wait -" && expect "play stdin" has "$out" "00:02.00 line 3 three"
run "play nothing timed" 2 "${prog[@]}" play "$work/meta.lrc" && expect "play nothing timed" [ -z "$out" ]
# Only finite, plain numbers: strtod alone takes nan and inf, and nan as a time is undefined.
for bad in "--from x" "--from -1" "--speed 0" "--speed fast" "--from nan" "--from nan:00" "--from 1:nan" "--from inf" \
  "--from 0x10" "--from 1e3" "--speed nan" "--speed inf" "--from" "--from 1:00s" "--from 1e3ms" "--from -5ms" "--from ms" \
  "--from 1.5m"; do
  run "play $bad" 64 "${prog[@]}" play $bad "$work/karaoke.lrc" && expect "play $bad" has "$err" "see 'zolrc play --help'"
done
run "play --speed=2" 0 "${prog[@]}" play --no-wait --speed=2 --from=1:00 "$work/karaoke.lrc"

# play in a terminal, as a person sees it: the current line in reverse video
# with its current word bold and underlined; space pauses the clock, right
# seeks 5 s, q quits; the terminal comes back as it was, also after Ctrl-C.
pane() { tmux -S "$tsock" capture-pane -p "$@"; }
wait_for() {  # wait_for TEXT: until the screen shows it (at most 10 s)
  for _ in $(seq 1 100); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done
  return 1
}
for key in q C-c; do
  tsock=$work/play-$key.sock  # a server of its own: the last one may still be on its way out
  tmux -S "$tsock" new-session -d -x 70 -y 16 \
    "bash -c '$zolrc play --from 17.6 $example; echo EXIT \$?; stty -a | grep -o -- \"[-]*echo \" | head -1; sleep 60'"
  wait_for "playing x1"
  sleep 0.5
  out=$(pane -e) err=
  expect "play screen ($key)" bash -c 'grep -qF "$(printf "\033[7m> Hold \033[1;4mon, ")" <<<"$0" && grep -qF "Morning Over the Harbour - The Lamplighters" <<<"$0" && grep -q "^  And the tide is turning back for me" <<<"$0"' "$out"
  tmux -S "$tsock" send-keys Space
  wait_for "paused x1"
  first=$(pane | grep -o "^[0-9:.]* / ")
  sleep 0.4
  out=$(pane) err=
  expect "play pause ($key)" bash -c '[ -n "$0" ] && [ "$0" = "$(grep -o "^[0-9:.]* / " <<<"$1")" ]' "$first" "$out"
  tmux -S "$tsock" send-keys Right
  sleep 0.3
  out=$(pane) err=
  expect "play seek ($key)" bash -c 't=$(grep -o "^00:[0-9.]*" <<<"$1"); a=${0:3:2}${0:6:2}; b=${t:3:2}${t:6:2}; [ $((10#$b - 10#$a)) -eq 500 ]' "$first" "$out"
  tmux -S "$tsock" send-keys "$key"
  wait_for "EXIT"
  out=$(pane) err=
  want=$([ "$key" = q ] && echo 0 || echo 130)
  expect "play quits and restores ($key)" bash -c 'grep -q "^EXIT $0$" <<<"$1" && grep -qx "echo *" <<<"$1" && ! grep -q "paused" <<<"$1"' "$want" "$out"
  tmux -S "$tsock" kill-server 2>/dev/null
done

# Layout: long lines wrap within 40 columns (wide characters take two), and the current line sits
# in the middle of a tall window.
{ printf '[00:00.00]short\n[00:01.00]'; for _ in $(seq 1 30); do printf '星'; done; printf 'END\n'
  printf '[00:02.00]one two three four five six seven eight nine ten eleven twelve\n'; } >"$work/wide.lrc"
tsock=$work/play-wrap.sock
tmux -S "$tsock" new-session -d -x 40 -y 16 "bash -c '$zolrc play --from 1.2 $work/wide.lrc; sleep 60'"
wait_for "playing"
out=$(pane) err=
expect "play wraps at 40 columns" python3 -c '
import sys, unicodedata
rows = sys.argv[1].split("\n")
width = lambda s: sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in s)
assert all(width(r) <= 39 for r in rows), [r for r in rows if width(r) > 39]
current = [i for i, r in enumerate(rows) if r.startswith("> ")][0]
assert rows[current].count("星") == 18 and rows[current + 1] == "  " + "星" * 12 + "END", rows[current:current + 2]
assert any(r.startswith("  one two") for r in rows) and any("twelve" in r and not r.startswith("  one") for r in rows), rows
' "$out"
tmux -S "$tsock" kill-server 2>/dev/null
for i in $(seq 0 99); do printf '[%02d:%02d.00]line %d\n' $((i * 2 / 60)) $((i * 2 % 60)) "$i"; done >"$work/long.lrc"
# In the middle of a long song, at its end, and in a song shorter than the window.
for at in "long.lrc 100.5 line 50" "long.lrc 198.5 line 99" "morning.lrc 0.5 Gulls above the water" "morning.lrc 43 朝の港に"; do
  set -- $at
  song=$work/$1
  [ "$1" = morning.lrc ] && song=$example
  tsock=$work/play-tall-$1-$2.sock  # a server of its own: the last one may still be on its way out
  tmux -S "$tsock" new-session -d -x 60 -y 50 "bash -c '$zolrc play --from $2 $song; sleep 60'"
  wait_for "playing"
  out=$(pane) err=
  expect "play centres the current line ($1 at $2)" python3 -c '
import sys
rows = sys.argv[1].split("\n")
current = [i for i, r in enumerate(rows) if r.startswith("> ")]
assert len(current) == 1 and rows[current[0]].startswith("> " + sys.argv[2]), current
assert current[0] == 2 + (45 - 1) // 2, current  # the window: rows 2 to 46
' "$out" "${*:3}"
  tmux -S "$tsock" kill-server 2>/dev/null
done

# Timing work: ] and } nudge the offset (the lines come earlier), and w writes exactly that change.
printf '[ti:Nudge]\r\n[00:01.00]one\r\n[00:03.00]two\r\n' >"$work/nudge.lrc"
cp "$work/nudge.lrc" "$work/nudge.orig"
tsock=$work/play-nudge.sock
tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --from 2.5 $work/nudge.lrc; sleep 60'"
wait_for "playing"
tmux -S "$tsock" send-keys Space
wait_for "paused"
tmux -S "$tsock" send-keys ']' ']' ']' '}'
wait_for "offset 130 ms (+130, w writes)"
out=$(pane) err=
expect "play nudges the offset" has "$out" "offset 130 ms (+130, w writes)"
tmux -S "$tsock" send-keys w
wait_for "written: [offset:130]"
out=$(pane) err=
expect "play writes one added [offset:]" bash -c 'grep -qF "offset 130 ms" <<<"$2" && ! grep -qF "w writes" <<<"$2" &&
  [ "$(head -c 14 "$0" | od -An -c | tr -s " ")" = "$(printf "[offset:130]\r\n" | od -An -c | tr -s " ")" ] &&
  cmp -s <(tail -c +15 "$0") "$1"' "$work/nudge.lrc" "$work/nudge.orig" "$out"
tmux -S "$tsock" send-keys '[' '{'
wait_for "offset 20 ms (-110, w writes)"
tmux -S "$tsock" send-keys w
wait_for "written: [offset:20]"
expect "play replaces the [offset:] value alone" bash -c '[ "$(head -c 13 "$0")" = "[offset:20]$(printf "\r")" ] &&
  cmp -s <(tail -c +14 "$0") "$1"' "$work/nudge.lrc" "$work/nudge.orig"
tmux -S "$tsock" send-keys q
tmux -S "$tsock" kill-server 2>/dev/null
# Where w would refuse, the status line says so before the key is pressed, and w leaves the file.
refusals=("$root/examples/paper-moons.ttml|TTML has no offset tag" "$work/cues.srt|SRT has no offset tag"
  "$enc_lib/gb18030.lrc|it is not UTF-8" "-|it is standard input")
"${prog[@]}" parse "$root/tests/audio/sylt-frames.mp3" >/dev/null 2>&1 && refusals+=("$root/tests/audio/sylt-frames.mp3|it is an audio file")
printf '1\n00:00:01,000 --> 00:00:02,500\nFirst cue\n' >"$work/cues.srt"
for n in "${!refusals[@]}"; do
  file=${refusals[n]%%|*} why=${refusals[n]#*|}
  tsock=$work/play-refuse-$n.sock  # a server of its own: the last one may still be on its way out
  if [ "$file" = - ]; then
    tmux -S "$tsock" new-session -d -x 120 -y 16 "bash -c 'cat $example | $zolrc play -; sleep 60'"
  else
    cp "$file" "$work/refused.before"
    tmux -S "$tsock" new-session -d -x 120 -y 16 "bash -c '$zolrc play $file; sleep 60'"
  fi
  wait_for "playing"
  tmux -S "$tsock" send-keys Space ']'
  wait_for "(+10, w cannot write it: $why)"
  out=$(pane) err=
  expect "play says w cannot write ($why)" bash -c 'grep -qF "(+10, w cannot write it: $1)" <<<"$0" && ! grep -qF "w write" <<<"$0"' "$out" "$why"
  tmux -S "$tsock" send-keys w
  wait_for "not written: $why"
  out=$(pane) err=
  expect "play w refuses ($why)" bash -c 'grep -qF "not written: $1" <<<"$0" && { [ "$2" = - ] || cmp -s "$2" "$3"; }' "$out" "$why" "$file" "$work/refused.before"
  tmux -S "$tsock" kill-server 2>/dev/null
done

# Moving about: up and down go a line back and on; a and b loop from one line to another; at the
# end, space plays again from the start.
printf '[00:01.00]aa\n[00:03.00]bb\n[00:05.00]cc\n[00:07.00]dd\n' >"$work/moves.lrc"
tsock=$work/play-moves.sock
tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --from 3.5 $work/moves.lrc; sleep 60'"
wait_for "playing"
tmux -S "$tsock" send-keys Space
wait_for "paused"
tmux -S "$tsock" send-keys Down
wait_for "> cc"
out=$(pane) err=
expect "play down goes to the next line" bash -c 'grep -q "^00:05.00 / " <<<"$0"' "$out"
tmux -S "$tsock" send-keys Up Up
wait_for "> aa"
tmux -S "$tsock" send-keys Down a Down b
wait_for "loop 1-2"
tmux -S "$tsock" send-keys Space
wait_for "> cc"
wait_for "> bb"  # past the end of cc (7 s), back to bb
out=$(pane) err=
expect "play loops from b to a" bash -c 'grep -q "^00:0[3-6]\.[0-9]* / " <<<"$0" && grep -q "loop 1-2" <<<"$0"' "$out"
tmux -S "$tsock" send-keys a
sleep 0.2
out=$(pane) err=
expect "play a again ends the loop" bash -c '! grep -q "loop" <<<"$0"' "$out"
tmux -S "$tsock" send-keys Right Right Right
wait_for "ended"
tmux -S "$tsock" send-keys Space
wait_for "playing"
out=$(pane) err=
expect "play at the end plays again" bash -c 'grep -q "^00:0[0-2]\.[0-9]* / " <<<"$0"' "$out"
tmux -S "$tsock" send-keys - -
wait_for "x0.8"
out=$(pane) err=
expect "play - slows down" has "$out" "playing x0.8"
tmux -S "$tsock" send-keys q
tmux -S "$tsock" kill-server 2>/dev/null

# Roles, read by default: a duet with a translation and background vocals.
printf '[ti:Paper Moons]\n[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>\n[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>]\n[00:10.00]Lunas de papel\n[00:12.00]v2: Glass stars\n[00:12.00][tr:de]Gläserne Sterne\n' >"$work/duet.lrc"
run "parse --text roles" 0 "${prog[@]}" parse --text "$work/duet.lrc" &&
  expect "parse --text roles" bash -c 'grep -qF "    0  00:10.00   00:12.00   main       v1     -      <00:10.00>Paper" <<<"$0" &&
    grep -qF "    1  00:10.00   00:12.00   tr of 0    -      -      Lunas de papel" <<<"$0" &&
    grep -qF "    2  00:10.40   00:11.40   bg of 0    -      -      <00:10.40>(paper" <<<"$0" &&
    grep -qF "    4  00:12.00   00:15.00   tr of 3    -      de     Gläserne Sterne" <<<"$0"' "$out"
run "parse roles json" 0 "${prog[@]}" parse "$work/duet.lrc" &&
  expect "parse roles json" has "$out" '"voices":[{"id":"v1"},{"id":"v2"}],"lines":[{"start_ms":10000,"end_ms":12000,"text":"<00:10.00>Paper <00:10.50>moons<00:11.20>","role":"main","parent":-1,"voice":"v1"},'
run "parse --no-roles" 0 "${prog[@]}" parse --no-roles "$work/duet.lrc" &&
  expect "parse --no-roles" bash -c 'grep -qF "\"text\":\"v1: <00:10.00>Paper" <<<"$0" && ! grep -qF "\"role\"" <<<"$0" && ! grep -qF "\"voices\"" <<<"$0"' "$out"
run "play roles events" 0 "${prog[@]}" play --no-wait "$work/duet.lrc" &&
  expect "play roles events" [ "$out" = "00:10.00 line 0 [v1] Paper moons
00:10.00 line 1 [translation of 0] Lunas de papel
00:10.00 word 0.0 Paper
00:10.40 line 2 [background of 0] (paper moons)
00:10.50 word 0.1 moons
00:11.40 line-end 2
00:12.00 line-end 0
00:12.00 line-end 1
00:12.00 line 3 [v2] Glass stars
00:12.00 line 4 [translation of 3, de] Gläserne Sterne
00:15.00 line-end 3
00:15.00 line-end 4
00:15.00 song-end" ]
# Background vocals come at their own start: from a start after theirs they are on screen already,
# and ones that start before their line come with it.
run "play --from after background vocals" 0 "${prog[@]}" play --no-wait --from 10.45 "$work/duet.lrc" &&
  expect "play --from after background vocals" bash -c '[ "$(head -5 <<<"$0")" = "00:10.00 line 0 [v1] Paper moons
00:10.00 line 1 [translation of 0] Lunas de papel
00:10.40 line 2 [background of 0] (paper moons)
00:10.00 word 0.0 Paper
00:10.50 word 0.1 moons" ]' "$out"
printf '[00:10.00]a\n[bg:<00:09.50>early<00:10.50>]\n[00:12.00]b\n' >"$work/bg-early.lrc"
run "play background vocals before their line" 0 "${prog[@]}" play --no-wait "$work/bg-early.lrc" &&
  expect "play background vocals before their line" bash -c '[ "$(head -3 <<<"$0")" = "00:10.00 line 0 a
00:10.00 line 1 [background of 0] early
00:10.50 line-end 1" ]' "$out"
run "play roles json" 0 "${prog[@]}" play --no-wait --json "$work/duet.lrc" &&
  expect "play roles json" has "$out" '{"time_ms":12000,"event":"line","line":4,"role":"translation","parent":3,"lang":"de","text":"Gläserne Sterne"}'
# fmt writes them back in the same conventions, and what it writes reads back the same.
run "fmt roles" 0 "${prog[@]}" fmt "$work/duet.lrc" &&
  expect "fmt roles" [ "$out" = "[ti:Paper Moons]
[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>
[bg:<00:10.40>(paper <00:10.90>moons)<00:11.40>]
[00:10.00]Lunas de papel
[00:12.00]v2: Glass stars
[00:12.00][tr:de]Gläserne Sterne" ]
printf '%s\n' "$out" >"$work/duet-fmt.lrc"
run "fmt roles fixed point" 0 "${prog[@]}" fmt --check "$work/duet-fmt.lrc"
run "fmt --no-roles" 0 "${prog[@]}" fmt --no-roles "$work/duet.lrc" &&
  expect "fmt --no-roles" bash -c 'head -3 <<<"$0" | grep -qxF "[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>]" &&
    grep -qxF "[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>" <<<"$0"' "$out"
# Background stamps move with --shift; a [bg:] among the other tags does not.
printf '[bg:<00:01.00>kept]\n[00:10.00]a\n[bg:<00:10.50>x<00:11.00>]\n' >"$work/bg-shift.lrc"
run "fmt --shift roles" 0 "${prog[@]}" fmt --shift=1 "$work/bg-shift.lrc" &&
  expect "fmt --shift roles" [ "$out" = "[bg:<00:01.00>kept]
[00:11.00]a
[bg:<00:11.50>x<00:12.00>]" ]
# Lines that rule 4 made main at one start would read back as a translation: fmt says so.
printf '[00:11.00][tr:de]a\n[00:11.00][tr:de]b\n' >"$work/tr-only.lrc"
run "fmt roles would change" 1 "${prog[@]}" fmt "$work/tr-only.lrc" &&
  expect "fmt roles would change" bash -c 'grep -qF "would lose something" <<<"$0" && grep -qF "roles: the written lines would read back with other roles" <<<"$0"' "$err"
run "fmt roles --lossy" 0 "${prog[@]}" fmt --lossy "$work/tr-only.lrc" &&
  expect "fmt roles --lossy" [ "$out" = "[00:11.00]a
[00:11.00]b" ]
# check: a [bg:] with no timed line before it is a problem.
lib_roles=$work/roles-lib
mkdir -p "$lib_roles" && printf '[bg:early]\n[00:01.00]a\n' >"$lib_roles/early.lrc"
run "check roles" 0 "${prog[@]}" check "$lib_roles" &&
  expect "check roles" has "$out" "roles: [bg:early] has no timed line before it; kept as a tag"
run "check --no-roles" 0 "${prog[@]}" check --no-roles "$lib_roles" && expect "check --no-roles" bash -c '! grep -qF "roles:" <<<"$0"' "$out"
# In a terminal: the voice before its line, the translation in italics under it, the background
# vocals dimmed; down goes to the next main line, past the lines that go with this one.
tsock=$work/play-roles.sock
tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --from 10.6 $work/duet.lrc; sleep 60'"
wait_for "playing"
tmux -S "$tsock" send-keys Space
wait_for "paused"
out=$(pane -e) err=
expect "play shows roles" python3 -c '
import re, sys
rows = sys.argv[1].split("\n")
def styled(text, code):  # the row that shows text, with SGR code on before it
    row = next(r for r in rows if text in r)
    codes = {c for seq in re.findall(r"\x1b\[([0-9;]*)m", row[:row.index(text)]) for c in seq.split(";")}
    assert code in codes, (text, row)
    return row
assert re.sub(r"\x1b\[[0-9;]*m", "", styled("> v1: Paper", "7")).startswith("> v1: Paper moons")
assert "\x1b[1;4mmoons" in styled("> v1: Paper", "7")
assert re.sub(r"\x1b\[[0-9;]*m", "", styled("Lunas de papel", "3")) == "    Lunas de papel"
assert re.sub(r"\x1b\[[0-9;]*m", "", styled("(paper moons)", "2")) == "    (paper moons)"
assert any(re.sub(r"\x1b\[[0-9;]*m", "", r) == "  v2: Glass stars" for r in rows), rows
' "$out"
tmux -S "$tsock" send-keys Down
wait_for "> v2: Glass stars"
out=$(pane) err=
expect "play down skips the lines that go with one" bash -c 'grep -q "^00:12.00 / " <<<"$0" && grep -qF "    Gläserne Sterne" <<<"$0"' "$out"
tmux -S "$tsock" send-keys Up
wait_for "> v1: Paper"
out=$(pane) err=
expect "play up goes back to the main line" bash -c 'grep -q "^00:10.00 / " <<<"$0"' "$out"
tmux -S "$tsock" send-keys q
tmux -S "$tsock" kill-server 2>/dev/null

# TTML and SRT: read by content everywhere, forced with --format, converted between all three.
ttml=$root/examples/paper-moons.ttml
run "parse reads TTML by content" 0 "${prog[@]}" parse "$ttml" &&
  expect "parse reads TTML by content" bash -c 'grep -qF "\"voices\":[{\"id\":\"v1\"" <<<"$0" && grep -qF "\"role\":\"background\"" <<<"$0"' "$out"
printf '1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst cue\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n<i>Second</i>\r\n' >"$work/cues.srt"
run "parse reads SRT by content" 0 "${prog[@]}" parse "$work/cues.srt" &&
  expect "parse reads SRT by content" has "$out" '{"start_ms":3000,"end_ms":4000,"text":"<i>Second</i>","role":"main","parent":-1}'
run "parse --format lrc reads SRT as LRC" 1 "${prog[@]}" parse --format lrc "$work/cues.srt"
run "parse --format with a bad name" 64 "${prog[@]}" parse --format xml "$work/cues.srt" &&
  expect "parse --format with a bad name" has "$err" "--format takes auto, lrc, ttml, srt, yrc, qrc, krc, lys, lyl or eslrc"
run "convert TTML to LRC" 0 "${prog[@]}" convert --to lrc "$ttml" &&
  expect "convert TTML to LRC" bash -c 'grep -qxF "[00:05.00][tr:es]Estrellas de cristal" <<<"$0" &&
    grep -qxF "[bg:<00:07.00>(so <00:07.50>far)<00:08.40>]" <<<"$0" &&
    grep -qF "note: LRC keeps no voice names or types: 2 voices lose them" <<<"$1"' "$out" "$err"
run "convert to OUT.srt" 0 "${prog[@]}" convert "$ttml" -o "$work/moons.srt" &&
  expect "convert to OUT.srt" bash -c '[ -z "$0" ] && grep -qF "note: SRT keeps no word timings: 16 words not written" <<<"$1" &&
    grep -qF "note: SRT keeps no background lines: 1 not written, nor 1 translations of them" <<<"$1" &&
    [ "$(head -4 "$2")" = "$(printf "1\n00:00:01,000 --> 00:00:04,200\nPaper moons over the harbour\nLunas de papel sobre el puerto")" ]' \
    "$out" "$err" "$work/moons.srt"
cp "$work/moons.srt" "$work/moons.before"
# SRT has no time before 0: an offset that moves one there is written as 0, and said once with its count.
printf '[offset:+500]\n[00:00.20]a\n[00:02.00]b\n' >"$work/early.lrc"
run "convert a time before 0 to SRT" 0 "${prog[@]}" convert --to srt "$work/early.lrc" &&
  expect "convert a time before 0 to SRT" bash -c '[ "$(head -3 <<<"$0")" = "$(printf "1\n00:00:00,000 --> 00:00:01,500\na")" ] &&
    grep -qxF "zolrc: $2: note: SRT has no time before 0, so times before it are written as 0: 1" <<<"$1" &&
    ! grep -qF "at other times" <<<"$1"' "$out" "$err" "$work/early.lrc"
run "convert never overwrites" 1 "${prog[@]}" convert "$work/cues.srt" -o "$work/moons.srt" &&
  expect "convert never overwrites" bash -c 'grep -qF "it exists (--force replaces it)" <<<"$0" && cmp -s "$1" "$2"' "$err" \
    "$work/moons.srt" "$work/moons.before"
# An OUT that exists is found before anything else: the refusal alone, not the notes of a conversion
# that is then not written.
ln -sf "$work/nowhere.srt" "$work/dangling-out.srt"
for taken in moons.srt dangling-out.srt; do
  run "convert refuses $taken first" 1 "${prog[@]}" convert "$ttml" -o "$work/$taken" &&
    expect "convert refuses $taken first" bash -c '[ -z "$0" ] && [ "$1" = "zolrc: $2: not written: it exists (--force replaces it)" ]' \
      "$out" "$err" "$work/$taken"
done
expect "convert refuses first, the file as it was" cmp -s "$work/moons.srt" "$work/moons.before"
# An empty title or artist reads back from TTML or SRT as none: the note says that, and not that
# it was not written.
printf '[ti:]\n[ar:]\n[al:Kept]\n[00:01.00]a\n' >"$work/empty-meta.lrc"
for to in ttml srt; do
  run "convert empty metadata to $to" 0 "${prog[@]}" convert --to $to -o "$work/empty-meta.$to" "$work/empty-meta.lrc" && notes=$err &&
    run "convert empty metadata to $to, read back" 0 "${prog[@]}" parse "$work/empty-meta.$to" && err=$notes &&
    expect "convert empty metadata to $to" bash -c 'grep -qxF "zolrc: $2: note: ${3^^} keeps no empty metadata: ti, ar read back as not set" <<<"$1" &&
      ! grep -qF "ti, ar not written" <<<"$1" && ! grep -qF "\"ti\":" <<<"$0" && ! grep -qF "\"ar\":" <<<"$0"' \
      "$out" "$err" "$work/empty-meta.lrc" "$to"
done
run "convert --force" 0 "${prog[@]}" convert --force "$work/cues.srt" -o "$work/moons.srt" &&
  expect "convert --force" bash -c '[ "$(head -3 "$0")" = "$(printf "1\n00:00:01,000 --> 00:00:02,500\nFirst cue")" ]' "$work/moons.srt"
# LRC with roles through TTML and back: the same lines, nothing said lost.
run "convert LRC to TTML" 0 "${prog[@]}" convert "$example" -o "$work/morning.ttml" &&
  expect "convert LRC to TTML says the offset went into the times" has "$err" "TTML keeps no offset"
run "convert TTML to TTML" 0 "${prog[@]}" convert --to ttml "$work/morning.ttml" &&
  expect "convert TTML to TTML loses nothing" bash -c '[ -z "$1" ] && cmp -s <(printf "%s\n" "$0") "$2"' "$out" "$err" "$work/morning.ttml"
run "convert --ttml-inline" 0 "${prog[@]}" convert --ttml-inline --to ttml "$ttml" &&
  expect "convert --ttml-inline" bash -c '[ -z "$1" ] && ! grep -q "<iTunesMetadata" <<<"$0" &&
    grep -qF "<span ttm:role=\"x-translation\" xml:lang=\"es\">Lunas de papel sobre el puerto</span>" <<<"$0"' "$out" "$err"
run "convert --ttml-inline to another format" 64 "${prog[@]}" convert --ttml-inline --to lrc "$ttml" &&
  expect "convert --ttml-inline to another format" has "$err" "--ttml-inline is for a TTML target"
# Words whose ends pass the next word's start are cut there on reading: said, with their count.
printf '<tt xmlns="http://www.w3.org/ns/ttml"><body><p begin="1s" end="5s"><span begin="1s" end="3s">a</span><span begin="2s" end="4s">b</span><span begin="3s" end="5s">c</span></p></body></tt>' >"$work/overlap.ttml"
run "convert names cut word ends" 0 "${prog[@]}" convert --to ttml "$work/overlap.ttml" &&
  expect "convert names cut word ends" has "$err" "overlap.ttml: note: word ends cut at the next word: 2"
# Every metadata value of a TTML file goes through TTML and LRC; SRT counts what it cannot hold.
printf '<tt xmlns="http://www.w3.org/ns/ttml" xmlns:amll="http://www.example.com/ns/amll"><head><metadata><amll:meta key="musicName" value="T"/><amll:meta key="musicName" value="T2"/><amll:meta key="artists" value="A"/><amll:meta key="artists" value="B"/><amll:meta key="album" value="X"/><amll:meta key="album" value="Y"/></metadata></head><body><p begin="1s" end="2s">a</p></body></tt>' >"$work/meta.ttml"
run "convert keeps every metadata value in TTML" 0 "${prog[@]}" convert --to ttml "$work/meta.ttml" &&
  expect "convert keeps every metadata value in TTML" bash -c '[ -z "$1" ] && [ "$(grep -c "<amll:meta" <<<"$0")" = 5 ] &&
    grep -qF "<amll:meta key=\"album\" value=\"Y\"/>" <<<"$0"' "$out" "$err"
run "convert keeps every metadata value in LRC" 0 "${prog[@]}" convert --to lrc "$work/meta.ttml" &&
  expect "convert keeps every metadata value in LRC" bash -c '! grep -q "no such" <<<"$1" && grep -qxF "[ar:A/B]" <<<"$0" && grep -qxF "[album:Y]" <<<"$0" &&
    grep -qxF "[artists:B]" <<<"$0" && grep -qxF "[musicName:T2]" <<<"$0"' "$out" "$err"
run "convert counts the metadata SRT cannot hold" 0 "${prog[@]}" convert --to srt "$work/meta.ttml" &&
  expect "convert counts the metadata SRT cannot hold" has "$err" "note: SRT keeps no such tags: 4 other tags not written"
run "convert to JSON" 0 "${prog[@]}" convert --to json "$ttml" && expect "convert to JSON" has "$out" '"role":"translation","parent":0,"lang":"es"'
# --plain: LRC for players that know only lines (older players, ffmpeg's reader): line times and
# plain texts, a translation after its line at its time, a background line at its own start, and a
# note for each thing left out.
run "convert --plain" 0 "${prog[@]}" convert --to lrc --plain "$ttml" &&
  expect "convert --plain" bash -c '[ "$0" = "[ti:Paper Moons]
[00:01.00]Paper moons over the harbour
[00:01.00]Lunas de papel sobre el puerto
[00:05.00]Glass stars
[00:05.00]Estrellas de cristal
[00:07.00](so far)
[00:07.00](tan lejos)
[00:09.50]Hold on, hold on
[00:09.50]Aguanta, aguanta" ] && [ "$(sed "s/^zolrc: [^:]*: note: //" <<<"$1")" = "plain LRC writes background lines as lines of their own: 1 written so
plain LRC writes translations and romanizations as lines at their line'"'"'s time: 4 written so
plain LRC keeps no word timings: 16 words not written
plain LRC keeps no voices on these lines: 3 lines lose theirs
plain LRC keeps no voice names or types: 2 voices lose them
plain LRC keeps no languages on these lines: 4 lines lose theirs
plain LRC keeps no line ends of their own: 8 lines end otherwise when read back" ]' "$out" "$err"
# Read back as a player without roles reads it, it has every line of the source at its start, with
# its plain text; escapes and texts with '<' stay as they were.
printf '[00:01.00]v1: <00:01.00>a \\[b] <00:01.50>c<d<00:02.00>\n[bg:<00:01.20>(x)<00:01.40>]\n[00:01.00][tr:de]A\n[00:03.00]e\n' >"$work/plain-src.lrc"
for src in "$ttml" "$work/duet.lrc" "$work/plain-src.lrc" "$example"; do
  run "convert --plain reads back ($(basename "$src"))" 0 "${prog[@]}" convert --to lrc --plain -o "$work/plain-out.lrc" --force "$src" &&
    run "convert --plain reads back ($(basename "$src")), source" 0 "${prog[@]}" parse --words "$src" && source=$out &&
    run "convert --plain reads back ($(basename "$src")), result" 0 "${prog[@]}" parse --words --no-roles --format lrc "$work/plain-out.lrc" &&
    expect "convert --plain reads back ($(basename "$src"))" python3 -c '
import json, sys
src, got = (json.loads(a) for a in sys.argv[1:3])
line = lambda l: (l["start_ms"], l.get("plain", l["text"]))
assert [line(l) for l in src["lines"]] == [line(l) for l in got["lines"]], ([line(l) for l in src["lines"]], [line(l) for l in got["lines"]])
assert not any(l.get("words") for l in got["lines"]) and "<0" not in open(sys.argv[3]).read(), got
' "$source" "$out" "$work/plain-out.lrc"
done
run "convert --plain to SRT" 64 "${prog[@]}" convert --to srt --plain "$ttml" && expect "convert --plain to SRT" has "$err" "--plain is for LRC"
if command -v ffmpeg >/dev/null; then
  # ffmpeg's LRC reader, a client that knows only lines, shows the texts and nothing of the conventions.
  "${prog[@]}" convert --to lrc --plain -o "$work/plain-ff.lrc" --force "$ttml" 2>/dev/null
  run "ffmpeg reads --plain" 0 ffmpeg -loglevel error -i "$work/plain-ff.lrc" -f srt - &&
    expect "ffmpeg reads --plain" bash -c 'grep -qxF "Paper moons over the harbour" <<<"$0" && grep -qxF "(so far)" <<<"$0" &&
      ! grep -qE "<[0-9]|v[12]:|\[(tr|bg):|tr:es" <<<"$0"' "$out"
else
  echo "SKIP ffmpeg reads --plain: no ffmpeg (scripts/deps.sh --fixtures installs it)"
fi
run "convert without a target" 64 "${prog[@]}" convert "$ttml" && expect "convert without a target" has "$err" "needs --to"
run "convert to an unknown extension" 64 "${prog[@]}" convert "$ttml" -o "$work/x.docx" &&
  expect "convert to an unknown extension" has "$err" "OUT's extension names no format"
# Every extension of the engine's table names its format: .txt is LRC.
run "convert to .txt" 0 "${prog[@]}" convert "$ttml" -o "$work/x.txt" &&
  expect "convert to .txt writes LRC" grep -q '^\[00:' "$work/x.txt"
run "convert --to a name in capitals" 0 "${prog[@]}" convert --to SRT "$ttml" && expect "convert --to SRT" has "$out" " --> "
run "convert --to an unknown name" 64 "${prog[@]}" convert --to docx "$ttml" &&
  expect "convert --to an unknown name lists the formats" has "$err" "--to takes lrc, ttml, srt, yrc, qrc, krc, lys, lyl, eslrc or json"
run "convert a missing file" 4 "${prog[@]}" convert --to srt "$work/none.ttml"
printf '<tt xmlns="http://www.w3.org/ns/ttml"><body><p begin="1s">a</p></body>' >"$work/broken.ttml"
run "convert a broken TTML" 1 "${prog[@]}" convert --to lrc "$work/broken.ttml" && expect "convert a broken TTML" has "$err" "TTML: "
mkdir -p "$work/formats"
cp "$ttml" "$work/formats/good.ttml"
cp "$work/broken.ttml" "$work/formats/"
printf '1\n00:00:01,000 --> 00:00:02,000\nok\n\n2\n00:00:0x,000 --> 00:00:04,000\nbad\n' >"$work/formats/skip.srt"
run "check takes TTML and SRT" 1 "${prog[@]}" check "$work/formats" &&
  expect "check takes TTML and SRT" bash -c 'grep -qF "broken.ttml: ZOLRC_ERR_INVALID (TTML: " <<<"$0" &&
    grep -qF "skip.srt: ZOLRC_OK, 1 problem" <<<"$0" && grep -qF "srt: cue skipped, no timing at line 6" <<<"$0" &&
    ! grep -q "good.ttml" <<<"$0" && grep -qF "files 3, ok 1, with warnings 1, failed 1" <<<"$0"' "$out"
run "fmt refuses TTML" 1 "${prog[@]}" fmt "$ttml" && expect "fmt refuses TTML" has "$err" "it is TTML (zolrc convert --to lrc writes it as LRC)"

# The word-timed dialects: read by content, played, converted from each to each other, refused by fmt, checked.
mkdir -p "$work/dialects"
d=$work/dialects
printf '[ti:Song]\n{"t":0,"c":[{"tx":"Lyrics: "},{"tx":"Someone"}]}\n[1000,2000](1000,500,0)Hel(1500,500,0)lo (x)\n[1200,600](1200,600,0)(ooh)\n[4000,1000](4000,1000,0)end\n' >"$d/song.yrc"
printf '[ti:Song]\n[1000,2000]Hel(1000,500)lo(1500,500)\n[4000,1000]end(4000,1000)\n' >"$d/song.qrc"
printf '[ti:Song]\n[1000,2000]<0,500,0>Hel<500,500,0>lo\n[4000,1000]<0,1000,0>end\n' >"$d/song.krc"
printf '[ti:Song]\n[4]Hel(1000,500)lo(1500,500)\n[8](ooh)(1200,600)\n[5]end(4000,1000)\n' >"$d/song.lys"
printf '[type:LyricifyLines]\n[ti:Song]\n[1000,3000]Hello\n[4000,5000]end\n' >"$d/song.lyl"
printf '[ti:Song]\n[00:01.00]Hel[00:01.50]lo[00:02.00]\n[00:04.00]end[00:05.00]\n' >"$d/song.eslrc"
run "parse reads YRC by content" 0 "${prog[@]}" parse --words "$d/song.yrc" &&
  expect "parse reads YRC by content" bash -c 'grep -qF "\"text\":\"Lyrics: Someone\"" <<<"$0" &&
    grep -qF "{\"start_ms\":1500,\"end_ms\":2000,\"text\":\"lo (x)\"}" <<<"$0" && grep -qF "\"role\":\"background\",\"parent\":1" <<<"$0"' "$out"
run "parse --format lys reads a QRC line" 0 "${prog[@]}" parse --format lys "$d/song.qrc" && expect "parse --format lys reads a QRC line" has "$out" '"text":"<00:01.00>Hel<00:01.50>lo<00:02.00>"'
run "play a LYS file" 0 "${prog[@]}" play --no-wait "$d/song.lys" &&
  expect "play a LYS file" [ "$out" = "00:01.00 line 0 [v1] Hello
00:01.00 word 0.0 Hel
00:01.20 line 1 [background of 0, v2] (ooh)
00:01.50 word 0.1 lo
00:01.80 line-end 1
00:02.00 line-end 0
00:04.00 line 2 [v2] end
00:04.00 word 2.0 end
00:05.00 line-end 2
00:05.00 song-end" ]
for from in yrc qrc krc lys lyl eslrc; do
  for to in yrc qrc krc lys lyl eslrc; do
    run "convert $from to $to" 0 "${prog[@]}" convert "$d/song.$from" -o "$d/$from-to.$to" &&
      expect "convert $from to $to reads back" "${prog[@]}" parse --format "$to" "$d/$from-to.$to"
  done
done
expect "convert YRC to QRC" bash -c '[ "$(cat "$0")" = "$(printf "[ti:Song]\n[0,1000]Lyrics: Someone\n[1000,2000]Hel(1000,500)lo (x)(1500,500)\n[1200,600](ooh)(1200,600)\n[4000,1000]end(4000,1000)")" ]' "$d/yrc-to.qrc"
expect "convert LYS to YRC" bash -c '[ "$(cat "$0")" = "$(printf "[ti:Song]\n[1000,1000](1000,500,0)Hel(1500,500,0)lo\n[1200,600](1200,600,0)\xEF\xBC\x88ooh\xEF\xBC\x89\n[4000,1000](4000,1000,0)end")" ]' "$d/lys-to.yrc"
run "convert names what a dialect cannot hold" 0 "${prog[@]}" convert --to lys "$d/song.yrc" &&
  expect "convert names what a dialect cannot hold" bash -c 'grep -qF "note: LYS times lines by their words: 1 lines without words written as one word each" <<<"$0"' "$err"
run "convert names YRC's parentheses" 0 "${prog[@]}" convert --to yrc "$d/song.yrc" &&
  expect "convert names YRC's parentheses" bash -c 'grep -qF "note: YRC has no escape: ( and ) written as" <<<"$0" && grep -qF "in 2 lines" <<<"$0"' "$err"
run "convert names brackets added" 0 "${prog[@]}" convert --to eslrc "$d/song.lys" &&
  expect "convert names brackets added" bash -c '! grep -q "brackets added" <<<"$0"' "$err"
printf '[ti:x]\n[00:01.00]v1: one\n[bg:<00:01.20>ooh<00:01.50>]\n' >"$d/bg.lrc"
run "convert names brackets added to a background line" 0 "${prog[@]}" convert --to qrc "$d/bg.lrc" &&
  expect "convert names brackets added to a background line" bash -c 'grep -qF "note: QRC marks background lines by brackets: 1 written with brackets added" <<<"$0" &&
    grep -qxF "[1200,300](ooh)(1200,300)" <<<"$1"' "$err" "$out"
printf '[0,1000](0,300,0)a(200,100,0)b\n' >"$d/overlap.yrc"
run "convert names the word ends a reading cut" 0 "${prog[@]}" convert --to lrc "$d/overlap.yrc" &&
  expect "convert names the word ends a reading cut" has "$err" "overlap.yrc: note: word ends cut at the next word: 1"
run "fmt refuses a dialect" 1 "${prog[@]}" fmt "$d/song.qrc" && expect "fmt refuses a dialect" has "$err" "it is QRC (zolrc convert --to lrc writes it as LRC)"
# ESLRC of mostly line-timed lyrics looks like LRC: its name tells it, in every command, and
# convert says so when it writes one; read as LRC, its word-timed line would be lines of one word.
mkdir -p "$d/named"
run "convert to ESLRC that looks like LRC" 0 "${prog[@]}" convert "$example" -o "$d/named/morning.eslrc" &&
  expect "convert to ESLRC that looks like LRC" has "$err" "note: this ESLRC is told from other formats only by its name: keep the .eslrc extension, or read it with --format eslrc"
run "parse ESLRC by its name" 0 "${prog[@]}" parse "$d/named/morning.eslrc" &&
  expect "parse ESLRC by its name" has "$out" '"line_count":9,'
run "fmt refuses ESLRC by its name" 1 "${prog[@]}" fmt "$d/named/morning.eslrc" &&
  expect "fmt refuses ESLRC by its name" has "$err" "it is ESLRC (zolrc convert --to lrc writes it as LRC)"
cp "$d/named/morning.eslrc" "$d/named/morning.lrc"
run "an LRC name does not force LRC" 0 "${prog[@]}" parse "$d/named/morning.lrc" &&
  expect "an LRC name does not force LRC" has "$out" '"line_count":13,'
printf 'krc1\001\002\003' >"$d/locked.krc"
printf '[0,1000](0,1000,0)ok\nnot a line\n' >"$d/skip.yrc"
run "check takes the dialects" 1 "${prog[@]}" check "$d" &&
  expect "check takes the dialects" bash -c 'grep -qF "locked.krc: ZOLRC_ERR_INVALID (KRC: encrypted; decrypt it first)" <<<"$0" &&
    grep -qF "skip.yrc: ZOLRC_OK, 1 problem" <<<"$0" && grep -qF "yrc: line skipped at line 2" <<<"$0" && ! grep -q "song.yrc" <<<"$0"' "$out"

# Audio files: the lyrics in their tags (fixtures in tests/audio), when the program has the tag reader.
audio=$root/tests/audio
if "${prog[@]}" extract --help >/dev/null 2>&1 && ! "${prog[@]}" extract "$audio/lyrics.ogg" 2>&1 | grep -q "without the tag reader"; then
  run "parse audio" 0 "${prog[@]}" parse --text "$audio/sylt-uslt.mp3" &&
    expect "parse audio" bash -c 'grep -qF "    0  00:10.00   00:12.00   main       -      -      Paper <00:10.50>moons" <<<"$0"' "$out"
  run "parse --payload" 0 "${prog[@]}" parse --payload 1 "$audio/sylt-uslt.mp3" && expect "parse --payload" has "$out" '"ti":"Paper Moons"'
  run "parse --payload missing" 1 "${prog[@]}" parse --payload 5 "$audio/sylt-uslt.mp3" &&
    expect "parse --payload missing" has "$err" "ZOLRC_ERR_INVALID: no payload 5"
  run "parse --payload on LRC" 1 "${prog[@]}" parse --payload 0 "$example" && expect "parse --payload on LRC" has "$err" "--payload is for audio files"
  run "parse audio unsynced" 2 "${prog[@]}" parse "$audio/uslt-plain.mp3" &&
    expect "parse audio unsynced" bash -c '[ -z "$0" ] && grep -qF "ZOLRC_ERR_EMPTY: no synced lyrics" <<<"$1"' "$out" "$err"
  run "detect audio" 0 "${prog[@]}" detect "$audio/synced.opus" && expect "detect audio" [ "$out" = lrc ]
  run "detect audio unsynced" 1 "${prog[@]}" detect "$audio/uslt-plain.mp3" && expect "detect audio unsynced" [ "$out" = "not lrc" ]
  run "play audio" 0 "${prog[@]}" play --no-wait "$audio/sylt-frames.mp3" &&
    expect "play audio" [ "$out" = "00:00.72 line 0 Eins
00:01.44 line-end 0
00:01.44 line 1 Zwei
00:04.44 line-end 1
00:04.44 song-end" ]
  run "extract --list" 0 "${prog[@]}" extract --list "$audio/lyrics.flac" &&
    expect "extract --list" [ "$out" = "$(printf '0\tVorbis comment\tLYRICS\t\t\tsynced\n1\tVorbis comment\tUNSYNCEDLYRICS\t\t\tunsynced')" ]
  run "extract" 0 "${prog[@]}" extract "$audio/sylt-uslt.mp3" &&
    expect "extract" [ "$out" = "$(printf '[00:10.00]Paper <00:10.50>moons\n[00:12.00]Glass <00:12.40>stars')" ]
  run "extract unsynced" 0 "${prog[@]}" extract "$audio/uslt-plain.mp3" &&
    expect "extract unsynced" bash -c '[ "$0" = "$(printf "Paper moons\nGlass stars")" ] && grep -qF "note: no synced lyrics" <<<"$1"' "$out" "$err"
  run "extract none" 1 "${prog[@]}" extract "$audio/none.mp3" && expect "extract none" has "$err" "no lyrics"
  # A payload chosen by its number is written as the automatic choice writes it: unsynced text as it
  # is, with a note, never read as LRC that fails.
  for song in "1 lyrics.flac UNSYNCEDLYRICS" "0 uslt-plain.mp3 USLT eng"; do
    set -- $song
    run "extract --payload $1 of unsynced text ($2)" 0 "${prog[@]}" extract --payload "$1" -o "$work/unsynced-$2.txt" "$audio/$2" &&
      expect "extract --payload $1 of unsynced text ($2)" bash -c '[ "$(cat "$0")" = "$(printf "Paper moons\nGlass stars")" ] &&
        [ "$1" = "zolrc: $2: note: no time tags; the unsynced text of payload $3 ($4) as it is" ]' \
        "$work/unsynced-$2.txt" "$err" "$audio/$2" "$1" "${*:3}"
  done
  run "extract --list without lyrics" 1 "${prog[@]}" extract --list "$audio/none.mp3" &&
    expect "extract --list without lyrics" bash -c '[ -z "$0" ] && [ "$1" = "zolrc: $2: no lyrics" ]' "$out" "$err" "$audio/none.mp3"
  run "extract -o" 0 "${prog[@]}" extract -o "$work/ex.lrc" "$audio/lyrics.m4a" &&
    expect "extract -o" bash -c 'head -1 "$0" | grep -qxF "[ti:Paper Moons]" && [ -z "$(ls -a "$(dirname "$0")" | grep zolrc-)" ]' "$work/ex.lrc"
  cp "$work/ex.lrc" "$work/ex.keep"
  run "extract -o never overwrites" 1 "${prog[@]}" extract -o "$work/ex.lrc" "$audio/sylt-frames.mp3" &&
    expect "extract -o never overwrites" bash -c 'grep -qF "it exists (--force replaces it)" <<<"$0" && cmp -s "$1" "$2"' "$err" "$work/ex.lrc" "$work/ex.keep"
  run "extract -o refuses first" 1 "${prog[@]}" extract -o "$work/ex.lrc" "$audio/uslt-plain.mp3" &&
    expect "extract -o refuses first" bash -c '[ "$0" = "zolrc: $1: not written: it exists (--force replaces it)" ] && cmp -s "$1" "$2"' \
      "$err" "$work/ex.lrc" "$work/ex.keep"
  run "extract --force" 0 "${prog[@]}" extract --force -o "$work/ex.lrc" "$audio/sylt-frames.mp3" &&
    expect "extract --force" [ "$(cat "$work/ex.lrc")" = "$(printf '[00:00.72]Eins\n[00:01.44]Zwei')" ]
  run "extract not audio" 1 "${prog[@]}" extract "$example" && expect "extract not audio" has "$err" "not an audio file TagLib reads"
  # check over a music folder: each song's lyrics, its lyrics files and where its lyrics come from,
  # late lyrics, a summary of the songs.
  music=$work/music
  mkdir -p "$music" && for f in sylt-uslt.mp3 sylt-frames.mp3 uslt-plain.mp3 none.mp3 lyrics.flac lyrics.ogg synced.opus \
    lyrics.m4a uslt.wav; do cp "$audio/$f" "$music/"; done
  printf '[00:00.05]early enough\n' >"$music/uslt-plain.lrc"
  run "check music" 0 "${prog[@]}" check "$music" &&
    expect "check music" bash -c 'grep -qxF "$1/sylt-uslt.mp3: audio: synced lyrics (SYLT eng, USLT eng); no lyrics file; source: tags (synced)" <<<"$0" &&
      grep -qxF "$1/uslt-plain.mp3: audio: unsynced lyrics (USLT eng); lyrics file uslt-plain.lrc; source: uslt-plain.lrc (synced)" <<<"$0" &&
      grep -qxF "$1/none.mp3: audio: no lyrics; no lyrics file; source: none" <<<"$0" &&
      grep -qF "$1/lyrics.flac: warning: the lyrics'"'"' last line starts at 00:12.00, after the song'"'"'s end at 00:00.10" <<<"$0" &&
      ! grep -qF "uslt-plain.mp3: warning" <<<"$0" &&
      grep -qxF "songs 9: synced lyrics 8 (tags 7, files 1), unsynced 0, none 1, unreadable 0; with lyrics files 1; lyrics past the song'"'"'s end 7" <<<"$0" &&
      grep -qxF "files 10, ok 3, with warnings 7, failed 0" <<<"$0"' "$out" "$music"
  # The JSON says of each song what the text says: its payloads, its sidecar, its late lyrics.
  run "check music json" 0 "${prog[@]}" check --json "$music" &&
    expect "check music json" python3 -c '
import json, sys
rows = {r["path"].rsplit("/", 1)[1]: r for r in map(json.loads, sys.argv[1].splitlines())}
assert len(rows) == 10, sorted(rows)
song = rows["sylt-uslt.mp3"]["song"]
assert song["lyrics"] == "synced" and not song["sidecar"] and song["past_end"], song
assert [(p["payload"], p["kind"], p["key"], p["lang"], p["desc"], p["synced"]) for p in song["payloads"]] == [(0, "SYLT", "SYLT", "eng", "words", True), (1, "USLT", "USLT", "eng", "lrc", True)], song
assert [p["text"] for p in rows["sylt-uslt.mp3"]["problems"]] == ["the lyrics\x27 last line starts at 00:12.00, after the song\x27s end at 00:00.288 (lyrics of another version?)"], rows["sylt-uslt.mp3"]
assert rows["uslt-plain.mp3"]["song"]["lyrics"] == "unsynced" and rows["uslt-plain.mp3"]["song"]["sidecar"], rows["uslt-plain.mp3"]
assert rows["uslt-plain.mp3"]["song"]["files"] == ["uslt-plain.lrc"], rows["uslt-plain.mp3"]
assert rows["uslt-plain.mp3"]["song"]["source"] == {"from": "file", "file": "uslt-plain.lrc", "synced": True}, rows["uslt-plain.mp3"]
assert song["source"] == {"from": "tags", "synced": True} and song["files"] == [], song
assert rows["none.mp3"]["song"] == {"lyrics": "none", "payloads": [], "sidecar": False, "files": [], "source": {"from": "none", "synced": False}, "duration_ms": 288, "past_end": False}, rows["none.mp3"]
assert rows["uslt-plain.lrc"]["line_count"] == 1, rows["uslt-plain.lrc"]
' "$out"
  # A song is read through its tags, never as text: a file whose name says audio and whose bytes
  # are not, or a song cut short, is a failed file with the reason, and the summary counts it.
  bad_music=$work/bad-music
  mkdir -p "$bad_music"
  head -c 3000 /dev/urandom >"$bad_music/random.mp3"
  printf 'Paper moons\n[00:01]over the harbour\n' >"$bad_music/text.mp3"
  : >"$bad_music/empty.ogg"
  head -c 200 "$audio/lyrics.flac" >"$bad_music/cut.flac"
  run "check songs that are not" 1 "${prog[@]}" check "$bad_music" &&
    expect "check songs that are not" bash -c 'for f in cut.flac empty.ogg random.mp3 text.mp3; do
        grep -qxF "$1/$f: audio: ZOLRC_ERR_INVALID (not an audio file TagLib reads)" <<<"$0" || exit 1; done &&
      ! grep -qF "bare:" <<<"$0" && [ "$(wc -l <<<"$0")" = 6 ] &&
      grep -qxF "files 4, ok 0, with warnings 0, failed 4 (ZOLRC_ERR_INVALID 4)" <<<"$0" &&
      grep -qxF "songs 4: synced lyrics 0 (tags 0, files 0), unsynced 0, none 0, unreadable 4; with lyrics files 0; lyrics past the song'"'"'s end 0" <<<"$0"' \
      "$out" "$bad_music"
  run "check songs that are not, json" 1 "${prog[@]}" check --json "$bad_music" "$bad_music/text.mp3" &&
    expect "check songs that are not, json" python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.argv[1].splitlines()]
assert len(rows) == 5, rows
for r in rows:
    assert r["status_name"] == "ZOLRC_ERR_INVALID" and r["error"] == "not an audio file TagLib reads", r
    assert r["song"]["lyrics"] == "unreadable" and r["problems"] == [], r
' "$out"
  run "check --quiet a song that is not" 1 "${prog[@]}" check --quiet "$bad_music/text.mp3" "$music/none.mp3" &&
    expect "check --quiet a song that is not" bash -c '[ "$(head -1 <<<"$0")" = "$1/text.mp3: audio: ZOLRC_ERR_INVALID (not an audio file TagLib reads)" ] &&
      ! grep -qF none.mp3 <<<"$0"' "$out" "$bad_music"
  # Lyrics inside a song have the problems that the same lyrics have in a file, in the same places,
  # named by their payload.
  printf ' x\n[00:01]a\n[ti:a]\n[ti:b]\n[00:02]b\n[bad tag\n y\n' >"$work/inside.lrc"
  python3 - "$audio/none.mp3" "$work/inside.mp3" "$work/inside.lrc" <<'PY'
import sys
src, dst, lyrics = sys.argv[1:]
data = open(src, "rb").read()
size = (data[6] & 127) << 21 | (data[7] & 127) << 14 | (data[8] & 127) << 7 | (data[9] & 127)
syncsafe = lambda n: bytes([n >> 21 & 127, n >> 14 & 127, n >> 7 & 127, n & 127])
body = b"\x03eng\x00" + open(lyrics, "rb").read()  # UTF-8, English, no description
frame = b"USLT" + syncsafe(len(body)) + b"\x00\x00" + body
open(dst, "wb").write(b"ID3\x04\x00\x00" + syncsafe(len(frame)) + frame + data[10 + size:])
PY
  run "check lyrics in a file" 0 "${prog[@]}" check "$work/inside.lrc" && as_file=$out
  run "check lyrics in a song" 0 "${prog[@]}" check "$work/inside.mp3" &&
    expect "check lyrics in a song" bash -c 'want=$(grep "^  " <<<"$0" | sed "s|inside.lrc|inside.mp3 [payload 0, USLT eng]|") &&
      [ "$(grep -c "^  " <<<"$0")" = 4 ] && [ "$(grep "^  " <<<"$1")" = "$want" ] &&
      grep -qxF "$2/inside.mp3 [payload 0, USLT eng]: ZOLRC_OK, 4 problems" <<<"$1" &&
      grep -qxF "files 1, ok 0, with warnings 1, failed 0" <<<"$1"' "$as_file" "$out" "$work"
  run "check lyrics in a file, json" 0 "${prog[@]}" check --json "$work/inside.lrc" && as_file=$out
  run "check lyrics in a song, json" 0 "${prog[@]}" check --json "$work/inside.mp3" &&
    expect "check lyrics in a song, json" python3 -c '
import json, sys
file, song = json.loads(sys.argv[1]), json.loads(sys.argv[2])
inside = [p for p in song["problems"] if p.pop("payload", None) == 0]
assert len(inside) == 4 and inside == file["problems"], (inside, file["problems"])
' "$as_file" "$out"
  # fmt leaves audio files alone: they are not among the files it walks.
  run "fmt skips audio" 0 "${prog[@]}" fmt --check "$music" && expect "fmt skips audio" bash -c '! grep -q "mp3" <<<"$0$1"' "$out" "$err"
  # A song's lyrics, wherever they are. The files that go with a song, as find lists them: by
  # format (the richest first), without a language part before with one, beside the song before in
  # Lyrics/, its own case before another, then byte order; never a name that only starts like the
  # song's, one in another folder, a folder or a link to nothing named as a lyrics file.
  rank=$work/rank
  mkdir -p "$rank/Lyrics" "$rank/lyrics" "$rank/Other"
  cp "$audio/none.mp3" "$rank/alpha.mp3"
  ttml='<?xml version="1.0"?>\n<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="0.01s" end="0.05s">Over the harbour</p><p begin="0.05s" end="0.09s">Lanterns</p></div></body></tt>\n'
  for f in alpha.lrc ALPHA.lrc Alpha.LRC lyrics/alpha.lrc Other/alpha.lrc alphabet.lrc; do printf '[00:00.02]%s\n' "$f" >"$rank/$f"; done
  printf "$ttml" >"$rank/Lyrics/ALPHA.ttml"
  printf '1\n00:00:00,010 --> 00:00:00,050\nsubtitle line\n' >"$rank/alpha.en.srt"
  printf 'Paper moons\n' >"$rank/alpha.txt"
  mkdir "$rank/Lyrics/alpha.srt"
  ln -s nowhere "$rank/lyrics/alpha.ttml"
  run "find the files of a song" 0 "${prog[@]}" find "$rank/alpha.mp3" &&
    expect "find the files of a song" [ "$out" = "$rank/alpha.mp3
  file: $rank/Lyrics/ALPHA.ttml
  file: $rank/alpha.lrc
  file: $rank/ALPHA.lrc
  file: $rank/Alpha.LRC
  file: $rank/lyrics/alpha.lrc
  file: $rank/alpha.en.srt
  file: $rank/alpha.txt" ]
  # A song that is not there still has its files; a folder is no song.
  run "find a missing song" 1 "${prog[@]}" find "$rank/alpha.ogg" &&
    expect "find a missing song" bash -c '[ "$(sed -n 2p <<<"$0")" = "  tags: ZOLRC_ERR_IO (cannot open: No such file or directory)" ] &&
      [ "$(sed -n 3p <<<"$0")" = "  file: $1/Lyrics/ALPHA.ttml" ]' "$out" "$rank"
  run "find a folder" 1 "${prog[@]}" find "$rank" && expect "find a folder" has "$err" "a folder: find takes songs"
  # A lyrics file named as a song is not its own lyrics.
  run "find a lyrics file" 1 "${prog[@]}" find "$rank/alpha.lrc" &&
    expect "find a lyrics file" bash -c '! grep -qxF "  file: $1/alpha.lrc" <<<"$0" && grep -qxF "  file: $1/ALPHA.lrc" <<<"$0"' "$out" "$rank"
  run "find usage" 64 "${prog[@]}" find --json

  # A music folder: songs with and without lyrics in their tags, a sidecar .lrc, a Lyrics/ folder,
  # a .ttml, an .srt, a .txt, lyrics that run past the song's end.
  songs=$work/songs
  mkdir -p "$songs/Lyrics"
  cp "$audio/none.mp3" "$songs/alpha.mp3"
  printf '[00:00.02]Paper <00:00.04>moons\n[00:00.06]Glass stars\n' >"$songs/alpha.lrc"
  cp "$audio/none.flac" "$songs/beta.flac"
  printf "$ttml" >"$songs/Lyrics/beta.ttml"
  cp "$audio/uslt-plain.mp3" "$songs/delta.mp3"
  printf 'just words\n' >"$songs/delta.txt"
  cp "$audio/none.ogg" "$songs/eps.ogg"
  cp "$audio/sylt-uslt.mp3" "$songs/gamma.mp3"
  printf '[00:00.05]gamma file\n' >"$songs/gamma.lrc"
  cp "$audio/none.opus" "$songs/zeta.opus"
  printf '1\n00:05:00,000 --> 00:05:01,000\nfar too late\n' >"$songs/zeta.srt"
  song_lines="$songs/alpha.mp3: audio: no lyrics; lyrics file alpha.lrc; source: alpha.lrc (synced)
$songs/beta.flac: audio: no lyrics; lyrics file Lyrics/beta.ttml; source: Lyrics/beta.ttml (synced)
$songs/delta.mp3: audio: unsynced lyrics (USLT eng); lyrics file delta.txt; source: delta.txt (unsynced)
$songs/eps.ogg: audio: no lyrics; no lyrics file; source: none
$songs/gamma.mp3: audio: synced lyrics (SYLT eng, USLT eng); lyrics file gamma.lrc; source: tags (synced)
$songs/gamma.mp3: warning: the lyrics' last line starts at 00:12.00, after the song's end at 00:00.288 (lyrics of another version?)
$songs/zeta.opus: audio: no lyrics; lyrics file zeta.srt; source: zeta.srt (synced)"
  songs_summary="songs 6: synced lyrics 4 (tags 1, files 3), unsynced 1, none 1, unreadable 0; with lyrics files 5; lyrics past the song's end 2"
  run "check --songs" 0 "${prog[@]}" check --songs "$songs" &&
    expect "check --songs" bash -c '[ "$(grep -v "^$2/zeta.opus: warning" <<<"$0")" = "$1
$3" ] && grep -qF "$2/zeta.opus: warning: the lyrics'"'"' last line starts at 05:00.00, after the song'"'"'s end" <<<"$0"' \
      "$out" "$song_lines" "$songs" "$songs_summary"
  # The whole report has the same lines for its songs, and the lyrics files' own besides.
  run "check a music folder" 0 "${prog[@]}" check "$songs" &&
    expect "check a music folder" bash -c 'while IFS= read -r l; do grep -qxF -- "$l" <<<"$0" || exit 1; done <<<"$1" &&
      grep -qxF "$2" <<<"$0" && grep -qxF "files 10, ok 8, with warnings 2, failed 0" <<<"$0"' \
      "$out" "$song_lines" "$songs_summary"
  run "check --songs --json" 0 "${prog[@]}" check --songs --json "$songs" &&
    expect "check --songs --json" python3 -c '
import json, sys
rows = {r["path"].rsplit("/", 1)[1]: r["song"] for r in map(json.loads, sys.argv[1].splitlines())}
assert sorted(rows) == ["alpha.mp3", "beta.flac", "delta.mp3", "eps.ogg", "gamma.mp3", "zeta.opus"], sorted(rows)
assert rows["beta.flac"]["files"] == ["Lyrics/beta.ttml"] and rows["beta.flac"]["source"] == {"from": "file", "file": "Lyrics/beta.ttml", "synced": True}, rows["beta.flac"]
d = rows["delta.mp3"]["source"]
assert (d["from"], d["file"], d["synced"], d["status"]) == ("file", "delta.txt", False, 1), d
assert rows["gamma.mp3"]["source"] == {"from": "tags", "synced": True} and rows["gamma.mp3"]["files"] == ["gamma.lrc"], rows["gamma.mp3"]
assert rows["eps.ogg"]["source"] == {"from": "none", "synced": False} and not rows["eps.ogg"]["sidecar"], rows["eps.ogg"]
assert rows["zeta.opus"]["past_end"] and rows["zeta.opus"]["last_line_ms"] == 300000, rows["zeta.opus"]
' "$out"
  # A lyrics file that does not read (empty, or no lines in a format that needs them) gives no
  # lyrics, and says why; plain text in a .txt is lyrics, unsynced.
  broken=$work/broken-songs
  mkdir -p "$broken"
  cp "$audio/none.mp3" "$broken/a.mp3"
  : >"$broken/a.lrc"
  cp "$audio/none.mp3" "$broken/b.mp3"
  printf 'words, not a YRC line\n' >"$broken/b.yrc"
  cp "$audio/none.mp3" "$broken/c.mp3"
  printf 'only words\n' >"$broken/c.txt"
  run "check --songs with lyrics files that do not read" 0 "${prog[@]}" check --songs "$broken" &&
    expect "check --songs with lyrics files that do not read" bash -c 'grep -qxF "$1/a.mp3: audio: no lyrics; lyrics file a.lrc; source: a.lrc (does not read: ZOLRC_ERR_EMPTY: empty input)" <<<"$0" &&
      grep -qF "$1/b.mp3: audio: no lyrics; lyrics file b.yrc; source: b.yrc (does not read: ZOLRC_ERR_INVALID: " <<<"$0" &&
      grep -qxF "$1/c.mp3: audio: no lyrics; lyrics file c.txt; source: c.txt (unsynced)" <<<"$0" &&
      grep -qF "songs 3: synced lyrics 0 (tags 0, files 0), unsynced 1, none 2," <<<"$0"' "$out" "$broken"
  # find: the tags' synced payloads, the files, the tags' unsynced payloads, in that order.
  run "find songs" 1 "${prog[@]}" find "$songs/gamma.mp3" "$songs/delta.mp3" "$songs/eps.ogg" &&
    expect "find songs" [ "$out" = "$songs/gamma.mp3
  tags: payload 0, SYLT eng, synced, word-timed
  tags: payload 1, USLT eng, synced, word-timed
  file: $songs/gamma.lrc
$songs/delta.mp3
  file: $songs/delta.txt
  tags: payload 0, USLT eng, unsynced
$songs/eps.ogg
  none" ]
  run "find --json" 0 "${prog[@]}" find --json "$songs/delta.mp3" "$songs/beta.flac" &&
    expect "find --json" python3 -c '
import json, sys
delta, beta = map(json.loads, sys.argv[1].splitlines())
assert delta["song"] == sys.argv[2] + "/delta.mp3" and delta["status_name"] == "ZOLRC_OK", delta
assert [(l["from"], l.get("name"), l.get("payload")) for l in delta["lyrics"]] == [("file", "delta.txt", None), ("tags", None, 0)], delta
assert delta["lyrics"][1] == {"from": "tags", "payload": 0, "kind": "USLT", "key": "USLT", "lang": "eng", "desc": "", "synced": False, "word_timed": False}, delta
assert beta["lyrics"] == [{"from": "file", "path": sys.argv[2] + "/Lyrics/beta.ttml", "name": "Lyrics/beta.ttml", "format": "ttml"}], beta
' "$out" "$songs"
  # play SONG: the tags' synced lyrics, else the best file, said on stderr when stdout is no terminal.
  run "play a song's file" 0 "${prog[@]}" play --no-wait "$songs/beta.flac" &&
    expect "play a song's file" bash -c '[ "$(head -1 <<<"$0")" = "00:00.01 line 0 Over the harbour" ] &&
      [ "$1" = "zolrc: $2/beta.flac: note: its tags hold no synced lyrics: playing $2/Lyrics/beta.ttml" ]' "$out" "$err" "$songs"
  run "play a song's tags" 0 "${prog[@]}" play --no-wait "$songs/gamma.mp3" &&
    expect "play a song's tags" bash -c '[ -z "$1" ] && [ "$(head -1 <<<"$0")" = "00:10.00 line 0 Paper moons" ]' "$out" "$err"
  run "play a song without lyrics" 2 "${prog[@]}" play --no-wait "$songs/eps.ogg" && expect "play a song without lyrics" has "$err" "ZOLRC_ERR_EMPTY: no lyrics"
  # In a terminal the header names the source, and w writes the offset into the file played.
  play_dir=$work/play-song
  mkdir "$play_dir"
  cp "$songs/alpha.mp3" "$songs/alpha.lrc" "$play_dir/"
  cp "$play_dir/alpha.mp3" "$work/alpha.mp3.orig"
  tsock=$work/play-song.sock
  tmux -S "$tsock" new-session -d -x 80 -y 12 "bash -c '$zolrc play $play_dir/alpha.mp3; sleep 60'"
  wait_for "alpha.mp3  (lyrics: alpha.lrc)" && tmux -S "$tsock" send-keys ']'
  wait_for "w writes" && tmux -S "$tsock" send-keys w
  wait_for "written: [offset:10]"
  out=$(pane) err=
  expect "play a song names its lyrics, and w writes into them" bash -c 'grep -qF "alpha.mp3  (lyrics: alpha.lrc)" <<<"$0" &&
    [ "$(head -1 "$1/alpha.lrc")" = "[offset:10]" ] && cmp -s "$1/alpha.mp3" "$2"' "$out" "$play_dir" "$work/alpha.mp3.orig"
  tmux -S "$tsock" kill-server 2>/dev/null

  # embed over a folder: every song with a lyrics file and no lyrics in its tags. A dry run says
  # what would be written and writes nothing.
  emb=$work/emb
  cp -r "$songs" "$emb"
  (cd "$emb" && find . -type f -exec md5sum {} + | sort) >"$work/emb.before"
  emb_lines="$emb/alpha.mp3: %s from $emb/alpha.lrc: SYLT XXX (2 lines, 2 words), USLT XXX (2 lines)
$emb/beta.flac: %s from $emb/Lyrics/beta.ttml: LYRICS (Vorbis comment, 2 lines), UNSYNCEDLYRICS (Vorbis comment, 2 lines)
$emb/zeta.opus: %s from $emb/zeta.srt: LYRICS (Vorbis comment, 1 line), UNSYNCEDLYRICS (Vorbis comment, 1 line)"
  run "embed --dry-run" 0 "${prog[@]}" embed --dry-run "$emb" &&
    expect "embed --dry-run" bash -c '[ "$0" = "$(printf "$2\n" "would write" "would write" "would write")" ] &&
      [ "$1" = "songs 6, would write 3, with lyrics 2, without a lyrics file 1, failed 0" ] &&
      [ "$(cd "$3" && find . -type f -exec md5sum {} + | sort)" = "$(cat "$4")" ] && [ -z "$(find "$3" -name ".*.zolrc-*")" ]' \
      "$out" "$err" "$emb_lines" "$emb" "$work/emb.before"
  run "embed a folder" 0 "${prog[@]}" embed "$emb" &&
    expect "embed a folder" bash -c '[ "$0" = "$(printf "$2\n" written written written)" ] &&
      [ "$1" = "songs 6, written 3, with lyrics 2, without a lyrics file 1, failed 0" ] && [ -z "$(find "$3" -name ".*.zolrc-*")" ]' \
      "$out" "$err" "$emb_lines" "$emb"
  run "check --songs after embed" 0 "${prog[@]}" check --songs "$emb" &&
    expect "check --songs after embed" bash -c 'grep -qxF "$1/alpha.mp3: audio: synced lyrics (SYLT XXX, USLT XXX); lyrics file alpha.lrc; source: tags (synced)" <<<"$0" &&
      grep -qxF "$1/beta.flac: audio: synced lyrics (LYRICS, UNSYNCEDLYRICS); lyrics file Lyrics/beta.ttml; source: tags (synced)" <<<"$0" &&
      grep -qxF "songs 6: synced lyrics 4 (tags 4, files 0), unsynced 1, none 1, unreadable 0; with lyrics files 5; lyrics past the song'"'"'s end 2" <<<"$0"' \
      "$out" "$emb"
  # extract gives back the lines written: each song's best synced payload reads as its lyrics file.
  for pair in alpha.mp3:alpha.lrc beta.flac:Lyrics/beta.ttml zeta.opus:zeta.srt; do
    "${prog[@]}" extract "$emb/${pair%%:*}" >"$work/extracted.lrc" 2>/dev/null
    run "extract of an embedded ${pair%%:*}" 0 python3 - "$zolrc" "$work/extracted.lrc" "$emb/${pair#*:}" <<'PY'
import json, shlex, subprocess, sys
def lines(path):
    out = subprocess.run(shlex.split(sys.argv[1]) + ["parse", "--words", path], capture_output=True, check=True).stdout
    return [(l["start_ms"], l["plain"], [(w["start_ms"], w["end_ms"], w["text"]) for w in l["words"]]) for l in json.loads(out)["lines"]]
got, want = lines(sys.argv[2]), lines(sys.argv[3])
assert got == want, (got, want)
PY
  done
  # Again: every song has lyrics now, and nothing is written.
  run "embed a folder again" 0 "${prog[@]}" embed "$emb" &&
    expect "embed a folder again" bash -c '[ -z "$0" ] && [ "$1" = "songs 6, written 0, with lyrics 5, without a lyrics file 1, failed 0" ]' "$out" "$err"
  # One song: lyrics named, or from standard input; --replace, --plain, --lang; a hard link.
  cp "$emb/gamma.mp3" "$work/gamma.orig"
  run "embed a song with lyrics" 2 "${prog[@]}" embed "$emb/gamma.mp3" "$emb/alpha.lrc" &&
    expect "embed a song with lyrics" bash -c '[ -z "$0" ] && [ "$1" = "zolrc: $2/gamma.mp3: not written: it has lyrics (SYLT eng, USLT eng; --replace replaces them)" ] &&
      cmp -s "$2/gamma.mp3" "$3"' "$out" "$err" "$emb" "$work/gamma.orig"
  ln "$emb/gamma.mp3" "$work/gamma-link.mp3"
  run "embed --replace --plain --lang" 0 "${prog[@]}" embed --replace --plain --lang deu "$emb/gamma.mp3" "$emb/alpha.lrc" &&
    expect "embed --replace --plain --lang" bash -c '[ "$0" = "$1/gamma.mp3: written from $1/alpha.lrc: USLT deu (2 lines), hard link broken (its other names keep the old bytes)" ] &&
      [ "$(${2} extract --list "$1/gamma.mp3")" = "$(printf "0\tUSLT\tUSLT\tdeu\t\tunsynced")" ] && cmp -s "$3" "$4"' \
      "$out" "$emb" "$zolrc" "$work/gamma-link.mp3" "$work/gamma.orig"
  run "embed a song without a lyrics file" 1 "${prog[@]}" embed "$emb/eps.ogg" &&
    expect "embed a song without a lyrics file" has "$err" "eps.ogg: not written: no lyrics file goes with it (name one: zolrc embed SONG LYRICS)"
  run "embed from standard input" 0 bash -c "printf '[00:00.03]from stdin\n' | $zolrc embed $emb/eps.ogg -" &&
    expect "embed from standard input" bash -c '[ "$0" = "$1/eps.ogg: written from -: LYRICS (Vorbis comment, 1 line), UNSYNCEDLYRICS (Vorbis comment, 1 line)" ] &&
      [ "$(${2} extract "$1/eps.ogg")" = "[00:00.03]from stdin" ]' "$out" "$emb" "$zolrc"
  # An ESLRC file that looks like LRC is read by its name, as every command reads it: its
  # word-timed line stays one line with words.
  "${prog[@]}" convert "$example" -o "$work/morning.eslrc" 2>/dev/null
  run "embed from ESLRC by its name" 0 "${prog[@]}" embed --dry-run --replace "$emb/eps.ogg" "$work/morning.eslrc" &&
    expect "embed from ESLRC by its name" has "$out" "LYRICS (Vorbis comment, 9 lines, 4 words)"
  # What cannot be written leaves the song as it was, with the reason: lyrics that do not parse, a
  # FIFO named .mp3 (never waited on), a read-only folder; a folder's summary counts the failures.
  bad=$work/embed-bad
  mkdir "$bad"
  cp "$audio/none.mp3" "$bad/song.mp3"
  cp "$bad/song.mp3" "$work/song.orig"
  printf 'no time tags here\n' >"$bad/song.lrc"
  run "embed lyrics that do not parse" 1 "${prog[@]}" embed "$bad/song.mp3" &&
    expect "embed lyrics that do not parse" bash -c '[ "$0" = "zolrc: $1/song.mp3: not written: the lyrics do not parse: Invalid or empty LRC text. Can'"'"'t find any lyrics." ] &&
      cmp -s "$1/song.mp3" "$2" && [ -z "$(find "$1" -name ".*.zolrc-*")" ]' "$err" "$bad" "$work/song.orig"
  mkfifo "$bad/fifo.mp3"
  printf '[00:00.01]a\n' >"$bad/fifo.lrc"
  run "embed a FIFO" 1 timeout 10 "${prog[@]}" embed "$bad/fifo.mp3" && expect "embed a FIFO" has "$err" "fifo.mp3: not written: not a regular file"
  run "embed a folder with failures" 1 timeout 10 "${prog[@]}" embed "$bad" &&
    expect "embed a folder with failures" bash -c '[ -z "$0" ] && grep -qF "song.mp3: not written: the lyrics do not parse" <<<"$1" &&
      [ "$(tail -1 <<<"$1")" = "songs 1, written 0, with lyrics 0, without a lyrics file 0, failed 1" ] && cmp -s "$2/song.mp3" "$3"' \
      "$out" "$err" "$bad" "$work/song.orig"
  mkdir "$fm/songs-ro"
  cp "$audio/none.mp3" "$fm/songs-ro/song.mp3"
  printf '[00:00.01]a\n' >"$fm/songs-ro/song.lrc"
  chmod -R a+rX "$fm/songs-ro"
  chmod 555 "$fm/songs-ro"
  run "embed in a read-only folder" 1 "${as_user[@]}" env LD_LIBRARY_PATH="$user_bin" "${user_prog[@]}" embed "$fm/songs-ro/song.mp3" &&
    expect "embed in a read-only folder" bash -c '[ "$0" = "zolrc: $1/song.mp3: not written: cannot create a temporary file beside it: Permission denied" ] &&
      cmp -s "$1/song.mp3" "$2" && [ "$(ls -A "$1")" = "$(printf "song.lrc\nsong.mp3")" ]' "$err" "$fm/songs-ro" "$audio/none.mp3"
  chmod 755 "$fm/songs-ro"
  run "embed usage: no song" 64 "${prog[@]}" embed --dry-run
  run "embed usage: a language" 64 "${prog[@]}" embed --lang en "$emb/eps.ogg" && expect "embed usage: a language" has "$err" "--lang takes three letters"
  run "embed usage: a folder and lyrics" 64 "${prog[@]}" embed "$emb" "$emb/alpha.lrc" && expect "embed usage: a folder and lyrics" has "$err" "a FOLDER takes no LYRICS"
  run "embed usage: three operands" 64 "${prog[@]}" embed "$emb/eps.ogg" "$emb/alpha.lrc" "$emb/alpha.lrc"
else
  # Without the tag reader a song named is a failed file that says why, never text read as LRC.
  printf '[00:01]not a song\n' >"$work/named.mp3"
  run "check a song without the tag reader" 1 "${prog[@]}" check "$work/named.mp3" &&
    expect "check a song without the tag reader" bash -c 'grep -qxF "$1: audio: ZOLRC_ERR_INVALID (an audio file, and this zolrc was built without the tag reader (TagLib))" <<<"$0"' "$out" "$work/named.mp3"
fi

# --mpv follows a player over mpv's JSON IPC: first a stand-in that speaks the protocol and logs
# what it is sent, then Debian's mpv itself on a silent file.
msock=$work/mpv.sock
python3 "$root/tests/fake_mpv.py" "$msock" "$work/mpv.log" 17.6 30 &
fake=$!
for _ in $(seq 1 50); do [ -S "$msock" ] && break; sleep 0.1; done
tsock=$work/play-mpv.sock
tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --mpv $msock $example; echo EXIT \$?; sleep 60'"
wait_for "playing x1"
sleep 0.5
out=$(pane -e) err=
expect "play --mpv shows mpv's position" bash -c 'grep -qF "$(printf "\033[7m> Hold \033[1;4mon, ")" <<<"$0" &&
  grep -q "^00:1[78]\.[0-9]* / --:--  playing" <<<"$(sed "s/\x1b\[[0-9;]*[mKHJ]//g" <<<"$0")"' "$out"  # a length mpv does not say
tmux -S "$tsock" send-keys Space
wait_for "paused x1"
tmux -S "$tsock" send-keys Right '+' '}'
wait_for "offset 220 ms (+100, w writes)"
sleep 0.3
out=$(pane) err=
expect "play --mpv sends the keys to mpv" bash -c 'grep -qF "[\"set_property\", \"pause\", true]" "$0" &&
  grep -q "^\[\"seek\", 2[23]\.[0-9]*, \"absolute\"\]$" "$0" && grep -qF "[\"set_property\", \"speed\", 1.1]" "$0" &&
  grep -q "paused x1.1" <<<"$1"' "$work/mpv.log" "$out"
tmux -S "$tsock" send-keys q
wait_for "EXIT 0"
kill "$fake" 2>/dev/null
wait "$fake" 2>/dev/null
tmux -S "$tsock" kill-server 2>/dev/null
# Following mpv, the length shown is the song's, from mpv's duration: past the lyrics' end the song
# plays on, and a seek goes past the lyrics too.
python3 "$root/tests/fake_mpv.py" "$msock" "$work/mpv-long.log" 50 30 185 &
fake=$!
for _ in $(seq 1 50); do [ -S "$msock" ] && break; sleep 0.1; done
tsock=$work/play-mpv-long.sock
tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --mpv $msock $example; echo EXIT \$?; sleep 60'"
wait_for "/ 03:05.00  playing"
tmux -S "$tsock" send-keys Right
sleep 0.3
out=$(pane) err=
expect "play --mpv shows the song's length" bash -c 'grep -q "^00:5[0-9]\.[0-9]* / 03:05.00  playing x1" <<<"$0" && ! grep -q ended <<<"$0" &&
  grep -q "^\[\"seek\", 5[5-9]\.[0-9]*, \"absolute\"\]$" "$1"' "$out" "$work/mpv-long.log"
tmux -S "$tsock" send-keys q
wait_for "EXIT 0"
kill "$fake" 2>/dev/null
wait "$fake" 2>/dev/null
tmux -S "$tsock" kill-server 2>/dev/null
if command -v mpv >/dev/null; then
  python3 -c 'import wave, sys; w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(b"\0\0" * 8000 * 40); w.close()' "$work/silence.wav"
  rsock=$work/real-mpv.sock
  mpv --no-config --really-quiet --ao=null --no-video --input-ipc-server="$rsock" --start=17.4 "$work/silence.wav" \
    </dev/null >/dev/null 2>&1 &
  real=$!
  for _ in $(seq 1 100); do [ -S "$rsock" ] && break; sleep 0.1; done
  tsock=$work/play-real.sock
  tmux -S "$tsock" new-session -d -x 70 -y 16 "bash -c '$zolrc play --mpv $rsock $example; echo EXIT \$?; sleep 60'"
  wait_for "> Hold on"
  out=$(pane) err=
  expect "play follows a real mpv" bash -c 'grep -q "^00:1[78]\.[0-9]* / 00:40.00  playing" <<<"$0"' "$out"
  tmux -S "$tsock" send-keys Space
  wait_for "paused"
  out=$(pane) err=
  expect "play pauses a real mpv" has "$out" "paused"
  kill "$real" 2>/dev/null
  wait "$real" 2>/dev/null
  wait_for "mpv gone"
  out=$(pane) err=
  expect "play sees mpv go" has "$out" "mpv gone"
  tmux -S "$tsock" send-keys q
  tmux -S "$tsock" kill-server 2>/dev/null
else
  echo "SKIP play follows a real mpv: no mpv (scripts/deps.sh --test installs it)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

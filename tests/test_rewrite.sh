#!/usr/bin/env bash
# Every file the program writes, under every way its writing can go wrong.
# fault_syscalls (loaded with LD_PRELOAD) makes each system call on the
# written file's folder fail in turn, raises SIGTERM at each, and lets
# another program change the file at each; after every run the file is its
# old self or wholly its new self, with its owner, group and mode, no
# temporary file is left, and a run that did not write says why. Then the
# cases that need a setting of their own: owners and groups, set-ID bits,
# links, size limits, a report that cannot be written.
# Usage: test_rewrite.sh PATH_TO_ZOLRC PATH_TO_FAULT_LIBRARY
set -u
zolrc=$1
shim=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; echo "  exit $code; stderr: $(head -c 600 "$work/err")"; failed=$((failed + 1)); }
is_root=0
[ "$(id -u)" = 0 ] && is_root=1

# The reason each injected errno must be given with.
declare -A reason=([EIO]="Input/output error" [ENOSPC]="No space left on device" [EACCES]="Permission denied"
  [EPERM]="Operation not permitted" [EINTR]="Interrupted system call" [EINVAL]="Invalid argument"
  [EXDEV]="Invalid cross-device link" [EEXIST]="exists" [ELOOP]="Too many levels of symbolic links")
# The failures tried at each call, by the call's name.
declare -A errnos=([open]="EACCES EIO" [mkostemp]="ENOSPC EACCES" [mkstemp]="ENOSPC EACCES"
  [write]="ENOSPC EIO EINTR short" [read]="EIO EINTR" [fsync]="EIO ENOSPC EINVAL" [fchown]="EPERM EIO"
  [fchmod]="EPERM EIO" [close]="EIO" [rename]="EACCES EIO EXDEV" [renameat2]="EIO EINVAL EEXIST"
  [link]="EIO EEXIST" [unlink]="EIO" [lstat]="EACCES EIO" [stat]="EACCES EIO" [fstat]="EIO"
  [realpath]="EACCES ELOOP")
# Failures the write path must get over: a write or read again, a rename that
# cannot refuse to replace done by a link instead.
benign=" write:EINTR write:short read:EINTR renameat2:EINVAL "

dir=$work/d
victim=
cmd=()
code=0
# under PLAN CMD...: runs CMD with the faults of PLAN; its exit status in $code.
under() {
  local plan=$1
  shift
  # (In a subshell of its own, whose note of a run ended by a signal goes nowhere.)
  (env LD_PRELOAD="$shim" ZOLRC_FAULT_DIR="$dir" ZOLRC_FAULT="$plan" ZOLRC_FAULT_VICTIM="$victim" "$@" \
    >"$work/out" 2>"$work/err" </dev/null; exit $?) 2>/dev/null
  code=$?
}
said() { grep -qF -- "$1" "$work/err"; }
meta() { stat -c '%a %u:%g' "$1"; }

src=$work/src.lrc
printf '[ti:Src]\n[00:01.00]one a\n[00:02.50]two\n' >"$src"
messy='[00:02]b\r\n[ti:T]\n[00:01.5]a\n'
song=$root/tests/audio/sylt-frames.mp3
audio=0
"$zolrc" extract "$song" >/dev/null 2>&1 && audio=1

# A file owned by another user and group, where the run may change owners
# (the owner first: a change of owner clears the set-ID bits).
own() {
  [ "$is_root" = 1 ] && chown 1234:5678 "$1"
  chmod "$2" "$1"
}
fresh() {
  rm -rf "$dir"
  mkdir "$dir"
}

# The scenarios: each makes its folder afresh and sets the command, the file
# it writes ($victim) and whether that file exists before ($replaces).
setup_fmt() {
  fresh
  printf "$messy" >"$dir/a.lrc"
  own "$dir/a.lrc" 640
  victim=$dir/a.lrc replaces=1 cmd=(fmt -w "$dir/a.lrc")
}
setup_fmt_link() {
  fresh
  printf "$messy" >"$dir/real.lrc"
  own "$dir/real.lrc" 640
  ln -s real.lrc "$dir/link.lrc"
  victim=$dir/real.lrc replaces=1 cmd=(fmt -w "$dir/link.lrc")
}
setup_convert_new() {
  fresh
  victim=$dir/out.srt replaces=0 cmd=(convert "$src" -o "$dir/out.srt")
}
setup_convert_force() {
  fresh
  printf '1\n00:00:01,000 --> 00:00:02,000\nold a\n' >"$dir/out.srt"
  own "$dir/out.srt" 640
  victim=$dir/out.srt replaces=1 cmd=(convert --force "$src" -o "$dir/out.srt")
}
setup_extract_new() {
  fresh
  victim=$dir/out.lrc replaces=0 cmd=(extract -o "$dir/out.lrc" "$song")
}
# The tag writer in libzolrc_audio, which takes the same path with the
# signals left to its caller: the program holds them around it.
setup_embed() {
  fresh
  cp "$root/tests/audio/none.mp3" "$dir/song.mp3"
  own "$dir/song.mp3" 640
  printf '[00:00.05]one\n[00:00.20]two\n' >"$dir/song.lrc"
  victim=$dir/song.mp3 replaces=1 cmd=(embed "$dir/song.mp3")
}

# After a run: the file is its old or its new self, whole; the link is a link;
# the owner and mode are kept; no temporary file is left (one failure alone
# never leaves one: see the case of two below).
check_whole() {
  local label=$1
  if [ "$replaces" = 1 ]; then
    if cmp -s "$victim" "$work/old"; then state=old; elif cmp -s "$victim" "$work/new"; then state=new; else state=other; fi
    [ "$(meta "$victim")" = "$old_meta" ] || fail "$label: $(meta "$victim") where the file was $old_meta"
  else
    if [ ! -e "$victim" ]; then state=old; elif cmp -s "$victim" "$work/new"; then state=new; else state=other; fi
  fi
  [ "$state" = other ] && fail "$label: the file is neither its old nor its new self"
  [ "${cmd[*]}" = "fmt -w $dir/link.lrc" ] && [ ! -L "$dir/link.lrc" ] && fail "$label: the link is no longer a link"
  local stray
  stray=$(find "$dir" -name '.*.zolrc-*')
  [ -n "$stray" ] && fail "$label: a temporary file is left: $stray"
}

# Each call of the write path fails in turn, with each errno of its kind.
sweep_failures() {
  local scenario=$1 name what n
  declare -A nth=()
  for name in "${calls[@]}"; do
    n=$((${nth[$name]:-0} + 1))
    nth[$name]=$n
    for what in ${errnos[$name]:-}; do
      "$scenario"
      under "$name:$n:$what" "$zolrc" "${cmd[@]}"
      local label="$scenario: $name #$n $what"
      check_whole "$label"
      if [[ "$benign" == *" $name:$what "* ]]; then
        [ "$code" = 0 ] && [ "$state" = new ] || fail "$label: not written"
      elif [ "$state" = old ]; then
        [ "$code" != 0 ] || fail "$label: exit 0, and nothing written"
        [ "$what" = short ] || said "${reason[$what]}" || fail "$label: the reason is not said"
      elif [ "$code" != 0 ]; then
        [ "$what" = short ] || said "${reason[$what]}" || fail "$label: written, failed, and the reason is not said"
      fi
    done
  done
}

# SIGTERM at each call: it ends the program, never in the middle of a write.
sweep_signals() {
  local scenario=$1 name n
  declare -A nth=()
  for name in "${calls[@]}"; do
    n=$((${nth[$name]:-0} + 1))
    nth[$name]=$n
    "$scenario"
    under "$name:$n:term" "$zolrc" "${cmd[@]}"
    check_whole "$scenario: SIGTERM at $name #$n"
    [ "$code" = 143 ] || fail "$scenario: SIGTERM at $name #$n: exit $code, not the signal's"
  done
}

# Another program changes the file at each call up to the one that gives the
# new file its name: its change is never lost. The change that is (one made
# between the last check and the rename, which no system call can close)
# would come at the rename itself, said in the docs; with a clock too coarse
# to show a change ("frozen"), from the last read of the file's bytes on.
# From call number FROM.
sweep_changes() {
  local scenario=$1 from=$2 name what n i=0 last_read=0 first_fsync=0
  for name in "${calls[@]}"; do
    i=$((i + 1))
    [ "$name" = read ] && last_read=$i
    [ "$name" = fsync ] && [ "$first_fsync" = 0 ] && first_fsync=$i
  done
  # The bytes are read again only once the new file is on the disk, so that
  # what is left is the shortest window there can be.
  if [ "$last_read" = 0 ]; then
    last_read=${#calls[@]}
  elif [ "$last_read" -lt "$first_fsync" ]; then
    fail "$scenario: the file's bytes are checked before the new file is flushed"
  fi
  i=0
  declare -A nth=()
  for name in "${calls[@]}"; do
    n=$((${nth[$name]:-0} + 1))
    nth[$name]=$n
    i=$((i + 1))
    case $name in rename | renameat2 | link) break ;; esac
    [ "$i" -lt "$from" ] && continue
    for what in $changes; do
      [ "$what" = frozen ] && [ "$i" -ge "$last_read" ] && continue
      "$scenario"
      under "$name:$n:$what" "$zolrc" "${cmd[@]}"
      local label="$scenario: $what at $name #$n"
      local stray
      stray=$(find "$dir" -name '.*.zolrc-*')
      [ -z "$stray" ] || fail "$label: a temporary file is left: $stray"
      case $what in
        remove) [ ! -e "$victim" ] || fail "$label: the removed file is back" ;;
        chmod) [ "$(stat -c %a "$victim")" = 600 ] || fail "$label: the new mode is lost" ;;
        append) grep -q appended "$victim" || fail "$label: the appended line is lost" ;;
        create) grep -q "made by another program" "$victim" || fail "$label: the other program's file is lost" ;;
        *) grep -q q "$victim" || fail "$label: the change is lost" ;;
      esac
      [ "$code" = 0 ] || [ -s "$work/err" ] || fail "$label: refused without a reason"
    done
  done
}

sweep() {
  local scenario=$1
  "$scenario"
  [ "$replaces" = 1 ] && cp "$victim" "$work/old" && old_meta=$(meta "$victim")
  rm -f "$work/calls"
  env LD_PRELOAD="$shim" ZOLRC_FAULT_DIR="$dir" ZOLRC_FAULT_LOG="$work/calls" "$zolrc" "${cmd[@]}" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" = 0 ] || { fail "$scenario: a run without faults"; return; }
  cp "$victim" "$work/new"
  mapfile -t calls <"$work/calls"
  sweep_failures "$scenario"
  sweep_signals "$scenario"
  changes="append same-size touch chmod swap remove frozen"
  [ "$replaces" = 1 ] || changes=create
  local from=1
  if [ "$scenario" = setup_convert_force ]; then
    # convert reads nothing of the file it replaces: a change before it
    # looks (the first call) is rightly replaced, and a change that keeps the
    # size, mode and inode shows in the file's times alone, which a clock
    # coarser than the run can miss (said in the docs).
    from=2
    changes="append chmod swap remove"
  elif [ "$scenario" = setup_embed ]; then
    # The tag writer reads the song as it copies it, and a change before that
    # is in the copy; after it, the song's state tells, as for convert: its
    # bytes are not read again (a song is not held in memory).
    changes="append chmod swap remove"
  fi
  sweep_changes "$scenario" "$from"
}

sweep setup_fmt
sweep setup_fmt_link
sweep setup_convert_new
sweep setup_convert_force
[ "$audio" = 1 ] && sweep setup_extract_new
[ "$audio" = 1 ] && sweep setup_embed

# Where the system cannot rename without replacing, a link makes the new file;
# a temporary name that cannot be removed then is named.
setup_convert_new
"$zolrc" convert "$src" 2>/dev/null --to srt >"$work/new"
under "renameat2:1:EINVAL,unlink:1:EIO" "$zolrc" convert "$src" -o "$dir/out.srt"
stray=$(find "$dir" -name '.*.zolrc-*')
{ [ "$code" = 1 ] && cmp -s "$dir/out.srt" "$work/new" && [ -n "$stray" ] && said "written, but its temporary file cannot be removed; $stray is left behind (Input/output error)"; } ||
  fail "a temporary name that cannot be removed is named"

# The same when the link fails: the name taken meanwhile, or the system's error.
for case in "EEXIST:a file of that name was made while the new text was written: File exists" \
  "EIO:cannot make it: Input/output error"; do
  setup_convert_new
  under "renameat2:1:EINVAL,link:1:${case%%:*}" "$zolrc" convert --force "$src" -o "$dir/out.srt"
  { [ "$code" = 1 ] && [ ! -e "$dir/out.srt" ] && said "not written: ${case#*:}" && [ -z "$(find "$dir" -name '.*.zolrc-*')" ]; } ||
    fail "a link that fails (${case%%:*}) leaves nothing"
done

# --any-owner lets pass what the system does not allow (EPERM; EINVAL for an
# owner it cannot name), never a failure of another kind.
if [ "$is_root" = 1 ]; then
  for case in "EINVAL 0 owner not kept (it was 1234)" "EIO 1 cannot keep the owner: Input/output error"; do
    read -r errno want text <<<"$case"
    setup_fmt
    under "fchown:1:$errno" "$zolrc" fmt -w --any-owner "$dir/a.lrc"
    { [ "$code" = "$want" ] && { said "$text" || grep -qF "$text" "$work/out"; }; } || fail "--any-owner and fchown failing with $errno"
  done
fi

# Past the file size limit, a write fails and the program says so, instead
# of being ended by SIGXFSZ with the temporary file left. (Its report goes to
# a pipe, which no size limit stops. A build that writes a coverage profile
# as it exits is ended by the limit there: not run in one.)
# The tag writer leaves the signals to the program, which holds them.
for writer in convert extract embed; do
  [ -n "${LLVM_PROFILE_FILE:-}" ] && break
  [ "$writer" != convert ] && [ "$audio" = 0 ] && continue
  fresh
  want="cannot write the new text: File too large" out=$dir/out.srt
  if [ "$writer" = convert ]; then
    run=(convert "$src" -o "$dir/out.srt")
  elif [ "$writer" = extract ]; then
    run=(extract -o "$dir/out.srt" "$song")
  else
    setup_embed
    cp "$victim" "$work/old"
    run=("${cmd[@]}") want="cannot copy it beside itself: File too large" out=
  fi
  bash -c 'ulimit -f 0; exec "$@"' _ "$zolrc" "${run[@]}" 2>&1 >/dev/null </dev/null | cat >"$work/err"
  code=${PIPESTATUS[0]}
  { [ "$code" = 1 ] && said "not written: $want" && { [ -z "$out" ] || [ ! -e "$out" ]; } &&
    { [ -n "$out" ] || cmp -s "$victim" "$work/old"; } && [ -z "$(find "$dir" -name '.*.zolrc-*')" ]; } ||
    fail "$writer past the size limit"
done

# The owner and group of a shared file, rewritten by a member of its group who
# is not its owner: the group is kept, and the owner cannot be, so the file is
# left as it was unless --any-owner lets it change hands. A user who owns the
# file but is not in its group cannot keep the group.
if [ "$is_root" = 1 ] && command -v setpriv >/dev/null; then
  bin=$work/bin
  mkdir -p "$bin"
  cp "$zolrc" "$bin/zolrc"
  cp -P "$(dirname "$zolrc")"/libzolrc_engine.so* "$(dirname "$zolrc")"/libzolrc_audio.so* "$bin/" 2>/dev/null
  chmod -R a+rX "$bin"
  member=(setpriv --reuid=65534 --regid=65534 --groups=5678 env LD_LIBRARY_PATH="$bin" "$bin/zolrc")
  shared() { # OWNER MODE
    fresh
    chown 1234:5678 "$dir"
    chmod 775 "$dir"
    printf "$messy" >"$dir/g.lrc"
    chown "$1" "$dir/g.lrc"
    chmod "$2" "$dir/g.lrc"
    cp "$dir/g.lrc" "$work/old"
  }
  # The owner and mode before; what cannot be kept; the owner and mode after,
  # with --any-owner (a set-ID bit that would stand for another user or
  # group is not carried over).
  for case in "1234:5678 664 owner 65534:5678 664" "1234:5678 6775 owner 65534:5678 2775" \
    "65534:4321 6775 group 65534:65534 4775"; do
    read -r owner mode what after after_mode <<<"$case"
    shared "$owner" "$mode"
    "${member[@]}" fmt -w "$dir/g.lrc" >"$work/out" 2>"$work/err"
    code=$?
    { [ "$code" = 1 ] && said "g.lrc: cannot keep the $what: Operation not permitted" && cmp -s "$dir/g.lrc" "$work/old" &&
      [ "$(meta "$dir/g.lrc")" = "$mode $owner" ] && [ -z "$(find "$dir" -name '.*.zolrc-*')" ]; } ||
      fail "a shared file ($owner) whose $what cannot be kept is left as it was"
    "${member[@]}" fmt -w --any-owner "$dir/g.lrc" >"$work/out" 2>"$work/err"
    code=$?
    was=${owner%%:*}
    [ "$what" = group ] && was=${owner##*:}
    { [ "$code" = 0 ] && grep -qF "g.lrc: rewritten (time form, tag order, line ends), $what not kept (it was $was)" "$work/out" &&
      [ "$(meta "$dir/g.lrc")" = "$after_mode $after" ]; } ||
      fail "--any-owner: a shared file ($owner, $mode) is rewritten as $after_mode $after ($(meta "$dir/g.lrc")) and the report says so"
  done
  # The same for convert --force.
  shared 1234:5678 664
  "${member[@]}" convert --force "$src" -o "$dir/g.lrc" >"$work/out" 2>"$work/err"
  code=$?
  { [ "$code" = 1 ] && said "not written: cannot keep the owner: Operation not permitted" && cmp -s "$dir/g.lrc" "$work/old"; } ||
    fail "convert --force keeps a shared file when its owner cannot be kept"
  "${member[@]}" convert --force --any-owner "$src" -o "$dir/g.lrc" >"$work/out" 2>"$work/err"
  code=$?
  { [ "$code" = 0 ] && said "note: owner not kept (it was 1234)" && [ "$(meta "$dir/g.lrc")" = "664 65534:5678" ]; } ||
    fail "convert --force --any-owner keeps the group and says the owner changed"
fi

# Set-user-ID, set-group-ID and sticky bits survive a rewrite: the owner is
# set first, as a change of owner clears them.
for mode in 4755 2755 6755 1644 600 444; do
  for writer in fmt convert; do
    fresh
    printf "$messy" >"$dir/m.lrc"
    own "$dir/m.lrc" "$mode"
    before=$(meta "$dir/m.lrc")
    if [ "$writer" = fmt ]; then
      "$zolrc" fmt -w "$dir/m.lrc" >"$work/out" 2>"$work/err"
    else
      "$zolrc" convert --force "$src" -o "$dir/m.lrc" >"$work/out" 2>"$work/err"
    fi
    code=$?
    { [ "$code" = 0 ] && [ "$(meta "$dir/m.lrc")" = "$before" ]; } || fail "$writer keeps mode $mode: $(meta "$dir/m.lrc") where it was $before"
  done
done

# convert --force replaces through the same path as fmt -w: a link keeps
# leading to the file, which gets the new text; a hard link is reported.
write_to() { # WRITER OUT [--force]
  if [ "$1" = convert ]; then "$zolrc" convert ${3:-} "$src" -o "$2"; else "$zolrc" extract ${3:-} -o "$2" "$song"; fi \
    >"$work/out" 2>"$work/err"
  code=$?
}
for writer in convert extract; do
  [ "$writer" = extract ] && [ "$audio" = 0 ] && continue
  fresh
  out=$dir/x.lrc
  printf 'old text\n' >"$dir/target"
  own "$dir/target" 640
  ln -s target "$out"
  before=$(meta "$dir/target")
  write_to "$writer" "$out" --force
  { [ "$code" = 0 ] && [ -L "$out" ] && ! grep -q "old text" "$dir/target" && [ -s "$dir/target" ] &&
    [ "$(meta "$dir/target")" = "$before" ]; } || fail "$writer --force through a link replaces the file it leads to"
  rm "$out"
  printf 'old text\n' >"$out"
  ln "$out" "$dir/other-name"
  write_to "$writer" "$out" --force
  { [ "$code" = 0 ] && said "note: hard link broken (its other names keep the old text)" && grep -q "old text" "$dir/other-name"; } ||
    fail "$writer --force over a hard link says it is broken"
  # Without --force, a link to nothing is a name in use, as any other.
  rm -f "$out" "$dir/other-name"
  ln -s nowhere "$out"
  write_to "$writer" "$out"
  { [ "$code" = 1 ] && said "it exists (--force replaces it)" && [ -L "$out" ] && [ ! -e "$dir/nowhere" ]; } ||
    fail "$writer: a link to nothing is not written through"
done

# A name too long for the temporary name's additions: the temporary name
# is cut, at a character's start. (Its name is seen by making it stay.)
fresh
long=$(printf '\xc3\xa9%.0s' $(seq 1 121)).lrc # 246 bytes, the cut falling inside a character
printf "$messy" >"$dir/$long"
"$zolrc" fmt -w "$dir/$long" >"$work/out" 2>"$work/err"
code=$?
{ [ "$code" = 0 ] && grep -q '^\[00:01.50\]a$' "$dir/$long"; } || fail "a file whose name leaves no room for a temporary name"
printf "$messy" >"$dir/$long"
under "rename:1:EIO,unlink:1:EIO" "$zolrc" fmt -w "$dir/$long"
stray=$(find "$dir" -name '.*.zolrc-*')
python3 -c 'import os, sys; n = os.path.basename(sys.argv[1]).encode("utf-8", "surrogateescape"); n.decode("utf-8"); assert len(n) <= 255' "$stray" ||
  fail "the temporary name of a long name: $stray"
rm -f "$stray"

# With standard output on a full device, the files after the first report
# that cannot be written are not touched, and the summary counts them.
fresh
for i in $(seq 1 40); do printf "$messy" >"$dir/f$i.lrc"; done
cp -r "$dir" "$work/orig"
"$zolrc" fmt -w "$dir" >/dev/full 2>"$work/err"
code=$?
summary=$(grep '^files ' "$work/err")
changed=0
for i in $(seq 1 40); do cmp -s "$dir/f$i.lrc" "$work/orig/f$i.lrc" || changed=$((changed + 1)); done
if [[ $summary =~ ^files\ 40,\ rewritten\ ([0-9]+),\ already\ formatted\ ([0-9]+),\ not\ formatted\ ([0-9]+)\ \(not\ reached,\ the\ output\ failed\ ([0-9]+)\)$ ]]; then
  r=${BASH_REMATCH[1]} a=${BASH_REMATCH[2]} n=${BASH_REMATCH[3]} skipped=${BASH_REMATCH[4]}
  { [ "$r" = "$changed" ] && [ $((r + a + n)) = 40 ] && [ "$skipped" = "$n" ] && [ "$code" = 74 ] &&
    said "rewritten, but the report of it cannot be written: No space left on device"; } ||
    fail "the summary with a full standard output: '$summary', $changed files changed"
else
  fail "the summary with a full standard output: '$summary'"
fi

# play's w, the same path: a failure is said on its status line, and the
# next w writes.
if command -v tmux >/dev/null; then
  fresh
  printf '[ti:Nudge]\n[00:01.00]one\n[00:03.00]two\n' >"$dir/nudge.lrc"
  own "$dir/nudge.lrc" 640
  cp "$dir/nudge.lrc" "$work/old"
  old_meta=$(meta "$dir/nudge.lrc")
  tsock=$work/play.sock
  tmux -S "$tsock" new-session -d -x 150 -y 12 "env LD_PRELOAD='$shim' ZOLRC_FAULT_DIR='$dir' ZOLRC_FAULT=fsync:1:EIO \
    '$zolrc' play --from 2.5 '$dir/nudge.lrc'; sleep 60"
  pane() { tmux -S "$tsock" capture-pane -p; }
  wait_for() { for _ in $(seq 1 100); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done; return 1; }
  wait_for "playing" && tmux -S "$tsock" send-keys Space ']'
  wait_for "w writes" && tmux -S "$tsock" send-keys w
  code=0
  { wait_for "not written: cannot sync the new text: Input/output error" && cmp -s "$dir/nudge.lrc" "$work/old" &&
    [ -z "$(find "$dir" -name '.*.zolrc-*')" ]; } || fail "play's w says why it did not write: $(pane | tail -2)"
  tmux -S "$tsock" send-keys w
  { wait_for "written: [offset:10]" && [ "$(head -1 "$dir/nudge.lrc")" = "[offset:10]" ] &&
    [ "$(meta "$dir/nudge.lrc")" = "$old_meta" ]; } || fail "play's w writes once the failure has passed: $(pane | tail -2)"
  tmux -S "$tsock" kill-server 2>/dev/null
fi

[ "$failed" = 0 ] || { echo "$failed failed"; exit 1; }

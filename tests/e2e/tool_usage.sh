#!/usr/bin/env bash
# Every tool answers --help on standard output with status 0, and a usage error on standard error
# with status 64, the same for all of them.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

for tool in "$TEXGEN" "$HWL" "$ASSETS" "$MUSIC" "$CAPTURE" "$VIEW"; do
  name=$(basename "$tool")
  "$tool" --help >"$work/out" 2>"$work/err"; status=$?
  [ "$status" = 0 ] || fail "$name --help: status $status"
  grep -q usage "$work/out" || fail "$name --help: no usage on standard output"
  [ -s "$work/err" ] && fail "$name --help: wrote to standard error: $(cat "$work/err")"
  case $name in texgen|hwl|vireolux-assets|vireolux-music)
    grep -q '^Exit status: 0 done, 64 usage error' "$work/out" || fail "$name --help: no exit statuses";;
  esac

  "$tool" --no-such-option >"$work/out" 2>"$work/err"; status=$?
  [ "$status" = 64 ] || fail "$name --no-such-option: status $status"
  grep -q usage "$work/err" || fail "$name --no-such-option: no usage on standard error"
  [ -s "$work/out" ] && fail "$name --no-such-option: wrote to standard output: $(cat "$work/out")"
done

# Wrong arguments of a known command are usage errors too.
"$TEXGEN" render x.tex 100 "$work/x.png" 2>/dev/null; status=$?
[ "$status" = 64 ] || fail "texgen render with size 100: status $status"
"$HWL" decode x.hwl 2>/dev/null; status=$?
[ "$status" = 64 ] || fail "hwl decode with one file: status $status"
"$ASSETS" --recipes r 2>/dev/null; status=$?
[ "$status" = 64 ] || fail "vireolux-assets without --out: status $status"
"$MUSIC" score 2>/dev/null; status=$?
[ "$status" = 64 ] || fail "vireolux-music with one argument: status $status"
"$VIEW" --at "no such scene" 2>/dev/null; status=$?
[ "$status" = 64 ] || fail "vireolux-view --at with no time: status $status"

# vireolux-music: statuses like the other tools' (2 an input that cannot be read, 64 an output name
# of the wrong type, found before the render), and the reason of every failure. A tiny score keeps
# the runs short.
score="$work/score"; mkdir -p "$score" "$work/folder.mp3"
printf 'instrument syn synth\n' >"$score/instruments.txt"
printf 'pattern tune 1\n  syn A4 .\n' >"$score/patterns.txt"
printf 'tempo 120\nstart_ms 0\nlength_ms 3000\nsection one 0\n  play tune\nend 2\n' >"$score/arrangement.txt"
"$MUSIC" "$score" "$work/ok.mp3" "$work/ok.wav" >/dev/null || fail "vireolux-music on the tiny score"
bad="$work/bad"; mkdir -p "$bad"; cp "$score"/*.txt "$bad/"
printf 'tempo fast\n' >"$bad/arrangement.txt"
fifo="$work/fifo"; mkdir -p "$fifo"; cp "$score"/*.txt "$fifo/"
rm "$fifo/patterns.txt"; mkfifo "$fifo/patterns.txt"
while IFS='|' read -r shell args status says; do
  # shellcheck disable=SC2086
  (eval "$shell"; timeout 20 "$MUSIC" $args) >"$work/out" 2>"$work/err"; got=$?
  [ "$got" = "$status" ] && grep -qF -- "$says" "$work/err" ||
    fail "vireolux-music $args: status $got, $(cat "$work/err")"
done <<EOF_CASES
:|/nosuch $work/o.mp3|2|/nosuch/instruments.txt: cannot open: No such file or directory
:|$fifo $work/o.mp3|2|patterns.txt: cannot open: not a regular file
:|$bad $work/o.mp3|65|arrangement.txt
:|$score $work/o.ogg|64|o.ogg: the first output must end in .mp3
:|$score $work/o.mp3 $work/o.raw|64|o.raw: the second output must end in .wav
:|$score $work/o.mp3 $work/o.mp3.partial|64|the second output must end in .wav
:|$score $work/none/o.mp3|74|none/o.mp3: cannot create: No such file or directory
:|$score $work/folder.mp3|74|folder.mp3: cannot move into place: Is a directory
ulimit -f 4; trap '' XFSZ|$score $work/o.mp3|74|o.mp3: cannot write: File too large
EOF_CASES
for f in o.mp3 o.ogg o.raw; do [ -e "$work/$f" ] && fail "a failed run left $f"; done
ls "$work" | grep -q tmp && fail "a failed run left a temporary file: $(ls "$work")"
echo "ok: tool usage"

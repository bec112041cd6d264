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
echo "ok: tool usage"

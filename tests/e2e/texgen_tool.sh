#!/usr/bin/env bash
# The texgen tool on a script of the built data: render, list, info, and its errors.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
script="$DATA_DIR/bluesine.tex"
[ -f "$script" ] || fail "no $script"

"$TEXGEN" render "$script" 64 "$work/a.png" || fail "render to PNG"
"$TEXGEN" render "$script" 64 "$work/b.ppm" || fail "render to PPM"
[ "$(identify -format '%w %h' "$work/a.png")" = "64 64" ] || fail "the PNG is not 64x64"
compare -metric AE "$work/a.png" "$work/b.ppm" null: 2>/dev/null || fail "PNG and PPM differ"
"$TEXGEN" render "$script" 64 "$work/c.png" && cmp -s "$work/a.png" "$work/c.png" || fail "two renders differ"

headings=$("$TEXGEN" list "$script" | grep -c '^layer [0-4]:')
[ "$headings" = 5 ] || fail "list shows $headings layer headings, not 5"
"$TEXGEN" info "$script" | grep -q 'no problems found' || fail "info finds problems in a good script"

"$TEXGEN" render "$work/missing.tex" 64 "$work/m.png" 2>"$work/err"; status=$?
[ "$status" = 2 ] && grep -q missing.tex "$work/err" || fail "missing script: status $status, $(cat "$work/err")"
head -c 500 "$script" > "$work/short.tex"
"$TEXGEN" render "$work/short.tex" 64 "$work/s.png" 2>"$work/err"; status=$?
[ "$status" = 100 ] && grep -q '500 of 22020' "$work/err" || fail "short script: status $status, $(cat "$work/err")"
"$TEXGEN" render "$script" 100 "$work/x.png" 2>"$work/err"; status=$?
[ "$status" = 64 ] && grep -q 'power of two' "$work/err" || fail "bad size: status $status, $(cat "$work/err")"
echo "ok: texgen tool"

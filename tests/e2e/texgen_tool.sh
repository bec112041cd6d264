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
# A file of another kind is named so, not called a script that is too short: a .hwl picture's
# first bytes stand where layer 0's command count belongs.
{ printf 'HWL\000\002\000\002\030\004'; head -c 21912 /dev/zero; } >"$work/cloud.hwl"
"$TEXGEN" info "$work/cloud.hwl" >"$work/out" 2>"$work/err"; status=$?
[ "$status" = 100 ] && grep -q 'cloud.hwl: not a texture script (21921 of 22020 bytes' "$work/err" &&
  [ ! -s "$work/out" ] || fail "info of a picture: status $status, $(cat "$work/err")"

# A usage error says what was wrong before the usage.
while IFS='|' read -r args says; do
  # shellcheck disable=SC2086
  "$TEXGEN" $args >"$work/out" 2>"$work/err"; status=$?
  [ "$status" = 64 ] && [ "$(head -n 1 "$work/err")" = "texgen: $says" ] && grep -q '^usage:' "$work/err" ||
    fail "texgen $args: status $status, $(cat "$work/err")"
done <<'EOF_CASES'
lsit x.tex|unknown command lsit
--frobnicate|unknown option --frobnicate
list|list takes one script
info a.tex b.tex|info takes one script
render a.tex 64|render takes a script, a size and an output picture
trace a.tex|trace takes a script, a size and an output folder
EOF_CASES

# trace: one PNG per command in replay order (step, history's layer, operation), the last one the
# rendered picture, and an index with every command's text and time.
"$TEXGEN" trace "$script" 64 "$work/t/deep" || fail "trace"
expected=$("$TEXGEN" list "$script" | awk '/^layer [0-4]:/ { layer = $2; sub(":", "", layer); next }
  { name = $0; sub(/\(.*/, "", name); printf "%04d-layer%s-%s.png\n", ++step, layer, name }')
[ -n "$expected" ] || fail "no commands listed"
for f in $expected; do [ -f "$work/t/deep/$f" ] || fail "trace wrote no $f: $(ls "$work/t/deep")"; done
last=$(echo "$expected" | tail -n 1)
case $last in *-layer4-*) ;; *) fail "the script's last command is not in layer 4: $last";; esac
cmp "$work/t/deep/$last" "$work/a.png" || fail "the last step differs from render"
steps=$(echo "$expected" | wc -l)
[ "$(grep -c '<div class="step">' "$work/t/deep/index.html")" = "$steps" ] || fail "index has not $steps steps"
"$TEXGEN" list "$script" | grep -v '^layer' | while read -r text; do
  grep -qF "<code>$text</code>" "$work/t/deep/index.html" || fail "index lacks $text"
done || exit 1
grep -q 'layer 2, [0-9]*\.[0-9]* ms' "$work/t/deep/index.html" || fail "index gives no times"
# A command of layer 2's history that writes layer 3 shows that layer too.
grep -q '^mulLayers(3,' <("$TEXGEN" list "$script") || fail "the script no longer writes layer 3 from layer 2"
ls "$work/t/deep" | grep -q -- '-layer3-mulLayers\.png$' || fail "no picture of the layer 3 the history wrote"
# Names in the page are escaped.
cp "$script" "$work/a<b>&'x.tex"
"$TEXGEN" trace "$work/a<b>&'x.tex" 2 "$work/t2" || fail "trace of a script with markup in its name"
grep -q "a&lt;b&gt;&amp;&#39;x.tex" "$work/t2/index.html" && ! grep -q '<b>' "$work/t2/index.html" ||
  fail "the script's name is not escaped"

# trace's errors: the status and message of render; a bad script or size leaves no folder.
for case in "missing.tex 64 2 missing.tex" "short.tex 64 100 500-of-22020" "$(basename "$script") 100 64 power-of-two"; do
  set -- $case
  src="$work/$1"; [ "$1" = "$(basename "$script")" ] && src=$script
  "$TEXGEN" trace "$src" "$2" "$work/none" 2>"$work/err"; status=$?
  [ "$status" = "$3" ] && grep -q "${4//-/ }" "$work/err" && [ ! -e "$work/none" ] ||
    fail "trace $1 $2: status $status, $(cat "$work/err")"
done
touch "$work/file"
"$TEXGEN" trace "$script" 64 "$work/file" 2>"$work/err"; status=$?
[ "$status" = 74 ] && grep -q "$work/file" "$work/err" || fail "folder is a file: status $status, $(cat "$work/err")"
echo "ok: texgen tool"

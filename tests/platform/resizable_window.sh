#!/usr/bin/env bash
# A resizable window on a real X server: resized by the user, it shows its 160 x 120 picture scaled
# with the shape kept and black bars, while drawing and while not (then from the resize alone);
# the program keeps drawing and reading 160 x 120. Also its keys and title on the real system, and
# that without framebuffer objects the window keeps its size.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/lib.sh"
work=$(mktemp -d); trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 640x480x24
start() {
  ( cd "$work" && exec env "$@" "$RESIZABLE_WINDOW" >"$work/out" 2>"$work/stderr" ) &
  pid=$!
  wait_named "resizable test"
}
# What the window asks of a window manager: a fixed size, or none.
fixed_size() { xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'maximum size: 160 by 120'; }

start VIREOLUX_FAULT=framebufferObjects
fixed_size || fail "without framebuffer objects the window can be resized: $(xprop -id "$wid" WM_NORMAL_HINTS)"
kill "$pid"; wait "$pid" 2>/dev/null

start
fixed_size && fail "the window cannot be resized: $(xprop -id "$wid" WM_NORMAL_HINTS)"

# wait_out LINE: waits until the program has printed that line.
wait_out() {
  for _ in $(seq 100); do
    grep -qx "$1" "$work/out" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before '$1': $(cat "$work/out" "$work/stderr")"
    sleep 0.1
  done
  fail "no '$1' in: $(cat "$work/out")"
}

# resize_to W H: resizes the window and waits until the server has it at that size.
resize_to() {
  xdotool windowsize "$wid" "$1" "$2"
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  fail "the window is ${WIDTH}x$HEIGHT, not $1x$2"
}

# expect_colour NAME X Y R,G,B: the colour of the window's pixel (X, Y). The checks sit on both
# sides of each edge, so that the picture one pixel out of place, or a pixel narrower or wider,
# shows; the pixel on the red-green edge itself is a blend of the two and is left out.
expect_colour() {
  got=$(pixel $((X + $2)) $((Y + $3)))
  [ "$got" = "$4" ] || fail "$1 at $2,$3 of the ${WIDTH}x$HEIGHT window is $got, not $4"
}
red=255,0,0 green=0,255,0 black=0,0,0

wait_out "drawable 160x120"
# 400 x 100: the picture is 133 x 100 (100 * 4 / 3 = 133.3) at x 133 (the odd pixel left over goes
# to the right bar), bars left and right; red up to x 198, the blend at 199 (the picture's middle is
# at 133 + 66.5), green from 200 to 265.
resize_to 400 100
for row in 0 50 99; do
  expect_colour "left bar" 132 $row $black
  expect_colour "picture's left edge" 133 $row $red
  expect_colour "picture's left half" 198 $row $red
  expect_colour "picture's right half" 200 $row $green
  expect_colour "picture's right edge" 265 $row $green
  expect_colour "right bar" 266 $row $black
done

xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --delay 50 shift+Left ctrl+Right Right t
for line in "key 0x10 shift 1 control 0" "key 0x25 shift 1 control 0" "key 0x11 shift 0 control 1" \
            "key 0x27 shift 0 control 1" "key 0x27 shift 0 control 0" "key 0x54 shift 0 control 0"; do
  wait_out "$line"
done
wait_named retitled

# Drawing stops; the resize alone shows the picture at the new size. 100 x 400: the picture is
# 100 x 75 (75.5 rounds down) at y 162, bars above and below; red in columns 0 to 49, green from 50.
xdotool key p
wait_out "drawing stopped"
resize_to 100 400
for column in 0 49 50 99; do
  colour=$red
  [ "$column" -ge 50 ] && colour=$green
  expect_colour "top bar" $column 161 $black
  expect_colour "picture's top row" $column 162 $colour
  expect_colour "picture's bottom row" $column 236 $colour
  expect_colour "bottom bar" $column 237 $black
done

xdotool key Escape
wait_exit 10
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/stderr")"
[ "$(grep '^drawable' "$work/out" | sort -u)" = "drawable 160x120" ] ||
  fail "the drawable changed size: $(grep '^drawable' "$work/out")"

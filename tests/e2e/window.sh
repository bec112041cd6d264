#!/usr/bin/env bash
# Whole-program tests of the dialog and the window, each on a private Xvfb of the size the case
# needs. Usage: window.sh CASE
here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
. "$here/lib.sh"
# The server must be gone before the next test starts one: a dying server removes its socket, which
# could by then belong to the new one on the same display number.
work=$(mktemp -d); trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
case $case_name in
  fullscreen-ok | stop-*-fullscreen) screen=800x600x24 ;;
  fullscreen-16bit) screen=800x600x16 ;;
  fullscreen-16bit-no-mode) screen=800x600x24 ;;
  fullscreen-wide | fullscreen-too-large | fullscreen-16bit-picture) screen=1280x720x24 ;;
  *) screen=1280x1024x24 ;;
esac
start_xvfb "$screen"
export SDL_AUDIODRIVER=dummy
# Users have UTF-8 locales, which the dialog's toolkit takes up; under one, the show's title once
# reached the window in a form that name searches could not read.
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

expect_status() {
  wait_exit "${2:-90}"
  [ "$status" = "$1" ] || fail "exit status $status, expected $1; stderr: $(cat "$work/stderr")"
}
expect_no_report() { [ ! -e "$work/error.txt" ] || fail "error.txt written: $(cat "$work/error.txt")"; }
windowed() { dialog Tab Tab Tab space Return; }  # Fullscreen off, then Go!
to_1280x960=(Tab Tab space Down Down Return Return)  # the resolution list's last entry, then Go!
no_framebuffer_objects=VIREOLUX_FAULT=framebufferObjects  # a GL driver without them: a real mode switch

# The wave grid's frame at 9875 ms on a scripted clock of 10 frames a second from the scene's start,
# which the capture tool renders the same way: sets $ticks and $ms.
scripted_frame() {
  ms=9875
  ticks="0"
  for t in $(seq 9375 100 $((ms - 1))); do ticks="$ticks,$t"; done
  ticks="$ticks,$ms"
}
capture_frame() {  # capture_frame WxH OUT.png
  ( unset DISPLAY; "$CAPTURE" --data "$work/data" --size "$1" --fps 10 --frame "$ms" --out "$2" --quiet ) ||
    fail "capture failed"
}
# differing FUZZ A B: the number of pixels whose colours differ by more than FUZZ between A and B.
differing() { compare -fuzz "$1" -metric AE "$2" "$3" null: 2>&1; }
# The screen's size as the X server has it, which follows its mode.
screen_size() { xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p'; }
expect_screen() { [ "$(screen_size)" = "$1" ] || fail "the screen is $(screen_size) $2, not $1"; }
# add_mode WxH: a mode of that size for the screen besides its own (an Xvfb screen has only the one
# it started in), so that a switch to it can happen and shows in the screen's size.
add_mode() {
  local w h output
  IFS=x read -r w h <<<"$1"
  output=$(xrandr | awk '/ connected/ { print $1; exit }')
  xrandr --newmode "$1" 60 "$w" $((w + 8)) $((w + 16)) $((w + 24)) "$h" $((h + 1)) $((h + 2)) $((h + 3)) &&
    xrandr --addmode "$output" "$1" || fail "could not give the screen a $1 mode"
}
# A picture drawn off-screen and one drawn into a window are rasterised from opposite ends, so a
# pixel centre exactly on a triangle's edge may go to the neighbouring triangle: a few hundred edge
# pixels of a frame may differ, up to 0.2 % of them.
edge_allowance() { echo $(( $1 / 500 )); }

# scaled_show PICTURE_WxH RECT_WxH+X+Y DIALOG_KEYS...: full screen on the scripted clock, held once
# its frame is on the screen. The screen has a mode of the picture's size too, yet the desktop keeps
# its own throughout; the picture fills the centred rectangle, black bars the rest; the rectangle is
# the grabbed picture scaled, and the captured frame scaled the same way; a kill -9 then leaves the
# desktop's mode as it was.
scaled_show() {
  picture=$1 rect=$2; shift 2
  add_mode "$picture"
  desktop=$(screen_size)
  with_data
  scripted_frame
  start_show VIREOLUX_TEST_CLOCK="$ticks" VIREOLUX_TEST_GRAB="$work/real.ppm" VIREOLUX_TEST_HOLD_SHOWN=1
  dialog "$@"
  wait_held
  expect_screen "$desktop" "during the show"
  import -window root "$work/screen.png"
  [ "$(identify -format %wx%h "$work/real.ppm")" = "$picture" ] ||
    fail "the grabbed frame is $(identify -format %wx%h "$work/real.ppm"), not the $picture picture"

  IFS=x+ read -r rw rh rx ry <<<"$rect"
  IFS=x read -r sw sh <<<"$desktop"
  bars=()
  [ "$rx" -gt 0 ] && bars+=("${rx}x$sh+0+0" "$((sw - rx - rw))x$sh+$((rx + rw))+0")
  [ "$ry" -gt 0 ] && bars+=("${sw}x$ry+0+0" "${sw}x$((sh - ry - rh))+0+$((ry + rh))")
  for bar in "${bars[@]}"; do
    brightest=$(convert "$work/screen.png" -crop "$bar" -format '%[fx:maxima]' info:)
    [ "$brightest" = 0 ] || fail "the bar $bar is not black (brightest $brightest)"
  done
  convert "$work/screen.png" -crop "$rect" +repage "$work/shown.png"
  # Enlarged by a whole number, every picture pixel becomes a block of its own colour: the picture
  # replicated, to the byte. Otherwise the scaling is linear, as a triangle filter scales, and the
  # two round apart by a step here and there.
  IFS=x read -r pw ph <<<"$picture"
  filter=Triangle fuzz=1.5%
  [ $((rw % pw)) = 0 ] && [ $((rh % ph)) = 0 ] && filter=Point fuzz=0
  convert "$work/real.ppm" -filter $filter -resize "${rw}x$rh!" "$work/real-scaled.png"
  n=$(differing $fuzz "$work/shown.png" "$work/real-scaled.png")
  [ "$n" = 0 ] || fail "$n pixels of the shown rectangle differ from the grabbed picture scaled ($filter)"
  capture_frame "$picture" "$work/offline.png"
  convert "$work/offline.png" -filter $filter -resize "${rw}x$rh!" "$work/offline-scaled.png"
  n=$(differing 1.5% "$work/shown.png" "$work/offline-scaled.png")
  [ "$n" -le "$(edge_allowance $((rw * rh)))" ] ||
    fail "$n pixels of the shown rectangle differ from the captured frame by more than rounding"
  echo "$n edge pixels of $((rw * rh)) differ from the captured frame"

  kill -9 "$pid"
  wait_exit 10
  expect_screen "$desktop" "after a kill -9"
}

case $case_name in
  dialog-cancel)
    start_show
    dialog Tab space
    expect_status 0
    expect_no_report
    ;;
  dialog-centred)
    # Centred on the screen, and the keyboard's without a click or a window manager: with the
    # pointer away from it, keys typed at once still reach it (Tab to Cancel, Space presses it).
    xdotool mousemove 0 0
    start_show
    wait_named Config
    info=$(xwininfo -id "$wid")
    field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
    x=$(field 'Absolute upper-left X') y=$(field 'Absolute upper-left Y') w=$(field Width) h=$(field Height)
    [ $(( (1280 - w) / 2 - x )) -ge -1 ] && [ $(( (1280 - w) / 2 - x )) -le 1 ] &&
      [ $(( (1024 - h) / 2 - y )) -ge -1 ] && [ $(( (1024 - h) / 2 - y )) -le 1 ] ||
      fail "the ${w}x$h dialog is at $x,$y, not centred on the 1280x1024 screen"
    sleep 0.5  # as a user would take; the dialog takes the keyboard right after it is mapped
    xdotool key --delay 50 Tab space
    expect_status 0 15
    expect_no_report
    ;;
  dialog-close)
    start_show
    dialog
    "$X11CLOSE" "$dialog_wid"
    expect_status 0
    expect_no_report
    ;;
  dialog-escape)
    start_show
    dialog Escape
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "Escape ended the dialog"
    xdotool key Tab space
    expect_status 0
    ;;
  dialog-fails)
    start_show VIREOLUX_FAULT=dialogCreate
    expect_status 1
    report_is "Startup Dialog" 'Can`t create startup dialog'
    ;;
  dialog-no-display)
    # No display to connect to, or none named: the dialog cannot be created, and says so.
    for n in $(seq 900 999); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
    for display in ":$n" ""; do
      rm -f "$work/error.txt"
      start_show DISPLAY="$display"
      expect_status 1
      report_is "Startup Dialog" 'Can`t create startup dialog'
    done
    ;;
  windowed-escape)
    with_data
    start_show
    windowed
    wait_window
    sleep 1
    geometry=$(xdotool getwindowgeometry "$wid")
    echo "$geometry" | grep -q 'Position: 0,0' || fail "window is not at the top left: $geometry"
    echo "$geometry" | grep -q 'Geometry: 800x600' || fail "client area is not 800x600: $geometry"
    press_escape
    expect_status 0
    expect_no_report
    ;;
  windowed-close)
    with_data
    start_show
    windowed
    wait_window
    "$X11CLOSE" "$wid"
    expect_status 0
    expect_no_report
    ;;
  fullscreen-ok)
    with_data
    start_show
    dialog Return
    wait_window
    sleep 1
    geometry=$(xdotool getwindowgeometry "$wid")
    echo "$geometry" | grep -q 'Geometry: 800x600' || fail "the window does not cover the screen: $geometry"
    press_escape
    expect_status 0
    expect_no_report
    ;;
  fullscreen-16bit)
    # True Color off: a 16-bit mode of the screen's size exists, so the show runs in it.
    with_data
    start_show
    dialog Tab Tab Tab Tab space Return
    wait_window
    sleep 1
    xwininfo -id "$wid" | grep -q 'Depth: 16' || fail "the window is not 16-bit: $(xwininfo -id "$wid")"
    press_escape
    expect_status 0
    expect_no_report
    ;;
  fullscreen-16bit-no-mode)
    # Switching modes, the screen has its size only at 24 bits: a 16-bit full-screen choice is
    # refused.
    with_data
    start_show $no_framebuffer_objects
    dialog Tab Tab Tab Tab space Return
    expect_status 1
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
    ;;
  fullscreen-no-mode)
    # Switching modes, the screen has no 800 x 600 mode.
    with_data
    start_show $no_framebuffer_objects
    dialog Return
    expect_status 1
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
    ;;
  fullscreen-mode-switch)
    # Without framebuffer objects the display switches to the mode of the chosen size, and the
    # desktop gets its own back when the show ends, by Escape or killed outright.
    add_mode 800x600
    with_data
    for end in escape kill; do
      start_show $no_framebuffer_objects
      dialog Return
      wait_window
      sleep 1
      expect_screen 800x600 "during the show"
      geometry=$(xdotool getwindowgeometry "$wid")
      echo "$geometry" | grep -q 'Geometry: 800x600' || fail "the window does not cover the screen: $geometry"
      if [ $end = escape ]; then
        press_escape
        expect_status 0
        expect_no_report
      else
        kill -9 "$pid"
        wait_exit 10
      fi
      for _ in $(seq 50); do [ "$(screen_size)" = 1280x1024 ] && break; sleep 0.1; done
      expect_screen 1280x1024 "after the show ended by $end"
    done
    ;;
  fullscreen-double)
    # 640 x 480 on 5:4, twice its size: bars of 32 pixels above and below, no filtering.
    scaled_show 640x480 1280x960+0+32 Tab Tab space Up Return Return
    ;;
  fullscreen-wide)
    # 4:3 on 16:9: bars of 160 pixels left and right.
    scaled_show 800x600 960x720+160+0 Return
    # The same check as fullscreen-16bit-picture's passes no 8-bit picture.
    reds=$(convert "$work/real.ppm" -channel R -separate -format %k info:)
    [ "$reds" -gt 64 ] || fail "the 32-bit picture has only $reds shades of red"
    ;;
  fullscreen-tall)
    # 4:3 on 5:4: bars of 32 pixels above and below, the picture at its own size.
    scaled_show 1280x960 1280x960+0+32 "${to_1280x960[@]}"
    ;;
  fullscreen-too-large)
    # Larger than the desktop in one direction: refused as a mode switch to it would be.
    with_data
    start_show
    dialog "${to_1280x960[@]}"
    expect_status 1
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
    expect_screen 1280x720 "after the refusal"
    ;;
  fullscreen-16bit-picture)
    # True Color off on a 24-bit desktop: the picture is drawn with 5, 6 and 5 bits of red, green
    # and blue, so each channel has at most 32, 64 and 32 shades.
    with_data
    scripted_frame
    start_show VIREOLUX_TEST_CLOCK="$ticks" VIREOLUX_TEST_GRAB="$work/real.ppm"
    dialog Tab Tab Tab Tab space Return
    expect_status 0
    expect_no_report
    [ "$(identify -format %wx%h "$work/real.ppm")" = 800x600 ] || fail "the grabbed frame is not 800x600"
    for channel in R:32 G:64 B:32; do
      shades=$(convert "$work/real.ppm" -channel "${channel%:*}" -separate -format %k info:)
      [ "$shades" -le "${channel#*:}" ] && [ "$shades" -gt 8 ] ||
        fail "channel ${channel%:*} has $shades shades, not a 16-bit picture's up to ${channel#*:}"
    done
    ;;
  no-context)
    with_data
    start_show VIREOLUX_FAULT=createContext
    windowed
    expect_status 1
    report_is kglWinAPI "Could not initialise kglWindow!"
    ;;
  missing-picture)
    with_data flare.hwl
    start_show
    windowed
    expect_status 2
    expect_no_report
    grep -q 'data/flare.hwl' "$work/stderr" || fail "the message does not name the file: $(cat "$work/stderr")"
    ;;
  missing-soundtrack)
    with_data ostravel.mp3
    start_show
    dialog Tab Tab Tab space Tab Tab space Return  # windowed, music off: the file is still opened
    expect_status 1
    report_is FMOD "File not found"
    ;;
  loading-order)
    with_data
    start_show VIREOLUX_TRACE_LOADING=1
    windowed
    wait_window
    sleep 1
    press_escape
    expect_status 0
    order=$(grep '^loading ' "$work/stderr" | cut -d' ' -f2 | tr '\n' ' ')
    [ "$order" = "0.1 0.2 0.23 0.27 0.3 0.4 0.5 0.6 0.7 0.725 0.75 0.775 0.8 0.9 1 " ] ||
      fail "loading frames in the wrong order: $order"
    ;;
  same-as-capture)
    # A frame of the real program, on a scripted clock, equals the offline renderer's frame at the
    # same millisecond (both replay the scene from its start at the same frame times).
    with_data
    scripted_frame
    start_show VIREOLUX_TEST_CLOCK="$ticks" VIREOLUX_TEST_GRAB="$work/real.ppm"
    windowed
    expect_status 0
    [ -s "$work/real.ppm" ] || fail "no frame was grabbed"
    capture_frame 800x600 "$work/offline.png"
    # The window's framebuffer and the off-screen one blend through different paths of the same
    # rasteriser: channels may round one or two steps apart, nothing more.
    n=$(differing 1.5% "$work/real.ppm" "$work/offline.png")
    [ "$n" = 0 ] || fail "$n pixels differ by more than rounding between the real frame and the captured one"
    ;;
  stop-*-*-*)
    # stop-SIGNAL-PHASE-MODE: SIGINT, SIGTERM or SIGHUP while loading or during the show, windowed
    # or full screen. The run ends through the normal shutdown (the trace's last line says so),
    # and then by that very signal, which the shell reports as 128 + its number.
    IFS=- read -r _ signal phase mode <<<"$case_name"
    number=$(kill -l "$signal") || fail "unknown signal $signal"
    with_data
    if [ "$phase" = loading ]; then
      # Held right after the frame of 0.4, with the generated textures built: the signal comes
      # between two loading steps, and no later step may run.
      start_show VIREOLUX_TRACE_LOADING=1 VIREOLUX_TEST_HOLD_LOADING=0.4
    else
      start_show VIREOLUX_TRACE_LOADING=1
    fi
    if [ "$mode" = windowed ]; then windowed; else dialog Return; fi
    if [ "$phase" = loading ]; then
      wait_held
      kill -s "$signal" "$pid"
      kill -s CONT "$pid"
    else
      wait_line "loading 1"
      sleep 1
      kill -s "$signal" "$pid"
    fi
    sent=$(date +%s%N)
    expect_status $((128 + number)) 15
    echo "ended $(( ($(date +%s%N) - sent) / 1000000 )) ms after SIG$signal"
    expect_no_report
    trace=$(grep -E '^(loading .*|released)$' "$work/stderr" | tr '\n' ' ')
    if [ "$phase" = loading ]; then
      [ "$trace" = "loading 0.1 loading 0.2 loading 0.23 loading 0.27 loading 0.3 loading 0.4 released " ] ||
        fail "loading went on after the signal, or did not shut down: $trace"
    else
      case $trace in *"loading 1 released ") ;; *) fail "no normal shutdown after the show: $trace" ;; esac
    fi
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"

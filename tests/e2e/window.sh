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

case $case_name in
  dialog-cancel)
    start_show
    dialog Tab space
    expect_status 0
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
    # The screen has its size only at 24 bits: a 16-bit full-screen choice is refused.
    with_data
    start_show
    dialog Tab Tab Tab Tab space Return
    expect_status 1
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
    ;;
  fullscreen-no-mode)
    with_data
    start_show
    dialog Return
    expect_status 1
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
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
    ms=9875; fps=10; start=9375
    ticks="0"
    for k in $(seq 0 1000); do
      t=$(( start + k * 1000 / fps )); [ "$t" -ge "$ms" ] && break
      ticks="$ticks,$t"
    done
    start_show VIREOLUX_TEST_CLOCK="$ticks,$ms" VIREOLUX_TEST_GRAB="$work/real.ppm"
    windowed
    expect_status 0
    [ -s "$work/real.ppm" ] || fail "no frame was grabbed"
    ( unset DISPLAY; "$CAPTURE" --data "$work/data" --size 800x600 --fps $fps --frame $ms --out "$work/offline.png" --quiet ) ||
      fail "capture failed"
    # The window's framebuffer and the off-screen one blend through different paths of the same
    # rasteriser: channels may round one or two steps apart, nothing more.
    differing=$(compare -fuzz 1.5% -metric AE "$work/real.ppm" "$work/offline.png" null: 2>&1)
    [ "$differing" = 0 ] || fail "$differing pixels differ by more than rounding between the real frame and the captured one"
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

#!/usr/bin/env bash
# Whole-program window tests. Usage: window.sh CASE (runs itself again under a private Xvfb).
here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
if [ -z "${INSIDE_XVFB:-}" ]; then
  case $case_name in
    fullscreen-ok) screen=800x600x24 ;;
    *) screen=1280x1024x24 ;;
  esac
  # -retro draws the classic patterned root, so the window's black stands out from it.
  exec env INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 $screen -retro -nolisten tcp" "$0" "$@"
fi
. "$here/lib.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

case $case_name in
  windowed-escape)
    start_show VIREOLUX_TEST_WINDOWED=1
    wait_window
    sleep 0.5
    geometry=$(xdotool getwindowgeometry "$wid")
    echo "$geometry" | grep -q 'Geometry: 800x600' || fail "client area is not 800x600: $geometry"
    [ "$(pixel 0 0 800 600)" = "0,0,0" ] || fail "the client area is $(pixel 0 0 800 600) on average, not the black clear colour"
    [ "$(pixel 799 0)" = "0,0,0" ] || fail "top-right client pixel is $(pixel 799 0)"
    [ "$(pixel 900 700 64 64)" != "0,0,0" ] || fail "the screen outside the window is black too"
    press_escape
    wait_exit 10
    [ "$status" = 0 ] || fail "exit status $status after Escape"
    [ ! -e "$work/error.txt" ] || fail "error.txt written on a normal end"
    ;;
  windowed-close)
    start_show VIREOLUX_TEST_WINDOWED=1
    wait_window
    "$X11CLOSE" "$wid"
    wait_exit 10
    [ "$status" = 0 ] || fail "exit status $status after closing the window"
    [ ! -e "$work/error.txt" ] || fail "error.txt written on a normal end"
    ;;
  fullscreen-ok)
    start_show
    wait_window
    sleep 0.5
    [ "$(pixel 0 0 800 600)" = "0,0,0" ] || fail "full screen does not cover the screen: $(pixel 0 0 800 600)"
    press_escape
    wait_exit 10
    [ "$status" = 0 ] || fail "exit status $status after Escape"
    ;;
  fullscreen-no-mode)
    start_show
    wait_exit 10
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    report_is kglWinAPI "Screen resolution is not supported by your gfx card!"
    ;;
  no-context)
    start_show VIREOLUX_TEST_WINDOWED=1 VIREOLUX_FAULT=createContext
    wait_exit 10
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    report_is kglWinAPI "Could not initialise kglWindow!"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"

# Shared helpers of the whole-program tests. Each test runs the real binary in a fresh working
# directory on a private Xvfb screen of its own size.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb WxHxD: a private X server of that screen size for this test; sets DISPLAY and $xvfb.
# -displayfd lets the server pick a free display itself (no race between parallel tests), and
# -retro draws the classic patterned root, so a window's own pixels stand out from it. -noreset:
# the test's own short-lived clients (xdotool) must not make the server reset while the program
# connects.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -retro -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# start_show ENV... : starts vireolux in $work with the given environment; sets $pid. Its
# standard error goes to $work/stderr. The stop signals have their default actions, whatever the
# test runner ignores.
start_show() {
  ( cd "$work" && exec env --default-signal=INT,TERM,HUP "$@" "$VIREOLUX" 2>"$work/stderr" ) &
  pid=$!
}

# with_data [FILE...]: gives $work a copy of the built data/, without the named files.
with_data() {
  [ -d "$DATA_DIR" ] || fail "no data in $DATA_DIR (build the data target first)"
  cp -r "$DATA_DIR" "$work/data"
  for f in "$@"; do rm -f "$work/data/$f"; done
}

# wait_named TITLE: waits for a visible window with that title; sets $wid.
wait_named() {
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the window '$1' showed: $(cat "$work/stderr" 2>/dev/null)"
    sleep 0.1
  done
  fail "no window '$1' within 60 s"
}

# dialog KEY...: waits for the configuration dialog, gives it the keyboard and types the keys.
# From "Go!", Tab reaches Cancel, the resolution list, Fullscreen, True Color and Music in turn.
dialog() {
  wait_named Config
  dialog_wid=$wid
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  [ $# -gt 0 ] && xdotool key --delay 50 "$@"
  return 0
}

# wait_window: waits for the show's window, found by its title as window lists find it (WM_NAME),
# and checks that the other title property (_NET_WM_NAME) and the class agree; sets $wid.
wait_window() {
  wait_named Vireolux
  xprop -id "$wid" WM_NAME | grep -q '^WM_NAME(STRING) = "Vireolux"$' || fail "WM_NAME: $(xprop -id "$wid" WM_NAME)"
  xprop -id "$wid" _NET_WM_NAME | grep -q '^_NET_WM_NAME(UTF8_STRING) = "Vireolux"$' ||
    fail "_NET_WM_NAME: $(xprop -id "$wid" _NET_WM_NAME)"
  xprop -id "$wid" WM_CLASS | grep -q '"vireolux"' || fail "not the show's window: $(xprop -id "$wid" WM_CLASS)"
}

# wait_exit SECONDS: waits for the program to end; sets $status.
wait_exit() {
  for _ in $(seq $(( $1 * 10 ))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; return 0; }
    sleep 0.1
  done
  kill -9 "$pid"; fail "the program did not end within $1 s"
}

# wait_held: waits until the program has stopped itself (VIREOLUX_TEST_HOLD_LOADING).
wait_held() {
  for _ in $(seq 600); do
    [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = T ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it was held: $(cat "$work/stderr")"
    sleep 0.1
  done
  fail "the program was not held within 60 s"
}

# wait_line LINE: waits until the program's standard error has that line.
wait_line() {
  for _ in $(seq 600); do
    grep -qx "$1" "$work/stderr" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before '$1': $(cat "$work/stderr")"
    sleep 0.1
  done
  fail "no '$1' within 60 s"
}

# pixel X Y [W H]: prints the screen's mean colour over W x H pixels at (X, Y) as "r,g,b".
pixel() {
  import -window root -crop "${3:-1}x${4:-1}+$1+$2" png:- | convert png:- -scale 1x1\! -depth 8 txt:- | tail -n 1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

press_escape() {
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key Escape
}

report_is() {
  [ -f "$work/error.txt" ] || fail "no error.txt"
  expected=$(printf 'Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n' "$1" "$2")
  [ "$(cat "$work/error.txt")" = "$expected" ] || fail "error.txt is: $(cat -A "$work/error.txt")"
}

#!/usr/bin/env bash
# scripts/run as a user meets it, in a copy of the checkout whose build is the real programs
# (scripts/setup there does nothing, the capture tool only says what it was asked). Usage:
# run_script.sh CASE
here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
. "$here/lib.sh"
work=$(mktemp -d); trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
pid= xvfb=

checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/build/bin" "$work/elsewhere"
cp "$RUN_SCRIPT" "$checkout/scripts/run"
printf '#!/bin/sh\necho setup >>"%s/setup-ran"\n' "$work" >"$checkout/scripts/setup"
printf '#!/bin/sh\necho "$@" >"%s/capture-args"\n' "$work" >"$checkout/build/bin/vireolux-capture"
chmod +x "$checkout/scripts/setup" "$checkout/build/bin/vireolux-capture"
ln -s "$VIREOLUX" "$checkout/build/bin/vireolux"

# run ARGS...: scripts/run from $work/elsewhere, waited for; sets $status, $out, $err.
run() {
  ( cd "$work/elsewhere" && "$checkout/scripts/run" "$@" >"$work/out" 2>"$work/err" )
  status=$?
  out=$(cat "$work/out") err=$(cat "$work/err")
}
# start_run ARGS...: scripts/run in the background on the test's display; sets $pid.
start_run() {
  ( cd "$work/elsewhere" && exec "$checkout/scripts/run" "$@" >"$work/out" 2>"$work/stderr" ) &
  pid=$!
}
# Fullscreen off, then Go!
go_windowed() { dialog Tab Tab Tab space Return; }

case $case_name in
  help)
    run --help
    [ "$status" = 0 ] || fail "--help: status $status; $err"
    grep -q '^usage: scripts/run' <<<"$out" || fail "--help printed no usage: $out"
    grep -q -- '--video FILE' <<<"$out" || fail "--help does not tell of --video: $out"
    [ -z "$err" ] || fail "--help wrote to standard error: $err"
    [ ! -e "$work/setup-ran" ] || fail "--help built"
    ;;
  usage-errors)
    for args in "--no-such-option" "extra" "--video" "--video ''"; do
      eval "run $args"
      [ "$status" = 64 ] || fail "scripts/run $args: status $status; $err"
      grep -q '^usage: scripts/run' <<<"$err" || fail "scripts/run $args: no usage on standard error: $err"
      [ -z "$out" ] || fail "scripts/run $args wrote to standard output: $out"
    done
    [ ! -e "$work/setup-ran" ] || fail "a usage error built"
    ;;
  video-path)
    # A relative output is in the caller's folder; an absolute one stays as it is.
    run --video show.mp4
    [ "$status" = 0 ] || fail "--video: status $status; $err"
    [ "$(cat "$work/capture-args")" = "--out $work/elsewhere/show.mp4" ] ||
      fail "the capture was asked for: $(cat "$work/capture-args")"
    run --video "$work/abs.mp4"
    [ "$(cat "$work/capture-args")" = "--out $work/abs.mp4" ] || fail "the capture was asked for: $(cat "$work/capture-args")"
    ;;
  no-display)
    run_nodisplay() { DISPLAY='' WAYLAND_DISPLAY='' run "$@"; }
    run_nodisplay
    [ "$status" = 1 ] || fail "without a display: status $status"
    grep -q 'scripts/run --video' <<<"$err" || fail "no way out named: $err"
    [ ! -e "$checkout/error.txt" ] || fail "the show was started"
    ;;
  no-sound-device)
    # SDL's disk output with a file it cannot write: the audio subsystem starts, the device does
    # not open, as with a machine without a sound card.
    cp -r "$DATA_DIR" "$checkout/data"
    start_xvfb 1280x1024x24
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/no-such-folder/out.raw"
    start_run
    go_windowed
    wait_exit 120
    [ "$status" = 1 ] || fail "status $status; $(cat "$work/stderr")"
    grep -q '^  FMOD$' "$work/stderr" || fail "no report shown: $(cat "$work/stderr")"
    grep -q '^  Error initializing output device$' "$work/stderr" || fail "no report shown: $(cat "$work/stderr")"
    grep -qx 'no sound device: choose Music off in the dialog' "$work/stderr" ||
      fail "no way out named: $(cat "$work/stderr")"
    # With Music off the same machine runs the show; Escape ends it well.
    start_run
    dialog Tab Tab Tab space Tab Tab space Return
    wait_named Vireolux
    press_escape
    wait_exit 60
    [ "$status" = 0 ] || fail "with Music off: status $status; $(cat "$work/stderr")"
    [ ! -e "$checkout/error.txt" ] || fail "the earlier run's report was left: $(cat "$checkout/error.txt")"
    [ ! -s "$work/stderr" ] || fail "a good run printed: $(cat "$work/stderr")"
    ;;
  no-data)
    # No data/ where the show runs: the run says where it looked.
    start_xvfb 1280x1024x24
    export SDL_AUDIODRIVER=dummy
    start_run
    go_windowed
    wait_exit 60
    [ "$status" = 2 ] || fail "status $status; $(cat "$work/stderr")"
    grep -q 'data/loading.hwl: cannot open' "$work/stderr" || fail "no file named: $(cat "$work/stderr")"
    grep -q "reads data/ from its working folder, here $checkout" "$work/stderr" ||
      fail "no hint where data/ belongs: $(cat "$work/stderr")"
    ;;
  stop-signal)
    # A stop signal sent to scripts/run reaches the show, which ends by it; so does the script.
    start_xvfb 1280x1024x24
    export SDL_AUDIODRIVER=dummy
    start_run
    wait_named Config
    show=$(pgrep -P "$pid" -x vireolux)
    [ -n "$show" ] || fail "no show under scripts/run"
    kill -TERM "$pid"
    wait_exit 20
    [ "$status" = 143 ] || fail "status $status after SIGTERM; $(cat "$work/stderr")"
    kill -0 "$show" 2>/dev/null && fail "the show outlived scripts/run"
    ;;
  *) fail "no case $case_name" ;;
esac
echo "ok: scripts/run $case_name"

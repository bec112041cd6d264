#!/usr/bin/env bash
# The viewer as a maker uses it, on a private Xvfb: start at a scene's name, pause, seek with the
# keys, and compare the frame shown with the capture tool's frame at the same moment; then reload
# after a picture of the data folder was replaced (the frame changes) and after it was broken (the
# session goes on and says which file failed, in the data folder it was given). Without a sound
# device it plays silently and says so; without a display it ends at once and says why.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
work=$(mktemp -d); trap 'kill -9 "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; [ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT
pid=
start_xvfb 1280x1024x24
export SDL_AUDIODRIVER=dummy
size=320x240

with_data
mkdir "$work/tmp"  # where the viewer makes its working folder
# start_view ARGS...: starts the viewer on the data copy (muted unless $mute is empty); sets $pid
# and, once it shows, $wid.
mute=--mute
start_view() {
  ( cd "$work" && exec env --default-signal=INT,TERM,HUP TMPDIR="$work/tmp" VIREOLUX_VIEW_GRAB="$work/grab" \
      "$VIEW" --data "$work/data" --size "$size" $mute "$@" 2>"$work/stderr" ) &
  pid=$!
  wid=
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --class vireolux 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the viewer ended before its window showed: $(cat "$work/stderr")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no viewer window within 60 s"
}
start_view --at "flare field"

keys() { xdotool windowfocus --sync "$wid" 2>/dev/null; xdotool key --delay 30 "$@"; }
# wait_grab MS: waits for the picture the viewer drew, paused, at MS.
wait_grab() {
  for _ in $(seq 300); do
    [ -s "$work/grab-$1.ppm" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the viewer ended: $(cat "$work/stderr")"
    sleep 0.1
  done
  fail "no frame at $1 ms within 30 s; stderr: $(cat "$work/stderr")"
}
title() { xdotool getwindowname "$wid"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1; }

# Paused wherever the show had got to, then to the wave grid's start from the show's start, and
# 1 s and 11 s into it: each sought frame is the one the capture tool draws there. The window's
# framebuffer blends through another path of the same rasteriser than the off-screen one, so channels
# round apart, a few of them by more than a step where textures and blending pile up; but no more
# than 1 pixel in 2000 differs by more than 10 %. (A state one millisecond off moves the geometry:
# over 1 % of the pixels then differ by that much.)
keys space Home Next Right
wait_grab 10375
keys shift+Right
wait_grab 20375
title | grep -q '^0:20\.375 — wave grid — .* — paused, muted$' || fail "title: $(title)"
for ms in 10375 20375; do
  ( unset DISPLAY; "$CAPTURE" --data "$work/data" --size "$size" --frame "$ms" --out "$work/capture-$ms.png" --quiet ) ||
    fail "capture failed"
  n=$(compare -fuzz 10% -metric AE "$work/grab-$ms.ppm" "$work/capture-$ms.png" null: 2>&1)
  echo "$ms ms: $n pixels differ by more than 10 % from the captured frame"
  [ "$n" -le $((320 * 240 / 2000)) ] || fail "the viewer's frame at $ms ms differs from the capture's in $n pixels"
done

# Into the flare field, 10 s in; the same moment sought again from elsewhere is the same picture to
# the byte (flares, camera lag and echoes rebuilt the same way).
keys Next Next shift+Right
wait_grab 47364
mv "$work/grab-47364.ppm" "$work/first.ppm"
keys Prior Left shift+Right Prior shift+Right
wait_grab 47364
n=$(differing "$work/first.ppm" "$work/grab-47364.ppm")
[ "$n" = 0 ] || fail "the flare field at 47364 ms sought twice differs in $n pixels"

# Another picture in place of the flares': after R the same moment looks different.
cp "$work/grab-47364.ppm" "$work/before.ppm"
cp "$work/data/intro2.hwl" "$work/data/flare.hwl"
rm "$work/grab-47364.ppm"
keys r
wait_grab 47364
grep -qx 'vireolux-view: reloaded the data folder' "$work/stderr" || fail "no reload reported: $(cat "$work/stderr")"
for _ in $(seq 50); do title | grep -q ' — reloaded the data folder$' && break; sleep 0.1; done
title | grep -q ' — reloaded the data folder$' || fail "the reload is not in the title: $(title)"
n=$(differing "$work/before.ppm" "$work/grab-47364.ppm")
[ "$n" -gt 1000 ] || fail "the frame after the reload differs in only $n pixels"

# A broken picture: the reload fails, says which file, and the session goes on with what it had.
head -c 200 "$work/data/intro2.hwl" >"$work/data/flare.hwl"
cp "$work/grab-47364.ppm" "$work/reloaded.ppm"
keys r
for _ in $(seq 100); do grep -q 'reload failed' "$work/stderr" && break; sleep 0.1; done
# The file as the maker knows it: in the folder given with --data, not through the working folder.
grep -q "^vireolux-view: reload failed: $work/data/flare\.hwl: " "$work/stderr" ||
  fail "no failure naming the file: $(cat "$work/stderr")"
for _ in $(seq 50); do title | grep -qF "reload failed: $work/data/flare.hwl: " && break; sleep 0.1; done
title | grep -qF "reload failed: $work/data/flare.hwl: " || fail "title: $(title)"
rm "$work/grab-47364.ppm"
keys Left
wait_grab 46364
keys Right
wait_grab 47364
n=$(differing "$work/reloaded.ppm" "$work/grab-47364.ppm")
[ "$n" = 0 ] || fail "after the failed reload the frame changed in $n pixels"

keys q
wait_exit 20
[ "$status" = 0 ] || fail "exit status $status; stderr: $(cat "$work/stderr")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the working folder was left behind: $(ls "$work/tmp")"

# --loop finale from half a second before the show's end: the time goes back to the finale's start
# (a seek there, said with --verbose) and runs on from it, where without the loop it would stop.
cp "$DATA_DIR/flare.hwl" "$work/data/flare.hwl"  # whole again after the broken reload above
start_view --loop finale --at 2:55.400 --verbose
for _ in $(seq 300); do
  grep -q '^vireolux-view: seek to 2:45\.213 (finale)' "$work/stderr" && break
  kill -0 "$pid" 2>/dev/null || fail "the viewer ended: $(cat "$work/stderr")"
  sleep 0.1
done
grep -q '^vireolux-view: seek to 2:45\.213 (finale)' "$work/stderr" ||
  fail "the finale did not loop within 30 s: $(cat "$work/stderr"); title: $(title)"
sleep 1.5
title | grep -Eq '^2:4[5-9]\.[0-9]{3} — finale — [0-9]+ fps — looping, muted$' || fail "title after the loop: $(title)"
keys q
wait_exit 20

# Ctrl+C ends it the same way, and by that signal.
start_view --loop finale
kill -INT "$pid"
wait_exit 20
[ "$status" = 130 ] || fail "exit status $status after SIGINT; stderr: $(cat "$work/stderr")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the working folder was left behind after SIGINT: $(ls "$work/tmp")"

# No sound device (SDL's disk output into a folder that does not exist): the music runs silently,
# said once on standard error and all along in the title, and M has nothing to mute.
mute=
cp "$DATA_DIR/flare.hwl" "$work/data/flare.hwl"  # whole again
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/no-such-folder/out.raw" start_view --at finale
for _ in $(seq 50); do title | grep -q ' — no sound device, silent$' && break; sleep 0.1; done
title | grep -q ' — no sound device, silent$' || fail "title without a sound device: $(title)"
keys m
sleep 1.5
title | grep -q 'muted' && fail "M muted without sound: $(title)"
[ "$(grep -c 'no sound device' "$work/stderr")" = 1 ] || fail "stderr without a sound device: $(cat "$work/stderr")"
kill -0 "$pid" 2>/dev/null || fail "the viewer ended without a sound device: $(cat "$work/stderr")"
keys q
wait_exit 20
[ "$status" = 0 ] || fail "exit status $status without a sound device; stderr: $(cat "$work/stderr")"

# No display: an end at once, naming what is missing and the tool for such a machine.
pid=
SECONDS=0
( cd "$work" && DISPLAY= WAYLAND_DISPLAY= TMPDIR="$work/tmp" timeout -s KILL 60 "$VIEW" --data "$work/data" 2>"$work/stderr" )
status=$?
[ "$status" = 1 ] || fail "without a display: status $status after $SECONDS s; stderr: $(cat "$work/stderr")"
[ "$SECONDS" -le 10 ] || fail "without a display it took $SECONDS s to end"
grep -q 'DISPLAY' "$work/stderr" && grep -q 'vireolux-capture' "$work/stderr" ||
  fail "without a display: $(cat "$work/stderr")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the working folder was left behind without a display: $(ls "$work/tmp")"

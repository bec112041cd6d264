#!/usr/bin/env bash
# Whole-program tests of vireolux-capture. Usage: capture.sh CASE. CAPTURE, VIREOLUX, DATA_DIR
# and X11CLOSE come from the environment.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY  # the renderer needs no display at all
[ -d "$DATA_DIR" ] || fail "no data in $DATA_DIR"

case $1 in
  frames-repeat)
    # Two renders of the same range give the same bytes.
    "$CAPTURE" --data "$DATA_DIR" --size 160x120 --fps 20 --from 9300 --to 9500 --out a/ --quiet || fail "first render"
    "$CAPTURE" --data "$DATA_DIR" --size 160x120 --fps 20 --from 9300 --to 9500 --out b/ --quiet || fail "second render"
    n=$(ls a | wc -l)
    [ "$n" = 5 ] || fail "expected 5 frames (9300, 9350, ..., 9500), got $n"
    diff -r a b >/dev/null || fail "two renders differ"
    # Into a folder that already holds files: the frames replace those of their names, the rest stays.
    # Through a link too: the frames are made inside the folder it leads to, on its file system.
    mkdir c && echo keep > c/keep.txt && echo old > c/frame_000000.png && ln -s c d
    "$CAPTURE" --data "$DATA_DIR" --size 160x120 --fps 20 --from 9300 --to 9500 --out d/ --quiet || fail "third render"
    [ "$(cat c/keep.txt)" = keep ] || fail "a file of the folder was lost"
    rm c/keep.txt d
    diff -r a c >/dev/null || fail "the frames moved into a folder differ"
    [ -z "$(ls -A | grep -v '^[abc]$')" ] || fail "left beside the frames: $(ls -A)"
    ;;
  video)
    "$CAPTURE" --data "$DATA_DIR" --size 160x120 --fps 25 --from 40000 --to 41960 --out clip.mp4 --quiet ||
      fail "render"
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 clip.mp4)
    [ "$frames" = 50 ] || fail "expected 50 video frames, got $frames"
    audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_type,sample_rate,channels -of csv=p=0 clip.mp4)
    [ "$audio" = "audio,44100,2" ] || fail "no stereo 44.1 kHz audio stream: $audio"
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 clip.mp4)
    awk -v d="$duration" 'BEGIN { exit !(d > 1.95 && d < 2.1) }' || fail "duration $duration, expected 2 s"
    ;;
  full-disk)
    # A disk that fills while ffmpeg writes (a file size limit, in KiB: far too small, and just
    # under the whole video, so that only its index at the end, written last, fails) ends the run
    # with status 1 and ffmpeg's reason, and leaves no file under the video's name nor beside it.
    args=(--data "$DATA_DIR" --size 160x120 --fps 25 --from 40000 --to 41960 --quiet)
    "$CAPTURE" "${args[@]}" --out whole.mp4 || fail "render without a limit"
    size=$(stat -c %s whole.mp4)
    mkdir out
    for kib in 8 $(((size - 1) / 1024)); do
      ( trap '' XFSZ; ulimit -f "$kib"; exec "$CAPTURE" "${args[@]}" --out out/clip.mp4 ) 2>err; status=$?
      [ "$status" = 1 ] || fail "limit $kib KiB: status $status, $(cat err)"
      grep -q "ffmpeg failed to write the video .*out/clip.mp4" err || fail "limit $kib KiB: $(cat err)"
      grep -q "^ffmpeg: .*File too large" err || fail "limit $kib KiB: ffmpeg's reason is not shown: $(cat err)"
      [ -z "$(ls -A out)" ] || fail "limit $kib KiB left $(ls -A out)"
    done
    ;;
  stopped)
    # Ctrl+C reaches the whole foreground process group. A video or folder stopped half-way ends
    # by the signal (status 130), leaves nothing under its name or beside it, no ffmpeg running,
    # and no message of ffmpeg's.
    set -m
    for out in clip.mp4 frames/; do
      "$CAPTURE" --data "$DATA_DIR" --size 64x48 --fps 10 --to 175900 --out "$work/$out" --quiet 2>err &
      pid=$!
      # Frames on their way: encoded video, or a few PNGs.
      drawing() { [ -n "$(find . -path './.vx-*' \( -size +2k -o -name frame_000002.png \))" ]; }
      for _ in $(seq 600); do
        drawing && break
        sleep 0.1
      done
      drawing || fail "$out: no frames were written"
      kill -INT -- -"$pid"
      wait "$pid"; status=$?
      [ "$status" = 130 ] || fail "$out: status $status, $(cat err)"
      [ "$(cat err)" = "vireolux-capture: stopped; nothing was written" ] || fail "$out: said $(cat err)"
      [ -z "$(ls -A | grep -v '^err$')" ] || fail "$out: left $(ls -A)"
      ! pgrep -f -- "$work/.vx-" >/dev/null || fail "$out: ffmpeg still runs"
    done
    ;;
  special-files)
    # A soundtrack that is no regular file is refused before loading: a FIFO would hold ffmpeg,
    # and the capture with it, forever.
    mkdir data
    for f in "$DATA_DIR"/*; do ln -s "$f" data/; done
    rm data/ostravel.mp3 && mkfifo data/ostravel.mp3
    timeout 60 "$CAPTURE" --data data --size 64x48 --to 100 --out clip.mp4 --quiet 2>err; status=$?
    [ "$status" = 1 ] || fail "FIFO: status $status, $(cat err)"
    grep -q "data/ostravel.mp3: not a regular file" err || fail "FIFO: $(cat err)"
    rm data/ostravel.mp3 && mkdir data/ostravel.mp3
    "$CAPTURE" --data data --size 64x48 --to 100 --out clip.mp4 --quiet 2>err; status=$?
    [ "$status" = 1 ] && grep -q "data/ostravel.mp3: is a directory" err || fail "folder: status $status, $(cat err)"
    [ -z "$(ls -A | grep -v '^data$\|^err$')" ] || fail "left $(ls -A)"
    ;;
  long-names)
    # Names of 255 bytes, as long as a name may be: a frame, a video and a folder of frames.
    long=$(printf 'n%.0s' $(seq 251))
    "$CAPTURE" --data "$DATA_DIR" --size 64x48 --frame 10 --out "$long.png" --quiet 2>err || fail "frame: $(cat err)"
    "$CAPTURE" --data "$DATA_DIR" --size 64x48 --to 100 --out "$long.mp4" --quiet 2>err || fail "video: $(cat err)"
    "$CAPTURE" --data "$DATA_DIR" --size 64x48 --fps 10 --to 100 --out "${long}long/" --quiet 2>err ||
      fail "folder: $(cat err)"
    [ -s "$long.png" ] && [ -s "$long.mp4" ] && [ -s "${long}long/frame_000001.png" ] || fail "missing: $(ls -A)"
    [ "$(ls -A | wc -l)" = 4 ] || fail "left $(ls -A)"  # and err
    ;;
  no-ffmpeg)
    mkdir bin
    PATH="$work/bin" "$CAPTURE" --data "$DATA_DIR" --size 160x120 --to 100 --out clip.mp4 --quiet 2>err && fail "succeeded without ffmpeg"
    grep -q "ffmpeg" err || fail "the message does not name ffmpeg: $(cat err)"
    # An ffmpeg that gives up at once: its reason is shown, not only the broken pipe.
    printf '#!/bin/sh\necho "Unknown encoder libx264" >&2\nexit 1\n' > bin/ffmpeg && chmod +x bin/ffmpeg
    PATH="$work/bin:$PATH" "$CAPTURE" --data "$DATA_DIR" --size 160x120 --to 100 --out clip.mp4 --quiet 2>err; status=$?
    [ "$status" = 1 ] || fail "failing ffmpeg: status $status"
    grep -q "^ffmpeg: Unknown encoder libx264" err || fail "failing ffmpeg: $(cat err)"
    [ -z "$(ls -A | grep -v '^bin$\|^err$')" ] || fail "failing ffmpeg left $(ls -A)"
    ;;
  errors)
    # Every failing run says why on standard error and leaves nothing in the temporary folder.
    export TMPDIR="$work/tmp"; mkdir "$TMPDIR"
    clean() { [ -z "$(ls -A "$TMPDIR")" ] || fail "$1 left $(ls -A "$TMPDIR") in TMPDIR"; }
    "$CAPTURE" --data "$work/nowhere" --frame 10 --out f.png 2>err; status=$?
    [ "$status" = 2 ] || fail "missing data: status $status"
    grep -q "nowhere" err || fail "missing data: $(cat err)"
    clean "missing data"
    "$CAPTURE" --size 10 --out d/ 2>err; status=$?
    [ "$status" = 64 ] && grep -q -- "--size" err || fail "bad option: status $status, $(cat err)"
    "$CAPTURE" --data "$DATA_DIR" --size 801x601 --out odd.mp4 2>err; status=$?
    [ "$status" = 64 ] && grep -q "even width and height" err || fail "odd video size: status $status, $(cat err)"
    [ ! -e odd.mp4 ] || fail "odd video size: a file was made"
    mkdir broken && cp -r "$DATA_DIR"/. broken/ && rm broken/intro1.hwl
    # The video's ffmpeg is running by then: the fatal end gives it up too.
    "$CAPTURE" --data "$work/broken" --size 64x48 --to 100 --out v.mp4 2>err; status=$?
    [ "$status" = 2 ] && grep -q "intro1.hwl" err || fail "missing picture: status $status, $(cat err)"
    [ -z "$(ls -A | grep -v '^broken$\|^err$\|^tmp$')" ] || fail "missing picture left $(ls -A)"
    clean "missing picture"
    : > broken/flare.hwl
    "$CAPTURE" --data "$work/broken" --frame 10 --out f.png 2>err; status=$?
    [ "$status" = 100 ] && grep -q "flare.hwl" err || fail "short picture: status $status, $(cat err)"
    clean "short picture"
    # A fatal report is written in the private working folder, which the user never sees.
    VIREOLUX_FAULT=createWindow "$CAPTURE" --data "$DATA_DIR" --frame 10 --out f.png 2>err; status=$?
    [ "$status" = 1 ] && grep -q "Could not create kglWindow!" err && grep -q "kglWinAPI" err ||
      fail "fatal report: status $status, $(cat err)"
    clean "fatal report"
    "$CAPTURE" --data "$DATA_DIR" --size 16x16 --frame 10 --out "$work/nowhere/f.png" 2>err; status=$?
    [ "$status" = 1 ] && grep -q "nowhere/f.png" err || fail "unwritable output: status $status, $(cat err)"
    clean "unwritable output"
    [ ! -e f.png ] && [ ! -e error.txt ] || fail "a failing run wrote into the working directory"
    ;;
  signals)
    # A run ended by a signal, while loading or while drawing, removes its working folder and its
    # frames and ends by that signal. Job control gives background runs their own process group, in
    # which SIGINT is not ignored.
    export TMPDIR="$work/tmp"; mkdir "$TMPDIR"
    set -m
    for signal in INT TERM HUP; do
      for phase in loading drawing; do
        rm -rf frames
        "$CAPTURE" --data "$DATA_DIR" --size 64x48 --fps 10 --to 175900 --out frames/ --quiet 2>/dev/null &
        pid=$!
        for _ in $(seq 600); do
          if [ $phase = loading ]; then [ -n "$(ls -A "$TMPDIR")" ] && break
          else [ -n "$(find . -path './.vx-*/frame_000001.png')" ] && break; fi
          sleep 0.1
        done
        kill -s $signal $pid
        wait $pid; status=$?
        expected=$((128 + $(kill -l $signal)))
        [ "$status" = $expected ] || fail "SIG$signal while $phase: status $status, expected $expected"
        [ -z "$(ls -A "$TMPDIR")" ] || fail "SIG$signal while $phase left $(ls -A "$TMPDIR")"
        [ -z "$(ls -A | grep -v '^tmp$')" ] || fail "SIG$signal while $phase left $(ls -A)"
      done
    done
    ;;
  *) fail "unknown case $1" ;;
esac
echo "ok: $1"

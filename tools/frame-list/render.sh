#!/usr/bin/env bash
# Renders a fixed list of frames (two in every scene, at 800x600 and 1280x960) with the capture
# tool, so that a speed or structure change can be shown to leave every pixel as it was:
#
#   tools/frame-list/render.sh build/bin/vireolux-capture data OUT_BEFORE
#   ... change, rebuild ...
#   tools/frame-list/render.sh build/bin/vireolux-capture data OUT_AFTER
#   diff -r OUT_BEFORE OUT_AFTER && echo identical
#
# The frames sit early in their scenes (a --frame capture replays its scene from the start), at
# the first frame after set-up and a little later, once the scene's own state has moved.
set -euo pipefail
capture=${1:?usage: render.sh CAPTURE_BINARY DATA_DIR OUT_DIR}
data=${2:?usage: render.sh CAPTURE_BINARY DATA_DIR OUT_DIR}
out=${3:?usage: render.sh CAPTURE_BINARY DATA_DIR OUT_DIR}
mkdir -p "$out"
starts=(0 9375 26673 37364 58679 80081 90653 111961 122635 143942 165213)
for size in 800x600 1280x960; do
  for s in "${starts[@]}"; do
    for offset in 150 1650; do
      ms=$((s + offset))
      "$capture" --quiet --data "$data" --size "$size" --frame "$ms" --out "$out/$size-$ms.png"
    done
  done
done
echo "frame-list: $(ls "$out" | wc -l) frames in $out"

#!/usr/bin/env bash
# Renders the whole show small and measures its picture, so that a pass over the content (textures,
# pictures) can be judged by figures as well as by eye:
#
#   tools/content-check/check.sh build/bin/vireolux-capture data OUT [SIZE] [FPS]
#
# SIZE defaults to 160x120 and FPS to 10. In OUT it leaves:
#   frames/       every frame as PNG
#   stats.txt     per scene: mean brightness, near-white time, longest near-white stretch, share
#                 of frames with at least 25% clipped pixels, mean colour and its hue, and the
#                 colour distance to the scene before
#   frames.tsv    the per-frame figures behind stats.txt
#   sheets/       contact sheets: one frame a second (one sheet per 40 s) and the frames around
#                 every cut (0.5 s before to 1 s after)
#
# A pixel is "near-white" when its darkest channel is at least 230 and "clipped" when any channel
# is 255; a frame is near-white when at least 60% of its pixels are near-white.
set -euo pipefail
capture=${1:?usage: check.sh CAPTURE_BINARY DATA_DIR OUT_DIR [SIZE] [FPS]}
data=${2:?usage: check.sh CAPTURE_BINARY DATA_DIR OUT_DIR [SIZE] [FPS]}
out=${3:?usage: check.sh CAPTURE_BINARY DATA_DIR OUT_DIR [SIZE] [FPS]}
size=${4:-160x120}
fps=${5:-10}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$out/frames" "$out/ppm" "$out/sheets"
if [[ ! -e "$out/frames/.done" ]]; then
  "$capture" --quiet --data "$data" --size "$size" --fps "$fps" --out "$out/frames/"
  touch "$out/frames/.done"
fi

# Raw PPM copies for the measuring script (one ImageMagick process for all of them).
if [[ ! -e "$out/ppm/.done" ]]; then
  mogrify -path "$out/ppm" -format ppm -depth 8 "$out"/frames/*.png
  touch "$out/ppm/.done"
fi

python3 "$here/measure.py" "$out/ppm" "$fps" "$out/frames.tsv" | tee "$out/stats.txt"

# Labels need a font file: ImageMagick's default font may not be installed.
font=()
file=$(fc-match -f '%{file}' sans 2>/dev/null || true)
[[ -n "$file" && -e "$file" ]] && font=(-font "$file")

# Contact sheets: one frame a second, 40 to a sheet, labelled with the time.
frames=("$out"/frames/*.png)
count=${#frames[@]}
step=$fps
sheet=0
for ((start = 0; start < count; start += 40 * step)); do
  list=()
  for ((i = start; i < count && i < start + 40 * step; i += step)); do
    list+=(-label "$((i * 1000 / fps)) ms" "${frames[$i]}")
  done
  montage "${list[@]}" -tile 8x -geometry +2+2 "${font[@]}" -pointsize 9 -background '#202020' -fill white \
    "$out/sheets/seconds-$sheet.png"
  sheet=$((sheet + 1))
done

# Around every cut: 0.5 s before to 1 s after, every other frame at 10 fps.
starts=(9375 26673 37364 58679 80081 90653 111961 122635 143942 165213)
list=()
for s in "${starts[@]}"; do
  for off in -500 -300 -100 0 100 300 500 1000; do
    i=$(((s + off) * fps / 1000))
    ((i >= 0 && i < count)) && list+=(-label "$(((s + off)))" "${frames[$i]}")
  done
done
montage "${list[@]}" -tile 8x -geometry +2+2 "${font[@]}" -pointsize 9 -background '#202020' -fill white \
  "$out/sheets/cuts.png"
echo "content-check: sheets in $out/sheets"

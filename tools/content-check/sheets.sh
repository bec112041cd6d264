#!/usr/bin/env bash
# Contact sheets for judging a pass over the pictures and textures by eye, at the size a jury
# watches (640x480):
#
#   tools/content-check/sheets.sh build/bin/vireolux-capture data OUT [MS ...]
#
# In OUT it leaves frames/MS.png and sheets/: one sheet per scene with four of its frames (at 15,
# 38, 62 and 85 % of the scene) and worst.png with the listed frames (by default the ones the last
# jury called the worst). Frames already in OUT/frames are not rendered again, so a second run
# after changing only the listed frames is quick; delete OUT/frames to start over. Making the same
# sheets from the data before and after a change gives the pair to compare.
set -euo pipefail
capture=${1:?usage: sheets.sh CAPTURE_BINARY DATA_DIR OUT_DIR [MS ...]}
data=${2:?usage: sheets.sh CAPTURE_BINARY DATA_DIR OUT_DIR [MS ...]}
out=${3:?usage: sheets.sh CAPTURE_BINARY DATA_DIR OUT_DIR [MS ...]}
shift 3
worst=("$@")
[[ ${#worst[@]} -gt 0 ]] || worst=(76200 62400 104858 26673 32051 158122 122635 58679 4687)

names=("title" "wave grid" "cloud ball" "flare field" "ring tunnel" "disk rings" "red panel" "light box"
       "wave sheets" "blue cube" "finale")
starts=(0 9375 26673 37364 58679 80081 90653 111961 122635 143942 165213 175900)

mkdir -p "$out/frames" "$out/sheets"
frame() {
  local ms=$1
  [[ -s "$out/frames/$ms.png" ]] || "$capture" --data "$data" --size 640x480 --frame "$ms" --out "$out/frames/$ms.png" >/dev/null
}

# Labels need a font file: ImageMagick's default font may not be installed.
font=()
file=$(fc-match -f '%{file}' sans 2>/dev/null || true)
[[ -n "$file" && -e "$file" ]] && font=(-font "$file")
sheet() {
  local name=$1
  shift
  local list=()
  for ms in "$@"; do list+=(-label "$ms ms" "$out/frames/$ms.png"); done
  montage "${list[@]}" -tile 2x -geometry +4+4 "${font[@]}" -pointsize 14 -background '#202020' -fill white \
    "$out/sheets/$name.png"
}

for ((s = 0; s < ${#names[@]}; s++)); do
  a=${starts[$s]} b=${starts[$((s + 1))]}
  picks=()
  for pct in 15 38 62 85; do picks+=($((a + (b - a) * pct / 100))); done
  for ms in "${picks[@]}"; do frame "$ms"; done
  sheet "$(printf '%02d' "$s")-${names[$s]// /-}" "${picks[@]}"
done
for ms in "${worst[@]}"; do frame "$ms"; done
sheet worst "${worst[@]}"
echo "sheets: $out/sheets"

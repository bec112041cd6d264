#!/usr/bin/env bash
# Measures the soundtrack against what the show asks of it, from the built MP3 (data/ostravel.mp3)
# or the WAV preview:
#   - integrated loudness and true peak (EBU R128);
#   - the short-term loudness curve (written to OUT/shortterm.tsv) and each scene's loudness;
#   - how far the two breakdowns sit below the loud sections, and the blue cube (which should not);
#   - band energies in the 500 ms before and after every scene cut, and the strongest onset near it;
#   - how far the music's downbeat lies from every cut and from every flash of the blue cube;
#   - when the first sound starts and when the end falls below -60 dBFS;
#   - a spectrogram per scene (OUT/spectrogram-*.png) when OUT is given.
# Usage: tools/content-check/audio.sh [SOUND_FILE] [OUT_DIR]
set -euo pipefail

in=${1:-data/ostravel.mp3}
out=${2:-}
[[ -r $in ]] || { echo "audio.sh: cannot read $in" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[[ -n $out ]] && mkdir -p "$out"

# Scene cuts of the show (ms), their names, and which scenes are breakdowns or full-energy sections.
cuts=(0 9375 26673 37364 58679 80081 90653 111961 122635 143942 165213)
names=(title wavegrid cloudball flarefield ringtunnel diskrings redpanel lightbox wavesheets bluecube finale)
end_ms=174450  # the picture is black from here
breakdowns=(2 7)
loud=(3 4 8)
peaks=(9)  # main parts that must be as loud as the loud sections (the blue cube's climax)

wav=$tmp/in.wav
ffmpeg -nostdin -v error -i "$in" -ar 44100 -ac 2 -c:a pcm_s16le "$wav"

sec() { awk -v m="$1" 'BEGIN { printf "%.3f", m / 1000 }'; }

# Integrated loudness (LUFS) and true peak (dBTP) of a stretch (seconds; whole file when omitted).
r128() {
  local filter="ebur128=peak=true"
  [[ $# -eq 2 ]] && filter="atrim=$1:$2,asetpts=PTS-STARTPTS,$filter"
  ffmpeg -nostdin -hide_banner -nostats -i "$wav" -af "$filter" -f null - 2>&1 |
    awk '/Integrated loudness:/ { s = 1 } s && /I:/ { i = $2 } /True peak:/ { p = 1 } p && /Peak:/ { k = $2 }
         END { print i, k }'
}

read -r lufs tp < <(r128)
dur=$(soxi -D "$wav")
printf 'file                 %s (%.3f s)\n' "$in" "$dur"
printf 'integrated           %s LUFS\ntrue peak            %s dBTP\n' "$lufs" "$tp"

# Short-term loudness every 100 ms.
ffmpeg -nostdin -hide_banner -nostats -i "$wav" -af ebur128 -f null - 2>&1 |
  awk '/Parsed_ebur128/ && / t: / { for (i = 1; i <= NF; ++i) { if ($i == "t:") t = $(i + 1); if ($i == "S:") s = $(i + 1) }
       print t "\t" s }' > "$tmp/shortterm.tsv"
[[ -n $out ]] && cp "$tmp/shortterm.tsv" "$out/shortterm.tsv"

echo
echo "scene          from       to    LUFS   max S"
declare -a sl
for i in "${!cuts[@]}"; do
  a=${cuts[$i]}
  b=$([[ $i -lt $((${#cuts[@]} - 1)) ]] && echo "${cuts[$((i + 1))]}" || echo "$end_ms")
  read -r l _ < <(r128 "$(sec "$a")" "$(sec "$b")")
  sl[$i]=$l
  # The loudest short-term (3 s) value that lies wholly inside the scene.
  maxs=$(awk -v a="$(sec "$a")" -v b="$(sec "$b")" '$1 >= a + 3 && $1 <= b && (!n++ || $2 + 0 > m) { m = $2 + 0 } END { printf "%.1f", m }' "$tmp/shortterm.tsv")
  printf '%-11s %8.3f %8.3f %7s %7s\n' "${names[$i]}" "$(sec "$a")" "$(sec "$b")" "$l" "$maxs"
done

# Treble: how much of the energy between 2.5 and 8 kHz lies in spectral lines, over 4 s in each
# scene's middle. In each 4096-point spectrum, a bin counts as a line when it stands 10 dB above the
# band's geometric mean; white noise puts about 2 % of its energy there, held notes nearly all.
echo
echo "treble in lines (2.5-8 kHz; white noise about 2 %, flatness in dB: noise -2.5, tones lower):"
for i in "${!cuts[@]}"; do
  a=${cuts[$i]}
  b=$([[ $i -lt $((${#cuts[@]} - 1)) ]] && echo "${cuts[$((i + 1))]}" || echo "$end_ms")
  mid=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (a + b) / 2000 - 2 }')
  sox "$wav" -n trim "$mid" 4 remix - stat -freq 2>&1 |
    awk -v n="${names[$i]}" '$1 ~ /^[0-9.]+$/ && NF == 2 { f = $1 + 0
         if (f < prev) flush(); prev = f
         if (f >= 2500 && f <= 8000) { p[k++] = $2 + 1e-12 } }
       function flush(   j, lg, ar, g, on) {
         if (!k) return
         lg = 0; ar = 0; on = 0
         for (j = 0; j < k; ++j) { lg += log(p[j]); ar += p[j] }
         g = exp(lg / k)
         for (j = 0; j < k; ++j) if (p[j] > 10 * g) on += p[j]
         flat += 10 * (lg / k - log(ar / k)) / log(10); lines += on; all += ar; w++; k = 0 }
       END { flush(); printf "  %-11s %5.1f %%  %6.1f dB\n", n, 100 * lines / all, flat / w }'
done

# Loud sections as one programme: the energy mean of their loudness, weighted by length.
ref=$(for i in "${loud[@]}"; do echo "${sl[$i]} $(( ${cuts[$((i + 1))]} - ${cuts[$i]} ))"; done |
  awk '{ e += $2 * 10 ^ ($1 / 10); w += $2 } END { printf "%.1f", 10 * log(e / w) / log(10) }')
echo
echo "loud sections (flarefield, ringtunnel, wavesheets): $ref LUFS"
for i in "${breakdowns[@]}"; do
  awk -v n="${names[$i]}" -v l="${sl[$i]}" -v r="$ref" 'BEGIN { printf "breakdown %-10s %s LUFS, %.1f LU below the loud sections\n", n, l, r - l }'
done
for i in "${peaks[@]}"; do
  awk -v n="${names[$i]}" -v l="${sl[$i]}" -v r="$ref" 'BEGIN { printf "main part %-10s %s LUFS, %.1f LU below the loud sections\n", n, l, r - l }'
done

# Band levels (RMS dBFS) of a stretch: sub <150 Hz, low 150-600, mid 600-2500, high 2500-8000, air >8000.
bands() {
  local from=$1 len=$2
  for f in "sinc -150" "sinc 150-600" "sinc 600-2500" "sinc 2500-8000" "sinc 8000"; do
    sox "$wav" -n trim "$from" "$len" remix - $f stats 2>&1 | awk '/RMS lev dB/ { printf " %6.1f", $4 }'
  done
}

# Where the sound changes most near a time: for each point within 300 ms of it (10 ms apart), the
# energy of the 150 ms after against the 150 ms before; prints the offset and ratio of the point
# where it rises or falls most.
onset() {
  local t=$1
  sox "$wav" -t dat - trim "$(awk -v t="$t" 'BEGIN { printf "%.3f", t - 0.45 }')" 0.9 remix - 2>/dev/null |
    awk 'NR > 2 { e[int((NR - 3) / 441)] += $2 * $2 }
      END { best = -1e9; for (k = 15; k <= 75; ++k) { a = 0; b = 0; for (j = 0; j < 15; ++j) { a += e[k + j]; b += e[k - 1 - j] }
            d = 10 * log((a + 1e-9) / (b + 1e-9)) / log(10); if ((d < 0 ? -d : d) > best) { best = d < 0 ? -d : d; sd = d; at = (k - 45) * 10 } }
            printf "%+5d ms %+5.1f dB", at, sd }'
}

echo
echo "cut (ms)  ->scene       bands before / after (dB: sub low mid high air)       change  onset"
for i in $(seq 1 $((${#cuts[@]} - 1))); do
  c=$(sec "${cuts[$i]}")
  before=$(bands "$(awk -v c="$c" 'BEGIN { printf "%.3f", c - 0.5 }')" 0.5)
  after=$(bands "$c" 0.5)
  change=$(echo "$before | $after" | awk -F'|' '{ n = split($1, b, " "); split($2, a, " "); m = 0; s = 0
    for (k = 1; k <= n; ++k) { d = a[k] - b[k]; s += (d < 0 ? -d : d); if ((d < 0 ? -d : d) > m) m = (d < 0 ? -d : d) }
    printf "%4.1f/%4.1f", s / n, m }')
  printf '%8s  %-11s %s |%s  %s  %s\n' "${cuts[$i]}" "${names[$i]}" "$before" "$after" "$change" "$(onset "$c")"
done
echo "(change: mean / largest absolute band difference, dB; onset: where the next 150 ms rise or fall most against the 150 ms before)"

# The music's downbeat near a moment: the sharpest attack within 150 ms of it, found in 1 ms
# frames as the largest rise of the 15 ms after a frame over the 30 ms before it. A hit on the bar's
# first beat (kick, drop, crash, chord) makes that rise; slow swells and tails do not. Prints the
# attack's offset from the moment and its rise.
downbeat() {
  local t=$1
  sox "$wav" -t dat - trim "$(awk -v t="$t" 'BEGIN { printf "%.3f", t - 0.2 }')" 0.4 remix - 2>/dev/null |
    awk 'NR > 2 { e[int((NR - 3) / 44.1)] += $2 * $2 }
      END { best = -1e9; for (k = 50; k <= 350; ++k) { a = 0; b = 0; for (j = 0; j < 15; ++j) a += e[k + j]
              for (j = 1; j <= 30; ++j) b += e[k - j]
              d = 10 * log((a / 15 + 1e-12) / (b / 30 + 1e-12)) / log(10); if (d > best) { best = d; at = k - 200 } }
            printf "%+4d ms %+5.1f dB", at, best }'
}

echo
echo "downbeats: the sharpest attack within 150 ms of each cut, and of each of the blue cube's flashes"
worst=0
for i in $(seq 1 $((${#cuts[@]} - 1))); do
  d=$(downbeat "$(sec "${cuts[$i]}")")
  printf '  cut   %7s  %-11s %s\n' "${cuts[$i]}" "${names[$i]}" "$d"
  worst=$(awk -v w="$worst" -v d="${d%% ms*}" 'BEGIN { d = d < 0 ? -d : d; print (d > w ? d : w) }')
done
# The blue cube flashes from 143956 ms every 2664 ms, eight times (src/scenes/blue_cube.cpp).
for k in $(seq 0 7); do
  f=$((143956 + 2664 * k))
  d=$(downbeat "$(sec "$f")")
  printf '  flash %7s  %-11s %s\n' "$f" "bluecube" "$d"
  worst=$(awk -v w="$worst" -v d="${d%% ms*}" 'BEGIN { d = d < 0 ? -d : d; print (d > w ? d : w) }')
done
echo "  largest offset: $worst ms"

# First sound: the first 10 ms frame with a peak above -50 dBFS. End: the last one above -60 dBFS.
first=$(sox "$wav" -t dat - trim 0 3 2>/dev/null | awk 'NR > 2 { a = $2 < 0 ? -$2 : $2; b = $3 < 0 ? -$3 : $3; if (!f && (a > 0.00316 || b > 0.00316)) { printf "%.0f", $1 * 1000; f = 1 } }')
last=$(sox "$wav" -t dat - trim 160 2>/dev/null | awk 'NR > 2 { a = $2 < 0 ? -$2 : $2; b = $3 < 0 ? -$3 : $3; if (a > 0.001 || b > 0.001) t = $1 } END { printf "%.0f", (t + 160) * 1000 }')
echo
echo "first sound above -50 dBFS at ${first:-none} ms (the picture starts at 0)"
echo "last sound above -60 dBFS at $last ms (the picture is black from $end_ms ms)"

if [[ -n $out ]]; then
  for i in "${!cuts[@]}"; do
    a=$(sec "${cuts[$i]}")
    b=$([[ $i -lt $((${#cuts[@]} - 1)) ]] && sec "${cuts[$((i + 1))]}" || sec "$end_ms")
    sox "$wav" -n trim "$a" "=$b" remix - spectrogram -x 800 -y 257 -z 90 -t "${names[$i]}" \
      -o "$out/spectrogram-$(printf %02d "$i")-${names[$i]}.png"
  done
  echo "short-term curve and spectrograms in $out"
fi

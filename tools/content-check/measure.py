#!/usr/bin/env python3
"""Per-frame brightness and colour figures of a rendered show, summed up per scene.

usage: measure.py PPM_DIR FPS OUT_TSV

Reads the frames (binary PPM, in name order) that check.sh made, writes one line per frame to
OUT_TSV and prints a table per scene. See check.sh for what "near-white" and "clipped" mean.
"""
import colorsys
import math
import os
import sys

SCENES = [
    ("title", 0), ("wave grid", 9375), ("cloud ball", 26673), ("flare field", 37364),
    ("ring tunnel", 58679), ("disk rings", 80081), ("red panel", 90653),
    ("light box", 111961), ("wave sheets", 122635), ("blue cube", 143942),
    ("finale", 165213),
]
NEAR_WHITE = bytes(1 if v >= 230 else 0 for v in range(256))
CLIPPED = bytes(1 if v == 255 else 0 for v in range(256))
WHITE_FRAME_SHARE = 0.6
CLIPPED_FRAME_SHARE = 0.25


def read_ppm(path):
    with open(path, "rb") as f:
        raw = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos)
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    return w * h, raw[pos + 1:pos + 1 + 3 * w * h]


def frame_figures(pixels, data):
    r, g, b = data[0::3], data[1::3], data[2::3]
    as_int = lambda s, table: int.from_bytes(s.translate(table), "little")
    white = (as_int(r, NEAR_WHITE) & as_int(g, NEAR_WHITE) & as_int(b, NEAR_WHITE)).bit_count()
    clipped = (as_int(r, CLIPPED) | as_int(g, CLIPPED) | as_int(b, CLIPPED)).bit_count()
    mr, mg, mb = sum(r) / pixels, sum(g) / pixels, sum(b) / pixels
    return white / pixels, clipped / pixels, mr, mg, mb


def hue_of(r, g, b):
    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    return h * 360, s, v


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    folder, fps, out_tsv = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".ppm"))
    frame_ms = 1000.0 / fps
    rows = []
    with open(out_tsv, "w") as tsv:
        tsv.write("ms\twhite\tclipped\tr\tg\tb\n")
        for i, name in enumerate(names):
            pixels, data = read_ppm(os.path.join(folder, name))
            w, c, r, g, b = frame_figures(pixels, data)
            ms = i * frame_ms
            rows.append((ms, w, c, r, g, b))
            tsv.write(f"{ms:.0f}\t{w:.4f}\t{c:.4f}\t{r:.1f}\t{g:.1f}\t{b:.1f}\n")

    # Near-white stretches over the whole show.
    stretches = []
    run_start = None
    for ms, w, *_ in rows + [(len(rows) * frame_ms, 0.0)]:
        if w >= WHITE_FRAME_SHARE and run_start is None:
            run_start = ms
        elif w < WHITE_FRAME_SHARE and run_start is not None:
            stretches.append((run_start, ms - run_start))
            run_start = None
    total_white = sum(d for _, d in stretches)
    long_ones = [s for s in stretches if s[1] > 150]
    print(f"frames {len(rows)} at {fps:g} fps")
    print(f"near-white time {total_white / 1000:.1f} s in {len(stretches)} stretches, "
          f"{len(long_ones)} longer than 150 ms, longest "
          f"{max((d for _, d in stretches), default=0) / 1000:.1f} s")
    for start, d in long_ones:
        print(f"  near-white {start / 1000:.1f}-{(start + d) / 1000:.1f} s")
    print()
    print(f"{'scene':<12} {'luma':>5} {'white s':>7} {'longest':>7} {'clip25%':>7} "
          f"{'mean RGB':>15} {'hue':>4} {'sat':>4}  {'dHue':>4} {'dRGB':>5}")
    previous = None
    for k, (scene, start) in enumerate(SCENES):
        end = SCENES[k + 1][1] if k + 1 < len(SCENES) else 175900
        sel = [row for row in rows if start <= row[0] < end]
        if not sel:
            continue
        n = len(sel)
        luma = sum(0.299 * r + 0.587 * g + 0.114 * b for _, _, _, r, g, b in sel) / n
        mr = sum(row[3] for row in sel) / n
        mg = sum(row[4] for row in sel) / n
        mb = sum(row[5] for row in sel) / n
        white_frames = [row for row in sel if row[1] >= WHITE_FRAME_SHARE]
        longest = run = 0
        for row in sel:
            run = run + 1 if row[1] >= WHITE_FRAME_SHARE else 0
            longest = max(longest, run)
        clip_share = sum(1 for row in sel if row[2] >= CLIPPED_FRAME_SHARE) / n
        hue, sat, _ = hue_of(mr, mg, mb)
        dh = drgb = ""
        if previous:
            d = abs(hue - previous[0]) % 360
            dh = f"{min(d, 360 - d):.0f}"
            drgb = f"{math.dist((mr, mg, mb), previous[1]):.0f}"
        print(f"{scene:<12} {luma:5.0f} {len(white_frames) * frame_ms / 1000:7.1f} "
              f"{longest * frame_ms / 1000:7.1f} {clip_share * 100:6.1f}% "
              f"{mr:5.0f}{mg:5.0f}{mb:5.0f} {hue:4.0f} {sat:4.2f}  {dh:>4} {drgb:>5}")
        previous = (hue, (mr, mg, mb))


if __name__ == "__main__":
    main()

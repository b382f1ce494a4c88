#!/usr/bin/python3
"""Crispness at 100 % and what sharpening must not bring with it, on full-size renderings of
canon_eos_d30_crw_b (regions given in that file's 2176-pixel frame, scaled to the rendering's
width): engraving (the lighter's engraved ridges), rim (its top edge), background (out of focus).
  grad     mean |grad L*| (central differences, per pixel): crispness; on the background, noise
  maze     mean |checker component| of L* over 2 x 2 cells: the demosaic's maze
  specks   pixels (whole frame) with C* > 12 whose 5 x 5 median a*/b* has C* < 4: colour specks
           in neutral surroundings
    bench/raw/crispness.py RENDERING...
"""
import sys

import numpy as np
from PIL import Image
from scipy.ndimage import median_filter

from colour import lab

REGIONS = {"engraving": (860, 640, 140, 100), "rim": (1120, 290, 100, 60), "background": (1800, 200, 300, 300)}


def lightness(rgb8):
    c = rgb8 / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    y = lin @ np.array([0.2126729, 0.7151522, 0.0721750])
    f = np.where(y > 216 / 24389, np.cbrt(y), (24389 / 27 * y + 16) / 116)
    return 116 * f - 16


def region(values, box, scale):
    x, y, w, h = box
    return values[int(y * scale):int((y + h) * scale), int(x * scale):int((x + w) * scale)]


def main():
    print(f"{'rendering':32s} " + " ".join(f"{k + ' grad':>15s} {'maze':>6s}" for k in REGIONS) + f" {'specks':>7s}")
    for path in sys.argv[1:]:
        rgb = np.asarray(Image.open(path).convert("RGB")).astype(np.float64)
        s = rgb.shape[1] / 2176
        l = lightness(rgb)
        out = []
        for box in REGIONS.values():
            r = region(l, box, s)
            gy, gx = np.gradient(r)
            checker = np.abs(r[:-1:2, :-1:2] - r[:-1:2, 1::2] - r[1::2, :-1:2] + r[1::2, 1::2]).mean() / 4
            out.append(f"{np.hypot(gx, gy).mean():15.2f} {checker:6.2f}")
        c = lab(rgb)
        chroma = np.hypot(c[..., 1], c[..., 2])
        around = np.hypot(median_filter(c[..., 1], 5), median_filter(c[..., 2], 5))
        specks = int(((chroma > 12) & (around < 4)).sum())
        print(f"{path[-32:]:32s} " + " ".join(out) + f" {specks:7d}")


if __name__ == "__main__":
    main()

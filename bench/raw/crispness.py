#!/usr/bin/python3
"""Crispness at 100 %: mean |grad L*| (central differences, per pixel) over regions of full-size
renderings of canon_eos_d30_crw_b (engraving: the lighter's engraved ridges; text: its lettering),
given in that file's 2176-pixel frame and scaled to the rendering's width.
    bench/raw/crispness.py RENDERING...
"""
import sys

import numpy as np
from PIL import Image

REGIONS = {"engraving": (860, 640, 140, 100), "rim": (1120, 290, 100, 60)}


def lightness(rgb8):
    c = rgb8 / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    y = lin @ np.array([0.2126729, 0.7151522, 0.0721750])
    f = np.where(y > 216 / 24389, np.cbrt(y), (24389 / 27 * y + 16) / 116)
    return 116 * f - 16


def main():
    print(f"{'rendering':40s} " + " ".join(f"{k:>10s}" for k in REGIONS))
    for path in sys.argv[1:]:
        rgb = np.asarray(Image.open(path).convert("RGB")).astype(np.float64)
        s = rgb.shape[1] / 2176
        l = lightness(rgb)
        out = []
        for x, y, w, h in REGIONS.values():
            r = l[int(y * s):int((y + h) * s), int(x * s):int((x + w) * s)]
            gy, gx = np.gradient(r)
            out.append(np.hypot(gx, gy).mean())
        print(f"{path[-40:]:40s} " + " ".join(f"{v:10.2f}" for v in out))


if __name__ == "__main__":
    main()

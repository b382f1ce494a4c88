#!/usr/bin/python3
"""Dark rims beside clipped highlights in renderings (8-bit sRGB pictures, any format PIL reads).

For each picture: pixels with all channels <= 8 touching (8-neighbourhood) a pixel with all
channels >= 250; pixels of luma < 40 touching such a white pixel; and dark specks (luma of the
sRGB-encoded values in 0..1 below 0.12 while the 3x3 mean is above 0.3).
    bench/raw/rims.py PICTURE...          (needs python3-numpy, python3-pil)
    bench/raw/rims.py --where PICTURE...  (where the black pixels beside white lie)
    bench/raw/rims.py --plain PICTURE LONG_EDGE OUT   (a plain linear-light Lanczos resize)
"""
import sys

import numpy as np
from PIL import Image


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def luma(rgb):
    return 0.2126 * rgb[..., 0] + 0.7152 * rgb[..., 1] + 0.0722 * rgb[..., 2]


def touching(mask):
    """Pixels with a True pixel among their eight neighbours."""
    padded = np.pad(mask, 1)
    out = np.zeros_like(mask)
    h, w = mask.shape
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                out |= padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
    return out


def figures(rgb):
    white = (rgb >= 250).all(axis=2)
    black = (rgb <= 8).all(axis=2)
    y = luma(rgb)
    near = touching(white)
    l = y / 255
    padded = np.pad(l, 1, mode="edge")
    h, w = l.shape
    mean = sum(padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) / 9
    specks = (l < 0.12) & (mean > 0.3)
    specks[0, :] = specks[-1, :] = False
    specks[:, 0] = specks[:, -1] = False
    return int((black & near).sum()), int(((y < 40) & near).sum()), int(specks.sum())


def where(path, count=30):
    rgb = load(path)
    white = (rgb >= 250).all(axis=2)
    black = (rgb <= 8).all(axis=2)
    ys, xs = np.nonzero(black & touching(white))
    for y, x in list(zip(ys, xs))[:count]:
        print(f"  black at {x},{y}: {tuple(rgb[y, x])}; 3x3 from {x-1},{y-1}:",
              [tuple(v) for v in rgb[max(0, y - 1):y + 2, max(0, x - 1):x + 2].reshape(-1, 3)])


def plain(path, long_edge, out):
    """`path` brought to `long_edge` by a three-lobe Lanczos in linear light (PIL's), as 8-bit sRGB."""
    c = load(path) / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    h, w = lin.shape[:2]
    s = long_edge / max(w, h)
    size = (round(w * s), round(h * s))
    chans = [np.asarray(Image.fromarray(lin[..., i].astype(np.float32), "F").resize(size, Image.LANCZOS)) for i in range(3)]
    small = np.clip(np.stack(chans, axis=-1), 0, 1)
    enc = np.where(small <= 0.0031308, 12.92 * small, 1.055 * small ** (1 / 2.4) - 0.055)
    Image.fromarray((enc * 255 + 0.5).astype(np.uint8)).save(out)


def main():
    if sys.argv[1] == "--plain":
        plain(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        return
    if sys.argv[1] == "--where":
        for path in sys.argv[2:]:
            where(path)
        return
    print(f"{'picture':50s} {'size':>11s} {'black|white':>11s} {'luma<40|white':>13s} {'specks':>7s}")
    for path in sys.argv[1:]:
        rgb = load(path)
        b, d, s = figures(rgb)
        print(f"{path[-50:]:50s} {rgb.shape[1]:5d}x{rgb.shape[0]:<5d} {b:11d} {d:13d} {s:7d}")


if __name__ == "__main__":
    main()

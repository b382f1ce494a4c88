#!/usr/bin/python3
"""Colour of a rendering of a RAW file beside the camera's own JPEG of the shot, on the same pixels.

The rendering is resized to the JPEG's size (Lanczos in sRGB; colour measures only) and aligned to
it by phase correlation. Regions are chosen by the camera's JPEG:
  neutral    camera C* < 6 and L* 30..70          the rendering's mean C*, hue and L*
  deep       the darkest tenth by camera L*       the rendering's mean L*, C* (of the mean a/b) and
                                                  the spread of a*/b* (3x3-box mottle removed first)
  blues      camera hue 250..320 deg, C* > 15      the rendering's C* and hue (of the mean a/b)
and the mean a*/b* of the whole frame. The camera's own figures are printed with camera.jpg as RENDERING.
    bench/raw/colour.py CAMERA.jpg RENDERING...   (extract CAMERA.jpg: exiftool -b -JpgFromRaw FILE)
"""
import sys

import numpy as np
from PIL import Image


def lab(rgb8):
    c = rgb8 / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=-1)


def shift_of(a, b):
    """(dy, dx) that moves b onto a, by phase correlation of their lightness."""
    fa = np.fft.fft2(a - a.mean())
    fb = np.fft.fft2(b - b.mean())
    r = fa * np.conj(fb)
    r /= np.abs(r) + 1e-9
    c = np.abs(np.fft.ifft2(r))
    dy, dx = np.unravel_index(np.argmax(c), c.shape)
    h, w = a.shape
    return (dy - h if dy > h // 2 else dy), (dx - w if dx > w // 2 else dx)


def box3(x):
    p = np.pad(x, 1, mode="edge")
    h, w = x.shape
    return sum(p[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) / 9


def chroma_hue(a, b):
    return float(np.hypot(a, b)), float(np.degrees(np.arctan2(b, a)) % 360)


def main():
    camera = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.float64)
    cam = lab(camera)
    h, w = cam.shape[:2]
    cam_c = np.hypot(cam[..., 1], cam[..., 2])
    cam_h = np.degrees(np.arctan2(cam[..., 2], cam[..., 1])) % 360
    print(f"{'rendering':40s} {'neutral C* hue L*':>20s} {'deep L* C* sa/sb':>22s} {'blues C* hue':>14s} {'mean a* b*':>12s}")
    for path in sys.argv[2:]:
        ours8 = Image.open(path).convert("RGB").resize((w, h), Image.LANCZOS)
        ours = lab(np.asarray(ours8).astype(np.float64))
        dy, dx = shift_of(cam[..., 0], ours[..., 0])
        ours = np.roll(ours, (dy, dx), axis=(0, 1))
        m = 8 + max(abs(dy), abs(dx))
        valid = np.zeros((h, w), bool)
        valid[m:h - m, m:w - m] = True
        neutral = valid & (cam_c < 6) & (cam[..., 0] > 30) & (cam[..., 0] < 70)
        deep = valid & (cam[..., 0] <= np.percentile(cam[..., 0][valid], 10))
        blues = valid & (cam_h > 250) & (cam_h < 320) & (cam_c > 15)
        nc = np.hypot(ours[..., 1], ours[..., 2])[neutral].mean()
        _, nh = chroma_hue(ours[..., 1][neutral].mean(), ours[..., 2][neutral].mean())
        nl = ours[..., 0][neutral].mean()
        dl = ours[..., 0][deep].mean()
        dc, _ = chroma_hue(ours[..., 1][deep].mean(), ours[..., 2][deep].mean())
        sa = (ours[..., 1] - box3(ours[..., 1]))[deep].std()
        sb = (ours[..., 2] - box3(ours[..., 2]))[deep].std()
        bc, bh = chroma_hue(ours[..., 1][blues].mean(), ours[..., 2][blues].mean())
        ma, mb = ours[..., 1][valid].mean(), ours[..., 2][valid].mean()
        print(f"{path[-40:]:40s} {nc:6.1f} {nh:5.0f} {nl:6.1f}   {dl:5.1f} {dc:4.1f} {sa:4.1f}/{sb:4.1f}   {bc:5.1f} {bh:5.0f}  {ma:5.1f} {mb:5.1f}"
              f"  (shift {dy},{dx}; {neutral.sum()} neutral, {blues.sum()} blue px)")


if __name__ == "__main__":
    main()

#pragma once

namespace pipeline::io {

/// The EXIF/TIFF orientation code (1–8): how the stored pixels must be turned or mirrored to
/// stand upright. 1 is "as stored"; 5–8 turn the picture by a quarter turn, so the upright
/// width is the stored height. Codes outside 1–8 in a file are read as 1.
inline int sanitizedOrientation(long code)
{
    return code >= 1 && code <= 8 ? static_cast<int>(code) : 1;
}

inline bool orientationSwapsAxes(int orientation) { return orientation >= 5; }

/// The orientation code of LibRaw's flip value (bit 2: transpose, bit 1: flip rows, bit 0: flip
/// columns); 1 for values outside 0–7.
inline int orientationOfLibRawFlip(int flip)
{
    constexpr int kOrientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? kOrientation[flip] : 1;
}

/// Where stored pixel (x, y) of a storedWidth × storedHeight image lands in the upright image;
/// both with y counted from the top row.
struct UprightMapping {
    int orientation = 1;
    int storedWidth = 0;
    int storedHeight = 0;

    void map(int x, int y, int& u, int& v) const
    {
        const int w = storedWidth;
        const int h = storedHeight;
        switch (orientation) {
        case 2: u = w - 1 - x; v = y; return;         // mirrored left to right
        case 3: u = w - 1 - x; v = h - 1 - y; return; // half turn
        case 4: u = x; v = h - 1 - y; return;         // mirrored top to bottom
        case 5: u = y; v = x; return;                 // transposed
        case 6: u = h - 1 - y; v = x; return;         // stored row 0 is the right edge
        case 7: u = h - 1 - y; v = w - 1 - x; return; // transverse
        case 8: u = y; v = w - 1 - x; return;         // stored row 0 is the left edge
        default: u = x; v = y; return;
        }
    }

    /// The inverse of `map`: the stored pixel shown at upright (u, v).
    void storedPosition(int u, int v, int& x, int& y) const
    {
        const int w = storedWidth;
        const int h = storedHeight;
        switch (orientation) {
        case 2: x = w - 1 - u; y = v; return;
        case 3: x = w - 1 - u; y = h - 1 - v; return;
        case 4: x = u; y = h - 1 - v; return;
        case 5: x = v; y = u; return;
        case 6: x = v; y = h - 1 - u; return;
        case 7: x = w - 1 - v; y = h - 1 - u; return;
        case 8: x = w - 1 - v; y = u; return;
        default: x = u; y = v; return;
        }
    }
};

} // namespace pipeline::io

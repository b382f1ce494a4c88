#pragma once

namespace pipeline {

/// Whether an EXIF orientation (1 … 8) turns the picture by a quarter turn, so that the upright
/// width is the stored height.
inline bool swapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

/// Where the pixel at (x, y) of a stored width × height image lands in the upright image, both
/// counted from the top-left corner. Codes outside 1 … 8 leave the image as stored.
struct UprightPlacement {
    int orientation = 1;
    int storedWidth = 0;
    int storedHeight = 0;

    void place(int x, int y, int& u, int& v) const
    {
        const int w = storedWidth;
        const int h = storedHeight;
        switch (orientation) {
        case 2: u = w - 1 - x; v = y; return;         // mirrored left to right
        case 3: u = w - 1 - x; v = h - 1 - y; return; // half turn
        case 4: u = x; v = h - 1 - y; return;         // mirrored top to bottom
        case 5: u = y; v = x; return;                 // transposed
        case 6: u = h - 1 - y; v = x; return;         // stored top row becomes the right edge
        case 7: u = h - 1 - y; v = w - 1 - x; return; // transverse
        case 8: u = y; v = w - 1 - x; return;         // stored top row becomes the left edge
        default: u = x; v = y; return;
        }
    }

    /// The inverse of `place`: the stored pixel that lands at upright (u, v).
    void stored(int u, int v, int& x, int& y) const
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

} // namespace pipeline

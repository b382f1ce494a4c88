#pragma once

#include <QImage>
#include <QRect>

namespace testing_support {

/// Pixels of `within` (the whole image when null) with every channel at most 8 that touch
/// (8-neighbourhood, neighbours inside `within` too) one with every channel at least 250: the
/// black rims a rendering may put beside a clipped light.
inline int blackBesideWhite(const QImage& image, QRect within = {})
{
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    const auto white = [&](int x, int y) {
        if (!area.contains(x, y))
            return false;
        const QRgb p = image.pixel(x, y);
        return qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250;
    };
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 8 || qGreen(p) > 8 || qBlue(p) > 8)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx)
                    touches = (dx || dy) && white(x + dx, y + dy);
            count += touches;
        }
    return count;
}

} // namespace testing_support

/*
 * Copies the square of pixels around a canvas point out of a presented frame, for a magnified
 * view.
 */
#include "canvas/LoupeSample.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace canvas {

QImage loupeSample(const QImage& frame, Point pixel, Size drawable, int n)
{
    if (frame.isNull() || !(drawable.width > 0) || !(drawable.height > 0) || n < 1)
        return {};
    const int column = static_cast<int>(std::floor(frame.width() * pixel.x / drawable.width));
    const int rowFromBottom = static_cast<int>(std::floor(frame.height() * pixel.y / drawable.height));
    // Image rows count from the top: in a frame 100 rows high, row 0 from the bottom is row 99.
    const int row = frame.height() - 1 - rowFromBottom;
    const int half = n / 2;
    const QRect square(column - half, row - half, n, n);
    const QRect inside = square.intersected(frame.rect());
    QImage sample(n, n, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    if (inside.isEmpty())
        return sample;
    QPainter painter(&sample);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // At column 2 with n = 9 the square starts at -2, so the copy lands 2 pixels in.
    painter.drawImage(inside.topLeft() - square.topLeft(), frame, inside);
    return sample;
}

} // namespace canvas

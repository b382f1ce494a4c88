/*
 * Paints a picture on a pool thread while the caller blocks on a semaphore; that wait is what lets
 * the job capture the caller's locals by reference.
 */
#include "controls/PaintedOffThread.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <cmath>

namespace controls {

QImage paintedOffThread(QSize size, double devicePixelRatio, const std::function<void(QPainter&)>& paint)
{
    // Rounded up so that a fraction of a pixel is still covered: 101 points at 1.5 make 151.5, so
    // 152 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    const auto paintImage = [&] {
        QPainter painter(&image);
        paint(painter);
    };
    QThreadPool* const pool = QThreadPool::globalInstance();
    // A pool thread waiting here for another could wait forever once every pool thread did the
    // same.
    if (pool->contains(QThread::currentThread())) {
        paintImage();
        return image;
    }
    QSemaphore painted;
    pool->start([&] {
        paintImage();
        painted.release();
    });
    painted.acquire();
    return image;
}

} // namespace controls

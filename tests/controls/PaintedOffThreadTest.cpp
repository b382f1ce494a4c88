/*
 * Paints one scene through paintedOffThread and again directly on the calling thread, and expects
 * equal images at pixel ratios 1 and 2. Both go through paintScene, which also records whether it
 * ran on a thread of Qt's global pool.
 */
#include "controls/PaintedOffThread.h"

#include <QPainter>
#include <QRadialGradient>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Large antialiased gradient shapes: the fills Qt's raster engine cuts up for its pool when
// painted elsewhere.
void paintScene(QPainter& painter, bool& onPool)
{
    onPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, 300, 200), QColor(9, 8, 17));
    QRadialGradient glow(QPointF(150, 100), 140);
    glow.setColorAt(0, QColor(255, 190, 110, 200));
    glow.setColorAt(1, QColor(255, 190, 110, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(150, 100), 140, 90);
}

TEST(PaintedOffThread, PaintsOnQtsPoolTheSamePictureAsPaintingHere)
{
    for (const double ratio : {1.0, 2.0}) {
        bool onPool = false;
        const QImage piece = controls::paintedOffThread(QSize(300, 200), ratio,
                                                         [&](QPainter& painter) { paintScene(painter, onPool); });
        EXPECT_TRUE(onPool) << "where Qt paints every fill in one piece";
        // The size asked for is in points and the image's in pixels, so ratio 2 gives 600 by 400.
        ASSERT_EQ(piece.size(), QSize(300, 200) * ratio);
        EXPECT_EQ(piece.devicePixelRatio(), ratio);
        EXPECT_FALSE(piece.hasAlphaChannel());

        // A new QImage is uninitialised. The opaque fill that opens paintScene covers it all, so
        // no stray pixels reach the comparison.
        QImage here(piece.size(), QImage::Format_RGB32);
        here.setDevicePixelRatio(ratio);
        {
            QPainter painter(&here);
            bool ignored = false;
            paintScene(painter, ignored);
        }
        EXPECT_EQ(piece, here) << "at ratio " << ratio;
    }
}

} // namespace

#pragma once

#include <QImage>

#include <functional>

class QPainter;

namespace controls {

/// An opaque picture of `size` points at `devicePixelRatio`, painted by `paint` on a thread of
/// Qt's global thread pool while the caller waits; on a pool thread, painted at once.
///
/// Why: Qt's raster engine cuts every fill of more than about a hundred spans into pieces for
/// that pool and waits for them, unless the painting thread is one of the pool's. For a whole
/// frame of large gradients and shapes the hand-offs cost several times the painting itself (a
/// full-window animation on the main thread kept about a core busy). Painted in one piece there,
/// a frame costs one hand-off; drawn unscaled at full opacity onto the window, it is copied.
///
/// The picture has no alpha channel: `paint` covers it entirely. `paint` must touch no
/// main-thread object. Any thread.
QImage paintedOffThread(QSize size, double devicePixelRatio, const std::function<void(QPainter&)>& paint);

} // namespace controls

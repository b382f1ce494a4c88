#pragma once

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace canvas {

/// The eyedropper's magnifier as the canvas view drives it. The editor views draw it (it needs
/// their palette and motion); the canvas view owns the one it is given, as a child above the
/// photo, and tells it what to show:
/// - while the eyedropper is on and the pointer is over the photo: `setSample` with the square
///   of the presented frame around the pointer, `move` to the pointer, `setShown(true, true)`
///   (repeated after every sample: a request for the current state must do nothing);
/// - when the pointer leaves the photo or the eyedropper ends: `setShown(false, true)`;
/// - on a click over the photo with the eyedropper on: `press`, before the white point is picked.
/// A loupe never takes mouse events: clicks reach the canvas through it. Main thread only.
class LoupeDisplay : public QWidget {
public:
    using QWidget::QWidget;
    using QWidget::move;

    /// The magnified square: n × n pixels of the presented frame, top row first, the pointer's
    /// pixel in the middle.
    virtual void setSample(const QImage& sample) = 0;
    /// Places the loupe next to the pointer at `pointer`, in the parent's points with the origin
    /// at the bottom left, y up (the canvas view's own convention).
    virtual void move(QPointF pointer) = 0;
    virtual void setShown(bool shown, bool animated) = 0;
    /// The click feedback.
    virtual void press() = 0;
    /// The pointer shown over the photo while the eyedropper is on.
    virtual QCursor eyedropperCursor() const = 0;
};

} // namespace canvas

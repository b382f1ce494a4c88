#pragma once

#include "controls/AnimatedValue.h"

#include <QPainter>
#include <QRectF>

#include <functional>

namespace controls {

/// The black wash a capsule button darkens with while held down: it eases to `depth` on press
/// and back to clear on release (0.08 s), whatever reduce-motion says. Main thread only; owned
/// by its widget.
class PressDarkening {
public:
    PressDarkening(double depth, std::function<void()> onChange);

    double opacity() const { return m_opacity.value(); }
    /// Call on every state change of the button; only a change of `down` starts an animation.
    void follow(bool down);
    /// Fills `shape` as a capsule with the wash; draws nothing while it is clear.
    void paint(QPainter& painter, const QRectF& shape) const;

private:
    double m_depth;
    bool m_down = false;
    AnimatedValue m_opacity;
};

} // namespace controls

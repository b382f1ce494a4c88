#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Palette.h"

#include <QPainter>

#include <memory>

namespace controls {

/// The expanding, fading ring drawn from a copy of an icon: at progress `t` the copy is scaled
/// by 1 + 0.9 t about its centre at opacity 0.6 (1 − t) while 0 < t < 1, invisible otherwise.
struct Burst {
    double t = 0;

    double scale() const { return 1 + 0.9 * t; }
    double opacity() const { return (t > 0 && t < 1) ? 0.6 * (1 - t) : 0.0; }
    /// Sets `painter` up to draw the copy around `center`: scale and opacity applied.
    void apply(QPainter& painter, QPointF center) const;
};

/// A brief scale to `to` and a spring back to 1 whenever the watched value changes. Call
/// `changed()` on every change of the watched value (callers compare old and new first). Nothing
/// happens with reduce-motion. Main thread only; owned by its widget.
class PopOnChange {
public:
    explicit PopOnChange(std::function<void()> onChange);

    double scale() const { return m_scale.value(); }
    void changed(double to);

private:
    AnimatedValue m_scale;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/// Icon tints, shared and created on first use.
const DynamicColor& iconAccent();
const DynamicColor& exportTint();
const DynamicColor& heartTint();
const DynamicColor& cropTint();
const DynamicColor& maskTint();
const DynamicColor& copyTint();

} // namespace controls

#pragma once

#include "controls/AnimatedValue.h"

#include <QPointF>
#include <QSizeF>

class QPainter;
class QWidget;

namespace controls {

/// The pointer feedback of the application's own controls: a little larger and half a point up
/// under the pointer, smaller and half a point down while pressed (pressed wins), springing
/// between them. Nothing while disabled or with reduce-motion. Main thread; owned by its widget.
class ControlTouch {
public:
    struct Pose {
        double scale;
        double offsetPoints; ///< vertical, positive downwards
    };

    /// The resting pose for a state.
    static Pose poseFor(bool hover, bool pressed, bool enabled, bool reduceMotion);

    explicit ControlTouch(std::function<void()> onChange);

    /// Call on every change of hover or press; the change picks its spring.
    void update(bool hover, bool pressed, bool enabled);
    Pose pose() const { return {m_scale.value(), m_offset.value()}; }
    /// Scales about `center` and offsets `painter` by the current pose.
    void apply(QPainter& painter, QPointF center) const;

private:
    bool m_pressed = false;
    AnimatedValue m_scale;
    AnimatedValue m_offset;
};

/// The knob of the inspector's slider rows: a thin upright capsule on a `cardFill` halo.
struct SliderKnob {
    enum class Phase { rest, hover, held };
    static constexpr double kSlotWidthPoints = 16;

    static QSizeF sizeFor(Phase phase);
    static double opacityFor(Phase phase, bool modified);
    /// Paints the knob centred on `center`.
    static void paint(QPainter& painter, QPointF center, Phase phase, bool modified, const QWidget* widget);
};

} // namespace controls

/*
 * Turns hover, press and enabled flags into a target scale and vertical offset, springs two
 * animated values towards it, and lays their current values on a painter; it also sizes and draws
 * a slider's knob. The control reports state through update and transforms its painter with apply,
 * while both values share the change callback given at construction. The knob keeps no state, so
 * each paint depends on its arguments and the palette alone.
 */
#include "controls/ControlTouch.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"

#include <QPainter>

namespace controls {

ControlTouch::Pose ControlTouch::poseFor(bool hover, bool pressed, bool enabled, bool reduceMotion)
{
    // The order of the tests sets the priority: a disabled control stays at rest even while
    // pressed, and a press hides the hover pose.
    if (reduceMotion || !enabled)
        return {1, 0};
    if (pressed)
        return {0.96, 0.5};
    if (hover)
        return {1.025, -0.5};
    return {1, 0};
}

ControlTouch::ControlTouch(std::function<void()> onChange) : m_scale(1, onChange), m_offset(0, onChange) {}

void ControlTouch::update(bool hover, bool pressed, bool enabled)
{
    const bool reduce = reduceMotion();
    const Pose target = poseFor(hover, pressed, enabled, reduce);
    // A press change springs a little livelier than a hover change.
    const Motion motion = reduce ? Motion::immediate()
                          : pressed != m_pressed ? Motion::spring(0.3, 0.68)
                                                 : Motion::spring(0.3, 0.75);
    // Stored after the spring is chosen, because the comparison above needs the previous press
    // state.
    m_pressed = pressed;
    m_scale.animateTo(target.scale, motion);
    m_offset.animateTo(target.offsetPoints, motion);
}

void ControlTouch::apply(QPainter& painter, QPointF center) const
{
    const Pose now = pose();
    // The last call acts on the drawing first: the centre goes to the origin, is scaled there,
    // then returns with the offset, which is therefore not scaled. With the centre at x 50 and
    // scale 0.96, x 100 lands on 98. The painter is not restored here, so the caller saves it.
    painter.translate(center + QPointF(0, points(now.offsetPoints)));
    painter.scale(now.scale, now.scale);
    painter.translate(-center);
}

QSizeF SliderKnob::sizeFor(Phase phase)
{
    switch (phase) {
    case Phase::hover: return {points(7), points(20)};
    case Phase::held: return {points(9), points(16)};
    case Phase::rest: break;
    }
    return {points(5), points(16)};
}

double SliderKnob::opacityFor(Phase phase, bool modified)
{
    if (phase == Phase::held)
        return 1;
    return modified ? 0.95 : 0.85;
}

void SliderKnob::paint(QPainter& painter, QPointF center, Phase phase, bool modified, const QWidget* widget)
{
    const QSizeF size = sizeFor(phase);
    const QRectF knob(center - QPointF(size.width() / 2, size.height() / 2), size);
    const double halo = points(1.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the width as radius gives round ends: a hovered knob of 7 by 20 pt gets a halo of 10 by
    // 23 pt with a radius of 5.
    const QRectF haloRect = knob.adjusted(-halo, -halo, halo, halo);
    painter.setBrush(cardFill().resolve(widget));
    painter.drawRoundedRect(haloRect, haloRect.width() / 2, haloRect.width() / 2);
    painter.setBrush(withOpacity(knobFill().resolve(widget), opacityFor(phase, modified)));
    painter.drawRoundedRect(knob, knob.width() / 2, knob.width() / 2);
    painter.restore();
}

} // namespace controls

/*
 * Prepares a painter for a burst's copy, plays a pop as two springs in a row on one animated
 * value, and hands out shared icon tints.
 */
#include "controls/Effects.h"

#include "controls/ReduceMotion.h"

#include "platform/MainQueue.h"

namespace controls {

void Burst::apply(QPainter& painter, QPointF center) const
{
    // Moving `center` to the origin and back keeps it in place while scaling. The changes stay on
    // the painter, so a caller that draws more with it must save and restore its state.
    painter.translate(center);
    painter.scale(scale(), scale());
    painter.translate(-center);
    painter.setOpacity(painter.opacity() * opacity());
}

PopOnChange::PopOnChange(std::function<void()> onChange) : m_scale(1.0, std::move(onChange)) {}

void PopOnChange::changed(double to)
{
    if (reduceMotion())
        return;
    m_scale.animateTo(to, Motion::spring(0.18, 0.5));
    constexpr double kSettleDelaySeconds = 0.12;
    // The delayed call can outlive this object: the weak pointer expires along with `m_alive`, and
    // `this` must not be touched before that check.
    platform::mainQueue().after(kSettleDelaySeconds, [this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired())
            return;
        m_scale.animateTo(1.0, Motion::spring(0.32, 0.55));
    });
}

const DynamicColor& iconAccent()
{
    return accent();
}

const DynamicColor& exportTint()
{
    static const DynamicColor color{QColor::fromRgbF(0.89, 0.36, 0.08), QColor::fromRgbF(0.98, 0.47, 0.16)};
    return color;
}

const DynamicColor& heartTint()
{
    static const DynamicColor color = DynamicColor::fixed(QColor::fromRgbF(1.0, 0.25, 0.33));
    return color;
}

const DynamicColor& cropTint()
{
    static const DynamicColor color = DynamicColor::fixed(QColor::fromRgbF(0.3, 0.74, 0.76));
    return color;
}

const DynamicColor& maskTint()
{
    static const DynamicColor color = DynamicColor::fixed(QColor::fromRgbF(1.0, 0.45, 0.0));
    return color;
}

const DynamicColor& copyTint()
{
    static const DynamicColor color = DynamicColor::fixed(QColor::fromRgbF(0.3, 0.76, 0.45));
    return color;
}

} // namespace controls

/*
 * Drives a widget's opacity from an animated value and hides the widget once a fade out comes to
 * rest at zero. fadeTo() records the wanted state and starts the value; step() runs on its
 * changes, and directly when nothing is moving, to copy the value to the effect.
 */
#include "editor_views/OpacityFade.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace editor_views {

OpacityFade::OpacityFade(QWidget& widget, double opacity)
    : m_widget(&widget)
    , m_value(opacity)
    , m_shown(opacity > 0)
{
    auto* effect = new QGraphicsOpacityEffect(&widget);
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1);
    widget.setGraphicsEffect(effect);
    m_effect = effect;
    m_value.setOnChange([this] { step(); });
}

OpacityFade::~OpacityFade() { m_value.setOnChange({}); }

void OpacityFade::fadeTo(bool shown, controls::EaseCurve curve, double seconds)
{
    m_shown = shown;
    if (shown && m_widget)
        m_widget->setVisible(true);
    const double target = shown ? 1.0 : 0.0;
    if (!m_widget)
        return;
    if (seconds <= 0) {
        m_value.set(target);
        step();
        return;
    }
    m_value.animateTo(target, controls::Motion::curve(curve, seconds));
    if (!m_value.isMoving())
        step();
}

void OpacityFade::step()
{
    if (m_effect) {
        m_effect->setOpacity(m_value.value());
        // An effect renders through an offscreen copy at every repaint, even at full opacity:
        // at rest and opaque, the widget paints directly.
        m_effect->setEnabled(m_value.isMoving() || m_value.value() < 1);
    }
    // Hiding needs four things: the value at rest and at 0, the widget alive, and m_shown still
    // false, which a later fade in would have changed.
    if (m_value.isMoving() || m_shown || !m_widget || m_value.value() > 0)
        return;
    m_widget->setVisible(false);
    if (onHidden)
        onHidden();
}

} // namespace editor_views

/*
 * Runs a one-off opacity animation on a widget through a temporary graphics effect. fadeIn
 * allocates a Fade and keeps no pointer to it: the Fade belongs to the widget, follows its
 * animated value from 0 to 1, then removes the effect and itself.
 */
#include "panels/FadeIn.h"

#include "controls/AnimatedValue.h"
#include "controls/ReduceMotion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

namespace panels {
namespace {

/// Lives as a child of the faded widget, so it ends with it.
class Fade : public QObject {
public:
    Fade(QWidget& widget, controls::EaseCurve curve, double seconds)
        : QObject(&widget), m_widget(&widget), m_effect(new QGraphicsOpacityEffect(&widget)), m_value(0)
    {
        m_effect->setOpacity(0);
        widget.setGraphicsEffect(m_effect);
        m_value.setOnChange([this] { step(); });
        m_value.animateTo(1, controls::Motion::curve(curve, seconds));
    }

private:
    void step()
    {
        if (m_effect)
            m_effect->setOpacity(m_value.value());
        if (m_value.isMoving())
            return;
        // Other code may have set another effect meanwhile; that one stays.
        if (m_widget && m_effect && m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr); // deletes the effect
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
    controls::AnimatedValue m_value;
};

} // namespace

void fadeIn(QWidget& widget, controls::EaseCurve curve, double seconds)
{
    // A widget holds one graphics effect, and setting another deletes the first, so an effect
    // already there wins over the fade.
    if (controls::reduceMotion() || seconds <= 0 || widget.graphicsEffect())
        return;
    new Fade(widget, curve, seconds);
}

} // namespace panels

#pragma once

#include "controls/AnimatedValue.h"

#include <QPointer>

#include <functional>

class QGraphicsOpacityEffect;
class QWidget;

namespace editor_views {

/// Fades one widget in or out through an opacity effect. Fading out hides the widget once the
/// fade has finished (so it takes no clicks and is gone from view) unless a fade in came since;
/// fading in shows it first. A zero duration applies at once.
///
/// Main thread only; owned by whoever owns the widget, and harmless once the widget is gone.
class OpacityFade {
public:
    explicit OpacityFade(QWidget& widget, double opacity = 1.0);
    ~OpacityFade();
    OpacityFade(const OpacityFade&) = delete;
    OpacityFade& operator=(const OpacityFade&) = delete;

    void fadeTo(bool shown, controls::EaseCurve curve, double seconds);
    /// The state asked for last (what the widget is on its way to).
    bool isShown() const { return m_shown; }
    double opacity() const { return m_value.value(); }

    /// Runs after every fade out that ended with the widget hidden.
    std::function<void()> onHidden;

private:
    void step();

    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
    controls::AnimatedValue m_value;
    bool m_shown;
};

} // namespace editor_views

#pragma once

#include "controls/AccessibleControl.h"
#include "controls/AnimatedValue.h"
#include "controls/FocusRing.h"

#include <QWidget>

#include <optional>

namespace controls {

/// The application's hairline slider for plain numbers (zoom, straighten, export quality,
/// border width, thumbnail size): a 2 pt bar, a fill from the neutral value to the knob, and a
/// narrow knob that grows on hover and again while held.
///
/// Input: drags are relative to the press with a 2 pt dead zone; Alt (or Shift, where the window
/// manager takes Alt-drags) moves a fifth as far; a click on the bar glides the value there; a
/// double-click glides to `neutral`. Keys (`library::SliderKey`): the arrows step by `keyStep`
/// and Page Up and Page Down by ten of it, each landing on the grid of that step; Home and End
/// go to the ends; Delete and Backspace glide to `neutral` as a double-click does (a slider
/// without one has nothing to reset); while the slider has the focus the library's photo keys
/// leave these keys to it. A disabled slider ignores all of it. `editingChanged(true/false)`
/// frames each interaction; a glide ends it when it settles. The tooltip (below the owner's)
/// and the accessible description name the keys.
///
/// Assistive technologies see a slider with the value interface and increase and decrease
/// actions that step as the arrow keys do; a disabled slider offers no steps. Main thread only.
class QuietSlider : public QWidget, public AccessibleControl, public FocusShaped {
    Q_OBJECT
public:
    explicit QuietSlider(QWidget* parent = nullptr);

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    /// Clamped to the range; emits `valueChanged` when it changes.
    void setValue(double value);
    /// A range whose bounds are swapped is put in order.
    void setRange(double minimum, double maximum);
    /// Snapping step; 0 or less is continuous.
    void setStep(double step) { m_step = step; }
    /// The value the fill starts from and a double-click returns to; none fills from the minimum.
    void setNeutral(std::optional<double> neutral);
    std::optional<double> neutral() const { return m_neutral; }
    /// One arrow key's step: the snapping step, or 1 % of the range for a continuous slider.
    double keyStep() const;

    /// The horizontal distance between the knob centres at the two bounds.
    double trackSpan() const;
    /// The knob's centre for the current value, in widget coordinates.
    QPointF knobCenter() const;
    /// The knob's phase: 0 at rest, 1 hovered, 2 held (with the spring's overshoot in between).
    double phase() const { return m_phase.value(); }
    bool isGliding() const { return m_gliding; }
    /// Glides to `target` (clamped) as a click on the bar does, as one interaction; a disabled
    /// slider stays.
    void glideToValue(double target);

    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    QString accessibleValueText() const override;
    std::optional<Range> accessibleRange() const override;
    void setAccessibleValue(double value) override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& name) override;

Q_SIGNALS:
    void valueChanged(double value);
    void editingChanged(bool editing);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Press {
        double startX = 0;
        double startValue = 0;
        double knobCenterX = 0;
        bool moved = false;
        bool doubleClick = false;
    };

    void beginPress(QMouseEvent* event, bool doubleClick);
    void dragTo(double x, Qt::KeyboardModifiers modifiers);
    void applyUserValue(double raw);
    void glideTo(double target);
    void onGlideStep();
    void cancelGlide();
    void updatePhase();
    void beginEditing();
    void endEditing();
    void stepBy(int steps);
    /// Sets `value` as one key's interaction; the action is sent even when nothing moves.
    void setByKey(double value);
    double trackStart() const;
    double xForValue(double value) const;
    void paintBar(QPainter& painter, double knobX) const;
    void paintKnob(QPainter& painter, double knobX) const;
    QRectF knobRect(double knobX) const;

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    double m_step = 0;
    std::optional<double> m_neutral;
    bool m_held = false;
    bool m_hovered = false;
    bool m_editing = false;
    bool m_gliding = false;
    std::optional<Press> m_press;
    AnimatedValue m_phase;
    AnimatedValue m_glide;
};

} // namespace controls

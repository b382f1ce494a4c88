#pragma once

#include "controls/AccessibleControl.h"
#include "controls/AnimatedValue.h"
#include "controls/FocusRing.h"
#include "core/AdjustmentTable.h"
#include "panels/SliderValueEntry.h"

#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

namespace controls {
class PopoverPresenter;
}

namespace panels {

/// The inspector's slider: a 39 pt row, title and value text above, a thin track with a fill
/// from neutral, a neutral tick and a knob below. The whole row is the drag surface and drags
/// relative to the value at the press, with a 2 pt dead zone, a fifth of the speed while Shift
/// or Alt is held, a catch at neutral within 4 pt of pointer travel, a reset at the second press
/// of a double-click, and a spring to a clicked point of the track further than 10 pt from the
/// knob.
/// With an entry, a click on the value text opens typed entry in a popover instead.
///
/// Keys (`library::SliderKey`), each one gesture: the arrows step (`accessibleStep`), Page Up and
/// Page Down take ten steps, every step landing on the grid of the step; Home and End go to the
/// ends; Delete and Backspace reset to neutral as a double-click does; F2 opens the typed entry
/// of a row that has one. The tooltip and the accessible description name them.
///
/// The row changes nothing itself: per gesture it calls `begin` once, `set` with each value
/// (always inside the range, or exactly neutral), and `end` once when the press is released,
/// or when the row is hidden or destroyed while pressed (Qt sends a hidden grabber no release).
///
/// Assistive technologies see one slider named by the title, whose value text is the label,
/// with the value interface and increase and decrease actions (`stepBy`); its one child, the
/// button that opens typed entry, is exposed only while the row has an entry. Main thread only.
class SliderRow : public QWidget, public controls::AccessibleControl, public controls::FocusShaped {
    Q_OBJECT
public:
    static constexpr double kUpperLinePoints = 15;
    static constexpr double kLowerLinePoints = 22;
    static constexpr double kHeightPoints = 39;
    static constexpr double kDeadZonePoints = 2;
    static constexpr double kCatchPoints = 4;
    static constexpr double kFineFactor = 0.2;
    static constexpr double kValueZonePoints = 90;
    static constexpr double kKnobHitPoints = 10;

    struct Actions {
        std::function<void(double)> set;
        std::function<void()> begin;
        std::function<void()> end; ///< optional
    };

    /// What the row shows; the owner passes a new one after every change of the edit.
    struct Display {
        double value = 0;
        QString label;
        double neutral = 0;
        std::optional<SliderValueEntry> entry;
        bool monochrome = false;
    };

    /// The gesture in progress. Active when it exists and is not a reset press.
    struct Press {
        double start = 0;
        double x = 0;
        bool onTrack = false;
        bool moved = false;
        bool reset = false;
        bool atZero = false;
    };

    SliderRow(core::AdjustmentSpec spec, Actions actions, QWidget* parent = nullptr);
    ~SliderRow() override;

    const core::AdjustmentSpec& spec() const { return m_spec; }
    const Display& display() const { return m_display; }
    void setDisplay(Display display);
    const std::optional<Press>& press() const { return m_press; }
    bool isShowingEntry() const;
    void setShowingEntry(bool shown);

    /// The track span: width less a knob, at least 1 pt.
    double trackSpan() const;
    /// The knob's centre as drawn now (the shown value follows `value` with the spring).
    double knobCenterX() const;
    /// The value-text pill's rectangle in row coordinates.
    QRectF valueTextRect() const;
    /// Accessibility's adjustable action: `begin`, one step (0.1 on EV rows, else 1) up for a
    /// positive direction or down for a negative one onto the grid of the step, clamped to the
    /// range, then `end`. A zero direction calls only `end`.
    void stepBy(int direction);
    /// One step of `stepBy` and of the arrow keys.
    double accessibleStep() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    QString accessibleValueText() const override { return m_display.label; }
    std::optional<Range> accessibleRange() const override;
    void setAccessibleValue(double value) override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& name) override;
    std::optional<QList<QWidget*>> accessibleChildren() const override;

    /// Around the track the arrow keys move, clear of the title and value above it.
    QPainterPath focusRingOutline() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isPressActive() const { return m_press && !m_press->reset; }
    /// `steps` steps of `accessibleStep` from the value, onto its grid, as one gesture.
    void stepByKeys(long long steps);
    /// `begin`, `set(value)`, `end`.
    void setAsGesture(double value);
    /// The tooltip and accessible description that name the row's keys.
    void describeKeys();
    bool inValueZone(QPointF point) const;
    void pressAt(QPointF point, Qt::KeyboardModifiers modifiers);
    void dragChanged(QPointF start, QPointF now, Qt::KeyboardModifiers modifiers);
    void dragEnded();
    void cancelPress();
    void startPress(QPointF start);
    void followValue(bool animated);
    void paintUpperLine(QPainter& painter);
    void paintTrack(QPainter& painter, double y);

    core::AdjustmentSpec m_spec;
    Actions m_actions;
    Display m_display;
    std::optional<Press> m_press;
    std::optional<QPointF> m_pressStart; ///< where the mouse went down; none outside a press
    bool m_valueButtonPress = false;
    double m_lastTap = -std::numeric_limits<double>::infinity();
    bool m_hover = false;
    bool m_cursorPushed = false;
    controls::AnimatedValue m_shownPosition; ///< the knob's track position as drawn
    controls::AnimatedValue m_colour;        ///< 1 coloured track, 0 monochrome
    QWidget* m_entryAnchor;
    controls::PopoverPresenter* m_entryPopover;
};

} // namespace panels

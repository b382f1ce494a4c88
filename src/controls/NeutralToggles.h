#pragma once

#include "controls/AnimatedValue.h"
#include "controls/FocusRing.h"

#include <QAbstractButton>

namespace controls {

/// A toggle drawn as its label followed by a small switch (`NeutralSwitchStyle`): a 26 × 15 pt
/// capsule track, `accent` when on, the label colour at 12 % (16 % under the pointer) when off,
/// with an 11 pt `cardFill` knob sliding on a spring. A click anywhere on the row toggles it.
/// Main thread only.
class NeutralSwitch : public QAbstractButton, public FocusShaped {
    Q_OBJECT
public:
    explicit NeutralSwitch(const QString& label, QWidget* parent = nullptr);

    /// The knob centre's distance from the track's leading edge, in points.
    double knobCenterPoints() const;
    double offTrackOpacity() const { return m_hoverOpacity.value(); }
    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;
    /// The accent track once the switch is more on than off, else the faint off track.
    QColor focusRingFill() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void follow(bool animated);
    QRectF trackRect() const;

    AnimatedValue m_position; ///< 0 off … 1 on
    AnimatedValue m_hoverOpacity;
};

/// A toggle drawn as a 15 pt check box before its label (`NeutralCheckboxStyle`, the toggle
/// style of popovers and settings): border when off, an `accent` fill with an `onAccent` check
/// mark when on. The box cross-fades over 0.32 s always; the check mark springs in from 30 %
/// unless motion is reduced. A label wider than the box's room is cut with an ellipsis and
/// shown whole in the tooltip. Main thread only.
class NeutralCheckbox : public QAbstractButton, public FocusShaped {
    Q_OBJECT
public:
    explicit NeutralCheckbox(const QString& label, QWidget* parent = nullptr);

    double fillOpacity() const { return m_fill.value(); }
    double checkScale() const { return m_checkScale.value(); }
    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;
    /// The accent box once it is more filled than not, else the empty box's border.
    QColor focusRingFill() const override;
    /// The box and the start of the label: narrower rows elide it.
    QSize minimumSizeHint() const override;
    /// The label as drawn at the present width.
    QString shownLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void follow(bool animated);
    QRectF boxRect() const;

    AnimatedValue m_fill;       ///< 0 off … 1 on: fill shown, border hidden
    AnimatedValue m_checkScale; ///< 0.3 off … 1 on
};

} // namespace controls

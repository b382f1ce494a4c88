#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Effects.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace controls {

/// A thin progress bar (6 pt high) with a glowing `iconAccent` gradient fill, never narrower
/// than its height, and a shine running along the filled part every 1.1 s (none with
/// reduce-motion). Fraction changes ease out over 0.32 s. Main thread only.
class ChargeBar : public QWidget {
    Q_OBJECT
public:
    explicit ChargeBar(double fraction = 0, QWidget* parent = nullptr);
    ~ChargeBar() override;

    void setFraction(double fraction);
    /// The fill width for a bar `width` wide and `height` high at `fraction`.
    static double fillWidthFor(double width, double height, double fraction);
    double fillWidth() const { return m_fillWidth.value(); }
    /// The shine band's leading x, or none when it does not run.
    std::optional<double> shineX() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_fraction;
    AnimatedValue m_fillWidth;
    std::optional<double> m_sweepStart;
    std::uint64_t m_frameId;
};

/// The frame the switch icons below share: the on state, a pop on every switch, a burst run
/// when switched on, a 20 pt square. The icon takes 70 % of the square unless given a side of
/// its own. Main thread only.
class BurstingSwitchIcon : public QWidget {
    Q_OBJECT
public:
    ~BurstingSwitchIcon() override;

    bool isOn() const { return m_on; }
    double burst() const { return m_burst.value(); }
    double popScale() const { return m_pop.scale(); }
    /// Draws the icon `side` pixels wide in the middle: a widget larger than the icon keeps the
    /// swell and the ring (1.9 times the icon) from being cut off at its edges.
    void setIconSide(double side);
    /// The icon's square in the widget.
    QRectF iconRect() const;

    QSize sizeHint() const override;

protected:
    BurstingSwitchIcon(bool on, QWidget* parent);

    /// Takes the new state and pops towards `popTo`; false (and nothing done) when `on` is no change.
    bool switchTo(bool on, double popTo);
    /// Takes the new state without a pop and with the burst cleared.
    void takeAtOnce(bool on);
    /// Clears the burst and, when `run`, plays it from the next turn over `seconds`.
    void restartBurst(bool run, double seconds);
    /// Scales what `painter` draws next by the pop, around `center`.
    void applyPop(QPainter& painter, QPointF center) const;

private:
    bool m_on;
    std::optional<double> m_iconSide;
    AnimatedValue m_burst;
    PopOnChange m_pop;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/// The invert switch of mask rows: a half-filled circle that turns half a revolution on a
/// spring when switched, with a ring burst when switched on and a pop; at once with
/// reduce-motion. Takes its colour from the palette's text. Main thread only.
class InvertIcon : public BurstingSwitchIcon {
    Q_OBJECT
public:
    explicit InvertIcon(bool on, QWidget* parent = nullptr);

    void setOn(bool on);
    double turnDegrees() const { return m_turn.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue m_turn;
};

/// The favourites heart: an outline that fills from the bottom when switched on (with a burst
/// and a swell) and empties when switched off (with a dip); at once with reduce-motion.
/// Main thread only.
class FillingHeart : public BurstingSwitchIcon {
    Q_OBJECT
public:
    explicit FillingHeart(bool on, QWidget* parent = nullptr);

    void setOn(bool on);
    /// Shows `on` as it is, without motion: a heart that comes into view, or one that now
    /// stands for another photo, was not just switched.
    void jumpTo(bool on);
    double fill() const { return m_fill.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue m_fill;
};

} // namespace controls

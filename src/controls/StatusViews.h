#pragma once

#include "controls/FocusReturn.h"

#include <QWidget>

#include <cstdint>
#include <functional>

namespace controls {

/// The activity indicator: a thin three-quarter ring in the secondary label colour, turning
/// anticlockwise once every 0.8 s for as long as it is visible (it never pauses). Main thread.
class FlatSpinner : public QWidget {
    Q_OBJECT
public:
    /// `sizePoints`: the side of the square it occupies.
    explicit FlatSpinner(double sizePoints, QWidget* parent = nullptr);
    ~FlatSpinner() override;

    /// The circle the ring is stroked on: the square inset by 1 pt.
    QRectF ringRect() const;
    static constexpr double kLineWidthPoints = 1.5;
    static constexpr double kTurnSeconds = 0.8;
    /// The current rotation in degrees, 0 … −360.
    double angleDegrees() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    double m_startTime;
    std::uint64_t m_frameId;
};

/// Catches every click, right-click and scroll on the backdrop around a modal overlay so nothing
/// reaches the content below; a plain left click calls `action`. Main thread.
class ClickShield : public QWidget {
    Q_OBJECT
public:
    explicit ClickShield(QWidget* parent = nullptr);
    std::function<void()> action = [] {};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

/// An invisible key catcher for overlays: one turn after it is shown it gives the keys to the
/// overlay's first Tab stop (so the card opens with a ring where the keys are), or takes them
/// itself when the overlay has none. Holding them, it turns Return and keypad Enter into
/// `onReturn` and Escape into `onEscape`, and passes other keys on.
/// When hidden it hands the focus back to the holder from before it was shown, whether the
/// catcher or any other part of its overlay (its parent) has the focus then; a focus moved out
/// of the overlay stays where it is. It is its overlay's home for the keys (`setKeyHome`): a
/// click inside the overlay on nothing that takes them gives them back to it. Main thread.
class PanelKeys : public QWidget {
    Q_OBJECT
public:
    explicit PanelKeys(QWidget* parent = nullptr);
    std::function<void()> onReturn = [] {};
    std::function<void()> onEscape = [] {};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FocusReturn m_focusReturn;
};

} // namespace controls

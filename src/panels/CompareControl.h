#pragma once

#include "controls/AnimatedValue.h"

#include <QAbstractButton>

#include <functional>

namespace panels {

/// A panel's hold-to-compare eye: `onHold(true)` once when a press starts and `onHold(false)`
/// once when it ends — at the release wherever the pointer is, and also when the control is
/// hidden, disabled, destroyed, its window loses activation or a move arrives without the
/// button (a grab taken away), since Qt sends no release then and the canvas must never keep
/// showing the comparison. Shown, clickable and a Tab stop while `available` or holding.
///
/// By keys, holding Space on it holds the comparison as holding the button does (it ends when
/// the key is released or the keys leave it); Return and Enter, like a click, compare for an
/// instant. It is a button so that the keys that click are its own, not the editor's behind it.
/// Main thread only.
class CompareControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompareControl(QWidget* parent = nullptr);
    ~CompareControl() override;

    std::function<void(bool)> onHold;
    bool isHolding() const { return m_holding; }
    void setAvailable(bool available);
    double shownOpacity() const { return m_opacity.value(); }
    /// Ends a hold in progress as a release would.
    void endHold();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void beginHold();
    void refresh();

    bool m_available = false;
    bool m_holding = false;
    controls::AnimatedValue m_opacity;
};

} // namespace panels

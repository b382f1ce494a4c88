#pragma once

#include "controls/TouchButton.h"

#include <functional>

namespace editor {
class EditorStatus;
}

namespace editor_views {

/// The hold-to-compare button of the editor's header: while the mouse button is held on it the
/// canvas shows the photo without its edit. It reports press and release through `onHold` and
/// sends no click of its own; it shows only its tinted symbol, with no highlight when pressed.
///
/// A hold always ends: on the release, and also when the button is hidden, disabled, loses the
/// pointer grab or is destroyed while held, since Qt delivers no release to a grabber that went
/// away and the canvas must never keep showing the original after the press is gone.
///
/// Main thread only.
class ShowOriginalButton final : public controls::TouchButton {
    Q_OBJECT
public:
    /// Drives `status`'s `showOriginal`; the status may go first (the hold then only ends).
    explicit ShowOriginalButton(editor::EditorStatus* status, QWidget* parent = nullptr);
    ~ShowOriginalButton() override;

    bool isHeld() const { return m_held; }
    /// Sets the held state and reports it when it changed.
    void setHeld(bool pressed);

    std::function<void(bool)> onHold;

protected:
    QColor labelColor() const override;
    bool usesTouch() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_held = false;
};

} // namespace editor_views

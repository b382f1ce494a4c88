#pragma once

#include <QMenuBar>

namespace controls {

/// A window's menu bar that never holds the keys where the user cannot see them.
///
/// - While the bar has the keys (Alt pressed alone), its current title is drawn as when its menu
///   is open, so Left, Right and Down visibly act on it.
/// - F10 opens the first menu with its first item chosen, as Alt then Down does, wherever the
///   keys are in the window (the desktop's key for the menus).
/// - Escape in a menu opened from the bar closes the menu and gives the keys back to the widget
///   that had them before, as closing any other overlay does; it does not leave them in the bar.
///   A submenu's Escape still only closes the submenu.
///
/// Main thread only.
class KeyboardMenuBar : public QMenuBar {
public:
    explicit KeyboardMenuBar(QWidget* parent = nullptr);

    /// Opens the first menu of the bar with its first enabled item chosen (F10).
    void openFirstMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace controls

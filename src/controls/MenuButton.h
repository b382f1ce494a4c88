#pragma once

#include "controls/FlatButton.h"

namespace controls {

/// A quiet header button whose click opens a menu of its own (a popover below it). Holding the
/// keys, it opens by Space and Return as every button clicks by them, and by Down, as a menu
/// button opens on this desktop: Down clicks it through the key rule (`clickByKey`), so that the
/// menu takes the keys into its first row. Down does nothing while the menu is open. Main
/// thread only.
class MenuButton : public ToolbarQuietButton {
    Q_OBJECT
public:
    using ToolbarQuietButton::ToolbarQuietButton;

protected:
    /// Whether the menu is on show; a subclass whose click may close it says so.
    virtual bool isMenuOpen() const { return false; }
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace controls

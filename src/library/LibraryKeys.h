#pragma once

#include <QString>
#include <Qt>

namespace library {

/// Where the keyboard focus is when a key arrives; the key monitor finds it out from widgets.
enum class KeyFocus {
    other,
    photoGrid, ///< the grid's collection widget (it carries `kPhotoGridProperty`)
    text,      ///< a text field or text view: it keeps every key
    slider,    ///< a slider: it keeps the arrow keys
};

/// The dynamic property that marks the photo grid's widget for the key handling.
inline constexpr const char* kPhotoGridProperty = "vellomarinePhotoGrid";

/// One key event as the library's key handling reads it. Keys are Qt key codes of the active
/// layout; the favourite key is the typed text ".".
struct KeyPress {
    int key = 0;
    QString text;
    Qt::KeyboardModifiers modifiers;
    bool isAutoRepeat = false;
    KeyFocus focus = KeyFocus::other;
    /// The event's window is a sheet, dialog or popup, which keeps its keys.
    bool inModalWindow = false;
};

} // namespace library

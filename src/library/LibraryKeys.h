#pragma once

#include <QString>
#include <Qt>

namespace library {

/// Where the keyboard focus is when a key arrives; the key monitor finds it out from widgets.
enum class KeyFocus {
    other,
    photoGrid, ///< the grid's collection widget (it carries `kPhotoGridProperty`)
    home,      ///< the window's other home for the keys: the editor's canvas
    text,      ///< a text field or text view: it keeps every key
    slider,    ///< a slider (or a control with `kKeepsArrowKeysProperty`): it keeps its slider keys
    control,   ///< a control that Space and Return click (a button, a toggle, a row): it keeps both
};

/// The dynamic property that marks the photo grid's widget for the key handling.
inline constexpr const char* kPhotoGridProperty = "vellomarinePhotoGrid";

/// The dynamic property by which a focusable control that moves a value with the arrow keys
/// (our own sliders, which are no `QAbstractSlider`) declares that it keeps them: set to true,
/// the slider keys (`sliderKeyOf`) reach the control while it has the focus instead of stepping
/// between photos or asking to trash one.
inline constexpr const char* kKeepsArrowKeysProperty = "vellomarineKeepsArrowKeys";

/// What a key does on a focused slider, the same on every slider of the program.
enum class SliderKey {
    none,
    stepDown,  ///< Left, Down: one step
    stepUp,    ///< Right, Up
    pageDown,  ///< Page Down: `kSliderPageSteps` steps
    pageUp,    ///< Page Up
    lowest,    ///< Home: the lower end
    highest,   ///< End: the upper end
    reset,     ///< Delete, Backspace: back to neutral, as a double-click
    typeValue, ///< F2: opens the typed entry of a row that has one
};

/// Steps of one Page Up or Page Down.
inline constexpr int kSliderPageSteps = 10;

/// The slider key `key` is, with no modifier but Shift (Ctrl, Alt and Meta leave keys to the
/// menus).
SliderKey sliderKeyOf(int key, Qt::KeyboardModifiers modifiers);

/// The dynamic property by which a focusable control that chooses the library's scope with its
/// keys (the sidebar's list) declares it: set to true, the grid leaves it the keys when it shows
/// the scope chosen, so that the next key walks on from there.
inline constexpr const char* kChoosesScopeProperty = "vellomarineChoosesScope";

/// One key event as the library's key handling reads it. Keys are Qt key codes of the active
/// layout (a non-Latin layout's letters are named by the US key at their place); the favourite
/// key is the typed text ".".
struct KeyPress {
    int key = 0;
    QString text;
    Qt::KeyboardModifiers modifiers;
    bool isAutoRepeat = false;
    KeyFocus focus = KeyFocus::other;
};

} // namespace library

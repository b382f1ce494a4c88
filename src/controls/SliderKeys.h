#pragma once

#include "library/LibraryKeys.h"

#include <QString>

class QEvent;
class QKeyEvent;

namespace controls {

/// The slider key of a key press (`library::sliderKeyOf`).
library::SliderKey sliderKeyOf(const QKeyEvent& event);

/// Takes Qt's offer of a slider key to a focused slider before any shortcut bound to the same
/// key fires (Delete is also the menu's "Move to Trash…"): true when `event` was such an offer
/// and is now accepted, so the key arrives as a key press. A slider calls it from `event()`.
bool keepSliderKey(QEvent& event);

/// What the keys do on a slider, for its accessible description: the arrows, Page Up and Page
/// Down, Home and End, the reset key when the slider has a neutral value, and the typed-entry key
/// when it has an entry named by `typedEntry` ("a temperature in Kelvin").
QString sliderKeysDescription(bool resets, const QString& typedEntry = {});

/// The tooltip line that names the reset: "Double-click or press Del to reset".
QString sliderResetToolTip();

/// The key that opens a row's typed entry, as the tooltips write it ("F2").
QString typedEntryKeyText();

} // namespace controls

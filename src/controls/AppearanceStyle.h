#pragma once

#include "controls/Palette.h"

#include <QPalette>

namespace controls {

/// Our own light and dark palettes for the Fusion style, built from the shared colours.
QPalette lightPalette();
QPalette darkPalette();
QPalette paletteFor(Appearance appearance);

/// Sets the Fusion style and the palette for `mode` on the running application. `system` keeps
/// the palette the desktop gave at the first call (Qt 6.4 has no colour-scheme query). Main
/// thread only; needs a `QApplication`.
void applyAppearance(AppearanceMode mode);

} // namespace controls

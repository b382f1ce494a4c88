#pragma once

#include "controls/Palette.h"

#include <QPalette>

namespace controls {

/// Our own light and dark palettes for the Fusion style, built from the shared colours.
QPalette lightPalette();
QPalette darkPalette();
QPalette paletteFor(Appearance appearance);

/// Sets the Fusion style and the palette for `mode` on the running application. `system` takes
/// our dark or light palette as the desktop's colour-scheme preference says
/// (`platform::DesktopColorScheme`), and follows every later change of it while the mode stays
/// `system`; without a preference it keeps the palette the desktop gave at the first call.
/// Main thread only; needs a `QApplication`.
void applyAppearance(AppearanceMode mode);

} // namespace controls

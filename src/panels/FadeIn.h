#pragma once

#include "controls/EaseCurve.h"

class QWidget;

namespace panels {

/// Fades a widget that has just appeared in from transparent over `seconds` along `curve`;
/// nothing with reduce motion. The opacity effect goes away when the fade ends, so effects of
/// the widget's children draw on their own again. Harmless when the widget goes first. Main
/// thread only.
void fadeIn(QWidget& widget, controls::EaseCurve curve, double seconds);

} // namespace panels

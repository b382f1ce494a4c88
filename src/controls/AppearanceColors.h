#pragma once

#include "controls/Palette.h"

#include <QPalette>

#include <functional>

class QWidget;

namespace controls {

/// The one way a widget keeps colours of the appearance outside its own painting (a label's text
/// colour, a field's base, a style sheet): they are resolved now and again whenever the appearance
/// the widget is drawn in may have changed, that is on every change of its palette, style or
/// parent. A colour is never taken once and kept, so a switch of appearance while a view is shown
/// leaves it exactly as it looks opened afresh in the new appearance.
///
/// The appearance is the application's, read from its palette, which is up to date before any
/// widget hears of a change; a view that stays in one appearance whatever the application's (the
/// quick preview is dark in either) holds it for everything inside it (`holdAppearance`). So the
/// order in which widgets hear of a switch never matters.
///
/// The bindings live in a child object of the widget and end with it. Main thread only.

/// Sets `role` (in every colour group) of `widget`'s palette to `colour` at `opacity` in the
/// appearance the widget is drawn in, and keeps it so. Binding a role again replaces its colour.
void bindPaletteColor(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour, double opacity = 1);

/// `secondaryLabelColor` (times `opacity`) for the widget's text: quiet captions.
void bindSecondaryText(QWidget& widget, double opacity = 1);

/// Runs `recolour` now and whenever `widget`'s appearance may have changed, after the bound
/// palette roles are set; for colours kept outside the palette (a style sheet). `recolour` may
/// change the widget's palette or style: the changes that causes run nothing again.
void followAppearance(QWidget& widget, std::function<void()> recolour);

/// Makes the bound colours of everything inside `widget` resolve in `appearance`, whatever the
/// application's. The widget sets its own palette to match.
void holdAppearance(QWidget& widget, Appearance appearance);

/// The appearance `widget`'s bound colours resolve in: the one held by its nearest ancestor that
/// holds one, else the application's.
Appearance inheritedAppearance(const QWidget& widget);

} // namespace controls

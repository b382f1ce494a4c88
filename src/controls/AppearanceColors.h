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
/// The appearance is read from the widget's parent (the widget's own palette may hold a bound
/// role that decides it, such as its window colour), or, for a window, from the application's
/// palette for its class. A parent that is not yet up to date passes its change on to its children
/// when it is, so the widget ends in the right colours whatever order the change arrives in.
///
/// The bindings live in a child object of the widget and end with it. Main thread only.

/// Sets `role` (in every colour group) of `widget`'s palette to `colour` at `opacity` in the
/// appearance the widget is drawn in, and keeps it so. Binding a role again replaces its colour.
void bindPaletteColor(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour, double opacity = 1);

/// The label colour at half strength (times `opacity`) for the widget's text: quiet captions.
void bindSecondaryText(QWidget& widget, double opacity = 1);

/// Runs `recolour` now and whenever `widget`'s appearance may have changed, after the bound
/// palette roles are set; for colours kept outside the palette (a style sheet). `recolour` may
/// change the widget's palette or style: the changes that causes run nothing again.
void followAppearance(QWidget& widget, std::function<void()> recolour);

/// The appearance `widget` is drawn in as its bound colours resolve it: its parent's, or for a
/// window the application palette's for its class.
Appearance inheritedAppearance(const QWidget& widget);

} // namespace controls

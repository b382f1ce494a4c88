#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QPalette;
class QWidget;

namespace controls {

/// The colour of a keyboard focus ring, as the style rings its own fields: the palette's
/// highlight, darkened and kept from turning too light.
QColor focusRingColor(const QPalette& palette);

/// A control whose focus ring follows a shape of its own (a capsule, a disc, a knob) rather than
/// its bounds.
class FocusShaped {
public:
    virtual ~FocusShaped();
    /// The ring's outline in the control's coordinates, inside its bounds (the ring is drawn on
    /// the control, so nothing outside them shows).
    virtual QPainterPath focusRingOutline() const = 0;
};

/// Set to true on a widget whose own look already says that it holds the keys (an overlay that
/// covers the window and takes its Escape, the editor's canvas): the focus service draws no ring
/// over it. Framed text fields (their highlighted frame), menus and the menu bar (their
/// highlighted item) and the photo grid (the photo it shows selected) need no mark.
inline constexpr const char* kOwnFocusLookProperty = "ownFocusLook";

/// The application's one way of showing where the keys are. Whatever widget holds the keyboard
/// focus in the active window (reached by Tab, Shift+Tab, a click or the program, say when an
/// overlay hands the keys back) is ringed: after the widget has painted itself, a 2 pt ring in
/// `focusRingColor` is stroked over it along its `FocusShaped` outline, else just inside its
/// bounds (a scroll area's along its viewport). Widgets with a look of their own (see
/// `kOwnFocusLookProperty`) show that instead. No control paints a ring of its own, so none
/// built later can forget it.
///
/// Runs by itself from the construction of the `QApplication` on; calling it again does nothing.
/// Main thread only.
void installFocusRings();

/// Whether `widget` shows that it holds the keys by a look of its own, with no ring.
bool hasOwnFocusLook(const QWidget& widget);
/// Whether the focus service rings `widget` now: it holds the keys and shows no look of its own.
bool showsFocusRing(const QWidget& widget);

/// Where the focus service draws the ring of `focus`: the widget it is painted on (a scroll
/// area's viewport, else `focus` itself) and the ring's outline in that widget's coordinates.
/// Rings keep clear of text: the 2 pt stroke along the outline touches no text the control draws.
struct FocusRingPlace {
    QWidget* canvas;
    QPainterPath outline;
};
FocusRingPlace focusRingPlace(QWidget& focus);

/// Strokes `outline` as a focus ring in `focusRingColor`, 2 pt wide.
void paintFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette);

/// A rounded rectangle as a ring outline.
QPainterPath roundedOutline(const QRectF& rect, double radius);

} // namespace controls

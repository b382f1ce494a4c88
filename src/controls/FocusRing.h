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

/// The least contrast a ring keeps against a fill it lies on (the ratio of relative luminances,
/// each plus 0.05, the larger over the smaller).
inline constexpr double kLeastRingContrast = 3.0;

/// The contrast of two opaque colours: 1 (the same light) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);

/// The colour of a ring that lies on `fill` (an accent highlight, a filled button): the ring of
/// `focusRingColor` where that stands out from the fill by `kLeastRingContrast`, else the dark
/// ink drawn on accent fills or white, whichever stands out more. An invalid `fill` is the
/// window's own background: the plain ring.
QColor focusRingColorOn(const QPalette& palette, const QColor& fill);

/// A control whose focus ring follows a shape of its own (a capsule, a disc, a knob) rather than
/// its bounds.
class FocusShaped {
public:
    virtual ~FocusShaped();
    /// The ring's outline in the control's coordinates, inside its bounds (the ring is drawn on
    /// the control, so nothing outside them shows).
    virtual QPainterPath focusRingOutline() const = 0;
    /// The colour the ring lies on when the control fills the area under it (an accent
    /// highlight, a filled capsule): the ring takes a colour that stands out from it
    /// (`focusRingColorOn`). Invalid, as by default, where the ring lies on the background.
    virtual QColor focusRingFill() const { return {}; }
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
    QColor fill; ///< what the ring lies on; invalid: the background
};
FocusRingPlace focusRingPlace(QWidget& focus);

/// Strokes `outline` as a focus ring 2 pt wide, in `focusRingColorOn` the fill it lies on.
void paintFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette, const QColor& fill = {});

/// A rounded rectangle as a ring outline.
QPainterPath roundedOutline(const QRectF& rect, double radius);

} // namespace controls

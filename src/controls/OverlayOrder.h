#pragma once

class QWidget;

namespace controls {

/// The one rule for the order in which a window's overlays (cards, popovers, the quick preview,
/// the status pills) are drawn: each goes above everything else in its window as it opens, so
/// the last one opened is on top and one that closes uncovers the one opened before it. Overlays
/// that take the keys come here through `ModalFocus::begin`, so the overlay on top is also the
/// one holding the keys; the pills come as they appear.
///
/// The pills marked by `keepAboveOverlays` form a layer of their own above all the rest: an
/// overlay that opens later goes beneath them, and they keep their order among themselves.
///
/// `overlay` is a child of its window (a window itself is left alone). Main thread only.
void bringToFront(QWidget& overlay);

/// Draws `pill` (a child of its window) above every overlay of the window from now on, those
/// opening later included. It should take clicks only where it draws and be hidden while it
/// draws nothing, or it would cover the overlays where it lies.
void keepAboveOverlays(QWidget& pill);

} // namespace controls

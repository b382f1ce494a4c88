#pragma once

class QWidget;

namespace controls {

/// The one rule for the order in which a window's overlays (cards, popovers, the quick preview,
/// the notice pill) are drawn: each goes above everything else in its window as it
/// opens, so the last one opened is on top and one that closes uncovers the one opened before
/// it. Overlays that take the keys come here through `ModalFocus::begin`, so the overlay on top
/// is also the one holding the keys; the notice pill comes as it appears.
///
/// `overlay` is a child of its window (a window itself is left alone). Main thread only.
void bringToFront(QWidget& overlay);

} // namespace controls

#pragma once

#include <string>

class QWidget;

namespace ring_shown {

/// Empty when `focus`, which holds the keys, shows it: it looks different without them. For a
/// list whose keys are on one item (its micro focus, `Qt::ImCursorRectangle`, is smaller than the
/// list), the difference must lie on that item's edge, clear of its glyph and text.
std::string ringMissing(QWidget& focus);

} // namespace ring_shown

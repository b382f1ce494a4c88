#pragma once

#include <QFont>

class QWidget;

namespace panels {

/// `widget`'s font at `sizePoints` (fractions kept: 11.5 pt is not 11 or 12) and `weight`.
/// Main thread only.
QFont panelFont(const QWidget& widget, double sizePoints, QFont::Weight weight = QFont::Normal);

} // namespace panels

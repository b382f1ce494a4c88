#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace controls {

/// Symbols by the design's names ("heart.fill", "checkmark"). The glyphs are bootstrap-icons
/// compiled into the resources; data/icons/symbols.map is the only place that maps names to
/// glyphs. Main thread only (QtSvg renderers are cached per name).
bool hasSymbol(const QString& name);

/// Draws symbol `name` fitted and centred in `rect`, in `color` (the glyph's own colour is
/// replaced). An unknown name draws nothing and logs once.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

} // namespace controls

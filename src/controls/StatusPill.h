#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QWidget;

namespace controls {

/// The shared look of floating status pills (the notice, the export progress): content in the
/// 12 pt system font, padded 14 pt across and 8 pt up and down, on a card capsule that casts a
/// black 15 % shadow 2 pt down with an 8 pt blur. Painter helpers; main thread.
struct StatusPill {
    static QFont font();
    /// The pill's size around content of `contentSize`.
    static QSizeF sizeFor(QSizeF contentSize);
    /// The room the shadow needs around the pill.
    static double shadowMargin();
    /// Paints the shadow and the card for a pill occupying `pill`; returns the content rect.
    static QRectF paint(QPainter& painter, const QRectF& pill, const QWidget* widget);
};

} // namespace controls

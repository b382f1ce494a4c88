#include "RingShown.h"

#include "OverlayPlaces.h"
#include "controls/Points.h"

#include <QImage>
#include <QWidget>

namespace ring_shown {

namespace {

/// The item a list's keys are on, in its coordinates; empty for a control that is one item.
QRectF itemOf(const QWidget& focus)
{
    const QRect micro = focus.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Any widget answers with a line down its middle; a list answers with its item.
    if (micro.width() <= 1 || micro == focus.rect())
        return {};
    return micro;
}

} // namespace

std::string ringMissing(QWidget& focus)
{
    const QRectF item = itemOf(focus);
    const QImage with = focus.grab().toImage();
    focus.clearFocus();
    const QImage without = focus.grab().toImage();
    focus.setFocus(Qt::TabFocusReason);
    if (with.size() != without.size())
        return "the pictures differ in size";
    const double ratio = with.devicePixelRatio();
    // Where the item's glyph, title and buttons lie: inside its 8 pt padding, on its middle line.
    const QRectF inner = item.adjusted(controls::points(6), controls::points(4), -controls::points(6), -controls::points(4));
    int changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            ++changed;
            const QPointF at(x / ratio, y / ratio);
            if (!item.isEmpty() && !item.adjusted(-1, -1, 1, 1).contains(at))
                return "the ring strays off the item the keys are on";
            if (!item.isEmpty() && inner.contains(at))
                return "the ring runs into the glyph or text of the item the keys are on";
        }
    }
    // A ring two points wide round even the smallest control covers far more than this.
    constexpr int kStrayPixels = 8;
    if (changed <= kStrayPixels)
        return overlay_testing::describe(&focus) + " looks the same with and without the keys";
    return {};
}

} // namespace ring_shown

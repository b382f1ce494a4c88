/*
 * Adapts the line breaking of `flowLines` to Qt's layout interface. Each size query and each
 * placement gathers the non-empty items at their current size hints and breaks them afresh;
 * nothing is cached. Height and placement therefore agree as long as they are given the same width
 * and hints.
 */
#include "profile/page/FlowLayout.h"

#include "controls/Points.h"
#include "profile/page/FlowLines.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace profile {

FlowLayout::FlowLayout(double spacingPoints, QWidget* parent)
    : QLayout(parent), m_spacing(controls::points(spacingPoints))
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // A layout owns its items, and `QLayout` leaves deleting them to the subclass. Deleting a
    // widget's item does not delete the widget.
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

int FlowLayout::count() const { return int(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range is an
    // ordinary call.
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership passes to the caller, and the items behind it move down by one index.
    QLayoutItem* item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

// Hidden widgets take no place, as in Qt's own layouts.
std::vector<QSizeF> FlowLayout::visibleSizes(std::vector<QLayoutItem*>& visible) const
{
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Both lists grow together, so one index addresses an item and its size. The caller must
        // pass `visible` in empty.
        visible.push_back(item);
        sizes.push_back(QSizeF(item->sizeHint()));
    }
    return sizes;
}

QSize FlowLayout::withMargins(QSizeF size) const
{
    const QMargins margins = contentsMargins();
    return {int(std::ceil(size.width())) + margins.left() + margins.right(),
            int(std::ceil(size.height())) + margins.top() + margins.bottom()};
}

int FlowLayout::heightForWidth(int width) const
{
    std::vector<QLayoutItem*> visible;
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    return withMargins(flowSize(visibleSizes(visible), inner, m_spacing)).height();
}

QSize FlowLayout::sizeHint() const
{
    std::vector<QLayoutItem*> visible;
    // Without a proposed width no line ever breaks.
    return withMargins(flowSize(visibleSizes(visible), std::nullopt, m_spacing));
}

// The largest single item: the true height at a width comes from `heightForWidth`, and a
// minimum of every item stacked would hold a parent needlessly tall.
QSize FlowLayout::minimumSize() const
{
    std::vector<QLayoutItem*> visible;
    QSizeF largest;
    for (const QSizeF& size : visibleSizes(visible))
        largest = largest.expandedTo(size);
    return withMargins(largest);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    std::vector<QLayoutItem*> visible;
    const std::vector<QSizeF> sizes = visibleSizes(visible);
    for (const FlowLine& line : flowLines(sizes, inner.width(), m_spacing)) {
        double x = inner.x();
        const double top = inner.y() + line.y;
        for (int index : line.items) {
            // The index counts visible items only; with a hidden item before it, `m_items` would
            // give the wrong one.
            const QSizeF size = sizes[std::size_t(index)];
            // Rounds outwards, so an item never gets less than its hint: x 10.5 and width 20 cover
            // 10 to 31.
            visible[std::size_t(index)]->setGeometry(QRectF(QPointF(x, top), size).toAlignedRect());
            x += size.width() + m_spacing;
        }
    }
}

} // namespace profile

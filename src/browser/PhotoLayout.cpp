/*
 * Turns a viewport size, an item count and optional day groups into item and header rectangles,
 * and answers hit-test, range and extent queries from them. A layout pass has to come first, since
 * the queries read the column count and item size it sets. Plain rows and the strip compute frames
 * on demand, while grouped rows store one frame per item; a non-empty frame list is what sends the
 * queries down the grouped path. The pass picks its anchor photo from the previous geometry before
 * overwriting it.
 */
#include "browser/PhotoLayout.h"

#include <algorithm>
#include <cmath>

namespace browser {

namespace {

double roundHalfAway(double value) { return std::round(value); }

} // namespace

std::optional<std::size_t> PhotoLayout::anchorItem(double visibleTop) const
{
    if (!m_groupedFrames.empty()) {
        // Bottoms never decrease in item order and a row shares one bottom, so the search lands on
        // the first item of the row; a top inside a header gives the first item below it.
        const auto it = std::lower_bound(m_groupedFrames.begin(), m_groupedFrames.end(), visibleTop,
                                         [](const QRectF& frame, double top) { return frame.bottom() < top; });
        if (it != m_groupedFrames.end())
            return std::size_t(it - m_groupedFrames.begin());
    }
    const double pitch = m_itemSize.height() + kLineSpacing;
    if (m_count == 0 || m_itemSize.height() <= 1) // before the first real pass there is nothing to keep
        return std::nullopt;
    // Rounds to the nearest row, so a row more than half scrolled away yields to the next. With
    // 232 pt items (pitch 250) and a top of 395, 375 / 250 = 1.5 gives row 2.
    const double row = std::max(roundHalfAway((visibleTop - kInset) / pitch), 0.0);
    return std::size_t(row) * std::size_t(m_columns);
}

std::optional<double> PhotoLayout::layout(QSizeF viewport, std::size_t count, double visibleTop)
{
    const QSizeF oldSize = m_itemSize;
    const std::optional<std::size_t> anchor = anchorItem(visibleTop);

    m_viewport = viewport;
    m_count = count;
    m_groupedFrames.clear();
    m_headerFrames.clear();
    m_groupedHeight = 0;
    if (m_style == CellStyle::strip) {
        m_columns = std::max(int(count), 1);
        const double height = std::max(viewport.height() - 2 * kStripInsetY, 10.0);
        m_itemSize = QSizeF(roundHalfAway(height * 1.5), height);
        return std::nullopt;
    }
    const double available = std::max(viewport.width() - 2 * kInset, 1.0);
    // A row of n items has n − 1 gaps, hence the one spacing added to the width. A 1000 pt
    // viewport with base 220 leaves 960: 974 / 234 gives 4 columns, each ⌊918 / 4⌋ = 229 wide and
    // 204 + 36 = 240 high.
    m_columns = std::max(int(std::floor((kSpacing + available) / (kSpacing + m_base))), 1);
    const double width = std::max(std::floor((available - kSpacing * (m_columns - 1)) / m_columns), 1.0);
    const double height = roundHalfAway(width / 1.12) + kCaptionHeight;
    m_itemSize = QSizeF(width, height);

    if (!m_groups.empty() && m_groups.front().start == 0 && m_count >= 1)
        layoutGroups();

    if (m_itemSize == oldSize || !anchor || m_count == 0)
        return std::nullopt;
    // At the very top the first day header stays in view rather than the first photo.
    if (visibleTop <= 0)
        return 0.0;
    // The anchor comes from the old list, so it is clamped in case the new count is smaller.
    const QRectF frame = frameForItem(std::min(m_count - 1, *anchor));
    const double maxOffset = std::max(contentSize().height() - viewport.height(), 0.0);
    return std::min(maxOffset, std::max(frame.top() - kInset, 0.0));
}

// Relies on groups sorted by start, each ending where the next begins; that order also keeps the
// frames searchable by position. Starts past the count are clamped, leaving a header with no
// items.
void PhotoLayout::layoutGroups()
{
    m_groupedFrames.assign(m_count, QRectF());
    const double pitch = m_itemSize.height() + kLineSpacing;
    double y = kInset;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const std::size_t start = std::min(m_groups[g].start, m_count);
        const std::size_t end = std::min(g + 1 < m_groups.size() ? m_groups[g + 1].start : m_count, m_count);
        m_headerFrames.emplace_back(kInset, y, std::max(m_viewport.width() - 2 * kInset, 1.0), kHeaderHeight);
        y += kHeaderAdvance;
        const std::size_t items = end > start ? end - start : 0;
        for (std::size_t j = 0; j < items; ++j) {
            // `j / m_columns` is an integer division and gives the row within the group.
            const double x = kInset + (m_itemSize.width() + kSpacing) * double(j % m_columns);
            m_groupedFrames[start + j] = QRectF(QPointF(x, y + pitch * double(j / m_columns)), m_itemSize);
        }
        if (items > 0)
            y += std::ceil(double(items) / m_columns) * pitch + kGroupGap;
    }
    m_groupedHeight = y + kInset;
}

QRectF PhotoLayout::frameForItem(std::size_t item) const
{
    if (item < m_groupedFrames.size())
        return m_groupedFrames[item];
    if (m_style == CellStyle::strip)
        return QRectF(QPointF(kStripInsetX + (m_itemSize.width() + kStripSpacing) * double(item), kStripInsetY),
                      m_itemSize);
    const std::size_t row = item / std::size_t(m_columns);
    const std::size_t column = item % std::size_t(m_columns);
    return QRectF(QPointF(kInset + (m_itemSize.width() + kSpacing) * double(column),
                          kInset + (m_itemSize.height() + kLineSpacing) * double(row)),
                  m_itemSize);
}

PhotoLayout::Range PhotoLayout::itemRange(const QRectF& rect) const
{
    if (m_count < 1)
        return {0, 0};
    if (!m_groupedFrames.empty()) {
        const auto it = std::lower_bound(m_groupedFrames.begin(), m_groupedFrames.end(), rect.top(),
                                         [](const QRectF& frame, double top) { return frame.bottom() < top; });
        std::size_t lo = std::size_t(it - m_groupedFrames.begin());
        if (lo == m_count)
            return {lo, lo};
        std::size_t hi = lo;
        // Walks only the items meeting the rectangle; one lying wholly within a header band yields
        // an empty range.
        while (hi < m_count && m_groupedFrames[hi].top() <= rect.bottom())
            ++hi;
        return {lo, hi};
    }
    if (m_style == CellStyle::strip) {
        const double pitch = m_itemSize.width() + kStripSpacing;
        const double first = std::max(std::floor((rect.left() - kStripInsetX) / pitch), 0.0);
        const double last = std::max(first, std::floor((rect.right() - kStripInsetX) / pitch));
        return {std::min(m_count, std::size_t(first)), std::min(m_count, std::size_t(last) + 1)};
    }
    const double pitch = m_itemSize.height() + kLineSpacing;
    // Clamped at 0 before the conversion to unsigned, which a negative value would not survive.
    // With pitch 250 and 4 columns, y from 300 to 800 covers rows 1 to 3, items 4 up to 16.
    const double first = std::max(std::floor((rect.top() - kInset) / pitch), 0.0);
    const double last = std::max(first, std::floor((rect.bottom() - kInset) / pitch));
    const auto columns = std::size_t(m_columns);
    return {std::min(m_count, std::size_t(first) * columns), std::min(m_count, (std::size_t(last) + 1) * columns)};
}

std::optional<std::size_t> PhotoLayout::itemAt(QPointF point) const
{
    // The empty rectangle narrows the search to nearby candidates; the frame test then rejects
    // gaps and margins.
    const auto [lo, hi] = itemRange(QRectF(point, QSizeF(0, 0)));
    for (std::size_t item = lo; item < hi; ++item)
        if (frameForItem(item).contains(point))
            return item;
    return std::nullopt;
}

QSizeF PhotoLayout::contentSize() const
{
    const double width = m_viewport.width();
    if (m_style == CellStyle::strip) {
        const double n = double(m_count);
        return {std::max(width, n * m_itemSize.width() + 2 * kStripInsetX + kStripSpacing * std::max(n - 1, 0.0)),
                m_viewport.height()};
    }
    if (!m_groupedFrames.empty())
        return {width, std::max(m_viewport.height(), m_groupedHeight)};
    const double rows = std::ceil(double(m_count) / m_columns);
    // The last row has no spacing after it: 10 items in 4 columns make 3 rows and 2 gaps.
    const double height = rows * m_itemSize.height() + 2 * kInset + kLineSpacing * std::max(rows - 1, 0.0);
    return {width, std::max(m_viewport.height(), height)};
}

} // namespace browser

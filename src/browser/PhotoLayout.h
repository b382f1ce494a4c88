#pragma once

#include "browser/CellStyle.h"
#include "library/grid/EditDayGroups.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace browser {

/// Places the grid's photos in rows of equal items, optionally under day headers, in points and
/// top-down coordinates (y grows downwards, as Qt draws).
///
/// Columns follow the wanted item width `base`: max(⌊(14 + A) / (14 + base)⌋, 1) with A the
/// viewport width less the 20 pt margins (at least 1); items are ⌊(A − 14 (columns − 1)) / columns⌋
/// wide and round(width / 1.12) + 36 high (the caption band). Groups are laid out only when the
/// first starts at item 0; otherwise the grid falls back to plain rows.
///
/// The strip style lays all photos out in one row: items max(H − 16, 10) high (H the viewport
/// height) and 1.5 times as wide, 6 pt apart, inside margins of 8 pt above and below and 12 pt at
/// the sides; it has no groups and keeps no photo in place.
///
/// Ranges and frames are arithmetic (grouped: a binary search), never a scan of all items, so a
/// layout over tens of thousands of photos costs what the visible rows cost.
class PhotoLayout {
public:
    static constexpr double kStripInsetX = 12;
    static constexpr double kStripInsetY = 8;
    static constexpr double kStripSpacing = 6;
    static constexpr double kInset = 20;
    static constexpr double kSpacing = 14;
    static constexpr double kLineSpacing = 18;
    static constexpr double kCaptionHeight = 36;
    static constexpr double kHeaderHeight = 32;
    static constexpr double kHeaderAdvance = 40;
    static constexpr double kGroupGap = 12;

    /// A half-open range of item numbers.
    using Range = std::pair<std::size_t, std::size_t>;

    /// Recomputes the geometry for a viewport, an item count and the current `base` and groups.
    /// Returns the scroll offset that keeps the photo then at the top of `visibleTop` in place
    /// when the item size changed (clamped to the content), or nothing when it did not. A grid
    /// scrolled to its very top stays there, so the first day header is not scrolled away.
    std::optional<double> layout(QSizeF viewport, std::size_t count, double visibleTop = 0);

    explicit PhotoLayout(CellStyle style = CellStyle::grid) : m_style(style) {}
    CellStyle style() const { return m_style; }

    void setBase(double points) { m_base = points; }
    double base() const { return m_base; }
    void setGroups(std::vector<library::PhotoGroup> groups) { m_groups = std::move(groups); }
    const std::vector<library::PhotoGroup>& groups() const { return m_groups; }

    QSizeF itemSize() const { return m_itemSize; }
    int columns() const { return m_columns; }
    std::size_t count() const { return m_count; }
    bool isGrouped() const { return !m_groupedFrames.empty(); }
    const std::vector<QRectF>& headerFrames() const { return m_headerFrames; }

    QRectF frameForItem(std::size_t item) const;
    /// Items whose rows meet `rect`; a superset of those whose frames intersect it.
    Range itemRange(const QRectF& rect) const;
    /// The item whose frame contains `point`, if any (the gaps between items hit nothing).
    std::optional<std::size_t> itemAt(QPointF point) const;
    QSizeF contentSize() const;

private:
    std::optional<std::size_t> anchorItem(double visibleTop) const;
    void layoutGroups();

    CellStyle m_style;
    double m_base = 220;
    std::vector<library::PhotoGroup> m_groups;
    QSizeF m_viewport;
    QSizeF m_itemSize{1, 1};
    int m_columns = 1;
    std::size_t m_count = 0;
    std::vector<QRectF> m_groupedFrames;
    std::vector<QRectF> m_headerFrames;
    double m_groupedHeight = 0;
};

} // namespace browser

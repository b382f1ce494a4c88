/*
 * Lays out one grid cell from the picture outwards: the picture is fitted first, and ring, badges
 * and card follow from its rectangle, while title, pill and caption are measured up from the
 * cell's bottom, whatever the picture's shape.
 */
#include "browser/CellGeometry.h"

#include "browser/CellPicture.h"

#include <algorithm>
#include <cmath>

namespace browser {

CellGeometry gridCellGeometry(QSizeF cell, double aspect, double titleWidth, double captionWidth)
{
    constexpr double band = 36;
    constexpr double margin = 8;
    const double cellW = cell.width();
    const double cellH = cell.height();
    const double areaW = std::max(cellW - 2 * margin, 0.0);
    const double areaH = std::max(cellH - band - 2 * margin, 0.0);
    const double safeAspect = aspect > 0 ? aspect : 1.5;
    double w = areaW;
    double h = w / safeAspect;
    if (areaH < h) {
        h = areaH;
        w = h * safeAspect;
    }
    w = std::round(w);
    h = std::round(h);
    const double bottom = cellH - band - margin; // 44 pt above the cell's bottom
    CellGeometry g;
    // A 200 by 200 cell at aspect 1.5 leaves an area of 184 by 148; the width decides, giving a
    // picture of 184 by 123 at (8, 33) with its bottom at 156.
    g.image = QRectF(std::round(cellW / 2 - w / 2), bottom - h, w, h);
    g.ring = g.image.adjusted(-4, -4, 4, 4);
    const CellBadges badges = cellBadges(g.image);
    g.rawBadge = badges.raw;
    g.editBadge = badges.edit;
    g.heart = badges.heart;
    const double pillW = std::min(cellW - 4, titleWidth + 12);
    // The pill is already held 4 pt narrower than the cell, but a long caption is limited only by
    // cardW below.
    const double textW = std::max(captionWidth, pillW);
    const double cardW = std::min(cellW, std::max(w + 16, textW + 16));
    g.card = QRectF(std::round(g.image.center().x() - cardW / 2), g.image.top() - 8, std::round(cardW),
                    cellH - (g.image.top() - 8));
    g.title = QRectF(2, cellH - 17 - 16, cellW - 4, 16);
    g.pill = QRectF((cellW - pillW) / 2, cellH - 16 - 17, pillW, 17);
    g.caption = QRectF(2, cellH - 1 - 14, cellW - 4, 14);
    return g;
}

} // namespace browser

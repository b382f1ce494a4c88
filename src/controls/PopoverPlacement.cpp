#include "controls/PopoverPlacement.h"

#include "controls/Points.h"

#include <algorithm>
#include <cmath>

namespace controls {

QRectF popoverFrame(const QRectF& anchor, QSizeF size, PopoverEdge edge, const QRectF& visible)
{
    const double w = std::ceil(size.width());
    const double h = std::ceil(size.height());
    const double gapBelow = points(6);
    const double gapBeside = points(8);
    const double margin = points(8);
    double x = 0;
    double y = 0;
    switch (edge) {
    case PopoverEdge::below:
        x = anchor.center().x() - w / 2;
        y = anchor.bottom() + gapBelow;
        break;
    case PopoverEdge::above:
        x = anchor.center().x() - w / 2;
        y = anchor.top() - gapBelow - h;
        break;
    case PopoverEdge::leading:
        x = anchor.left() - gapBeside - w;
        y = anchor.center().y() - h / 2;
        break;
    case PopoverEdge::trailing:
        x = anchor.right() + gapBeside;
        y = anchor.center().y() - h / 2;
        break;
    }
    x = std::max(x, visible.left() + margin);
    x = std::min(x, visible.right() - margin - w);
    y = std::min(y, visible.bottom() - margin - h);
    // The panel lives inside its window, which clips it: a tall panel beside an anchor near the
    // top would lose its head. The top wins over the bottom for a panel taller than the area.
    y = std::max(y, visible.top() + margin);
    return {x, y, w, h};
}

} // namespace controls

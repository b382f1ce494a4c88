#pragma once

#include <QRectF>
#include <QSizeF>

namespace browser {

/// Where a grid cell draws its parts, in the cell's own top-down coordinates. The picture is
/// fitted into the cell less the 36 pt caption band and an 8 pt margin, centred across and resting
/// on the band: its bottom edge is always 44 pt above the cell's bottom.
struct CellGeometry {
    QRectF image;
    QRectF ring;      ///< the image grown by 4 on each side
    QRectF card;      ///< behind image and band, from 8 pt above the image to the cell's bottom
    QRectF rawBadge;  ///< upper left inside the image
    QRectF editBadge; ///< lower right inside the image
    QRectF heart;     ///< lower left inside the image
    QRectF title;
    QRectF pill;      ///< behind the title when selected
    QRectF caption;
};

/// `aspect` is width / height of the picture (1.5 until known); the widths are the title's and
/// the caption's text widths in points.
CellGeometry gridCellGeometry(QSizeF cell, double aspect, double titleWidth, double captionWidth);

/// A cell of the one-row strip: the picture fills the cell less 2 pt, the ring hugs the cell's
/// edge, the edit badge sits lower right and the heart lower left; no card, RAW badge, title or
/// caption (their rectangles are empty).
CellGeometry stripCellGeometry(QSizeF cell);

} // namespace browser

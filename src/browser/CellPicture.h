#pragma once

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace browser {

/// What a photo cell shows on its picture: the thumbnail (none: a placeholder) and the badges.
struct CellPicture {
    std::optional<QImage> image;
    bool isRaw = false;
    bool isEdited = false;
    bool isFavorite = false;
};

/// Where the badges go on a picture placed at `image`: RAW at the upper left, the edit mark at
/// the lower right, the heart at the lower left (top-down coordinates).
struct CellBadges {
    QRectF raw;
    QRectF edit;
    QRectF heart;
};
CellBadges cellBadges(const QRectF& image);

/// Paints a cell's picture into `image`: the thumbnail filling it (cropping to keep its aspect)
/// inside 3 pt rounded corners, or a faint placeholder, then the badges. Colours resolve in
/// `appearance`'s light or dark look. The grid and the editor's filmstrip both draw with it.
void paintCellPicture(QPainter& painter, const QRectF& image, const CellPicture& picture, const QWidget* appearance);

} // namespace browser

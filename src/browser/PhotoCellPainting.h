#pragma once

#include "browser/CellStyle.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace browser {


/// Everything one cell shows, its animated values included: what `paintPhotoCell` draws.
struct CellLook {
    CellStyle style = CellStyle::grid;
    QString title;   ///< the file name (grid only), shown verbatim
    QString caption; ///< the line under it (grid only)
    std::optional<QImage> image; ///< none: the placeholder wash
    bool unreadable = false;     ///< the photo's file cannot be read: marked so on the wash
    /// The picture's opacity while it fades in over `fadingFrom` (none: the wash).
    double imageOpacity = 1;
    std::optional<QImage> fadingFrom;
    double aspect = 1.5;         ///< width / height of the picture, fitting it in the grid
    bool isRaw = false;          ///< the RAW badge (grid only)
    bool isEdited = false;
    bool selected = false;       ///< the pill and the title's colour, which change at once
    double selection = 0;        ///< opacity of the ring and the card, 0 … 1
    /// The collection holds the keys: its selection shows in the accent colour, else in a muted
    /// grey, as a desktop list's does.
    bool holdsKeys = true;
    /// The photo the keys act on, ringed in the accent colour while it is not (yet) selected.
    bool current = false;
    /// The current photo is one of several selected: its card is ringed as well, which tells it
    /// from the others.
    bool currentOfMany = false;
    double ringScale = 1;        ///< the ring's pop when selected, about its centre
    double heart = 0;            ///< the heart's opacity; 0 hides it
    double heartScale = 1;       ///< the heart's pop, about its centre
};

/// Draws one cell into `frame` (top-down coordinates of `painter`): card, ring, picture, badges,
/// heart, pill, title and caption, in colours resolved for `appearance` (light or dark). The grid
/// paints its visible cells with it; the editor's strip can paint its cells the same way.
void paintPhotoCell(QPainter& painter, const QRectF& frame, const CellLook& look, const QWidget& appearance);

} // namespace browser

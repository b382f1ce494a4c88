/*
 * Computes where a photo cell's badges go and paints the cell: first the picture or a faint
 * placeholder, clipped to one rounded shape, then the badges on top. The badge sizes and margins
 * are fixed, so they do not scale with the cell. Nothing is kept between calls; what is drawn
 * depends on the arguments alone.
 */
#include "browser/CellPicture.h"

#include "controls/Palette.h"
#include "controls/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace browser {

CellBadges cellBadges(const QRectF& image)
{
    // In a 100 by 80 image at the origin, the edit badge starts at (77, 60) and the heart at (6,
    // 61).
    return {
        .raw = QRectF(image.left() + 5, image.top() + 5, 24, 11),
        .edit = QRectF(image.right() - 5 - 18, image.bottom() - 5 - 15, 18, 15),
        .heart = QRectF(image.left() + 6, image.bottom() - 6 - 13, 15, 13),
    };
}

void paintCellPicture(QPainter& painter, const QRectF& image, const CellPicture& picture, const QWidget* appearance)
{
    const CellBadges badges = cellBadges(image);
    QPainterPath clip;
    clip.addRoundedRect(image, 3, 3);
    if (picture.image) {
        // The clip and the smoothing hint end at restore, so the badges are drawn under the
        // caller's own painter state.
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fill, keeping the aspect: the picture's own ratio decides the frame, so this crops nothing
        // once the picture has arrived.
        const QSizeF source = QSizeF(picture.image->size()).scaled(image.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so any overhang is split evenly: a 4:3 picture in a 100 by 100 cell becomes
        // about 133 wide and loses about 17 on each side.
        const QRectF target(image.center() - QPointF(source.width() / 2, source.height() / 2), source);
        painter.drawImage(target, *picture.image);
        painter.restore();
    } else {
        painter.fillPath(clip, controls::withOpacity(controls::secondaryLabelColor().resolve(appearance), 0.12));
    }
    if (picture.isRaw) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.9));
        painter.drawRoundedRect(badges.raw, 2, 2);
        painter.setPen(Qt::black);
        // The RAW badge takes its font family from `appearance`, which must not be null here.
        QFont font = appearance->font();
        font.setPointSizeF(6.5);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.drawText(badges.raw, Qt::AlignCenter, QStringLiteral("RAW"));
    }
    if (picture.isEdited) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.55));
        painter.drawRoundedRect(badges.edit, 3, 3);
        controls::paintSymbol(painter, QStringLiteral("slider.horizontal.3"), badges.edit.adjusted(4, 3, -4, -3),
                              Qt::white);
    }
    if (picture.isFavorite) {
        // A soft dark halo keeps the heart readable on red and bright pictures.
        controls::paintSymbol(painter, QStringLiteral("heart.fill"), badges.heart.adjusted(-1.5, -1.5, 1.5, 1.5),
                              QColor::fromRgbF(0, 0, 0, 0.45));
        controls::paintSymbol(painter, QStringLiteral("heart.fill"), badges.heart,
                              controls::favoriteRed().resolve(appearance));
    }
}

} // namespace browser

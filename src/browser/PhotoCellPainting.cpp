/*
 * Draws one photo cell, for the grid or the strip, from a `CellLook` and the geometry computed for
 * the frame's size. `paintPhotoCell` measures and lays out, moves the painter's origin to the
 * cell's corner, then paints from back to front: selection, picture, badges, text. The helpers
 * hold no state between calls, and animation enters just through the opacities and scales in the
 * look. Wherever a helper fades something it multiplies the painter's present opacity, so a cell
 * that is itself being faded in stays consistent.
 */
#include "browser/PhotoCellPainting.h"

#include "browser/CellGeometry.h"
#include "controls/Palette.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace browser {

namespace {

QFont sizedFont(const QWidget& widget, double points, QFont::Weight weight)
{
    QFont font = widget.font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

/// `rect` scaled by `scale` about its centre.
QRectF scaledAboutCentre(const QRectF& rect, double scale)
{
    // A 100 × 80 rectangle at scale 1.1 becomes 110 × 88, its corner moving 5 left and 4 up.
    const QSizeF size = rect.size() * scale;
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

/// `image` filling `frame` with its aspect kept: in the grid the picture's own ratio decides the
/// frame, so this crops nothing once the picture has arrived.
void drawFilling(QPainter& painter, const QRectF& frame, const QImage& image)
{
    // Expanding covers the frame and may overhang it: a 300 × 200 image in a 100 × 100 frame is
    // drawn 150 × 100, 25 over on the left and right. The caller's clip cuts the overhang.
    const QSizeF source = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(frame.center() - QPointF(source.width() / 2, source.height() / 2), source), image);
}

/// A quiet mark on the wash of a photo whose file cannot be read, so that it is not taken for
/// one still loading: a warning sign, with a word under it where the cell has room.
void paintUnreadableMark(QPainter& painter, const QRectF& frame, CellStyle style, const QWidget& appearance)
{
    const QColor colour = controls::secondaryLabelColor().resolve(&appearance);
    // The sign takes 22% of the shorter side within 10 to 26: a side of 100 gives 22, 40 gives 10
    // rather than 8.8, and 200 gives 26 rather than 44.
    const double side = std::clamp(std::min(frame.width(), frame.height()) * 0.22, 10.0, 26.0);
    const QFont font = sizedFont(appearance, 10, QFont::Normal);
    const QString text = QObject::tr("Can't be opened");
    const QFontMetricsF metrics(font);
    const double gap = 4;
    // The word needs a total margin of 8 in both directions, and the strip never shows it.
    const bool withText = style == CellStyle::grid && metrics.horizontalAdvance(text) <= frame.width() - 8
                          && side + gap + metrics.height() <= frame.height() - 8;
    // Sign and word are centred as one block, so the sign moves up when the word is there.
    const double height = withText ? side + gap + metrics.height() : side;
    const QRectF icon(frame.center().x() - side / 2, frame.center().y() - height / 2, side, side);
    controls::paintSymbol(painter, QStringLiteral("exclamationmark.triangle"), icon, colour);
    if (!withText)
        return;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(frame.left(), icon.bottom() + gap, frame.width(), metrics.height()),
                     Qt::AlignCenter | Qt::TextSingleLine, text);
}

void paintPicture(QPainter& painter, const CellGeometry& g, const CellLook& look, const QWidget& appearance)
{
    QPainterPath clip;
    clip.addRoundedRect(g.image, 3, 3);
    const bool fading = look.image && look.imageOpacity < 1;
    // The wash shows when there is no picture, or beneath one fading in from nothing. With a
    // `fadingFrom` picture it is left out, as that picture fills the place.
    if (!look.image || (fading && !look.fadingFrom))
        painter.fillPath(clip, controls::withOpacity(controls::secondaryLabelColor().resolve(&appearance), 0.12));
    if (!look.image) {
        if (look.unreadable)
            paintUnreadableMark(painter, g.image, look.style, appearance);
        return;
    }
    // Confines the clip and the fade to the picture; the badges painted next must not inherit
    // them.
    painter.save();
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The old picture stays at full strength while the new one gains opacity over it, so the wash
    // or card does not shine through midway, as it would if both were faded.
    if (fading && look.fadingFrom)
        drawFilling(painter, g.image, *look.fadingFrom);
    // `setOpacity` replaces the value rather than multiplying it, hence the product: a picture at
    // 0.25 in a cell at 0.5 is drawn at 0.125.
    if (fading)
        painter.setOpacity(painter.opacity() * std::max(look.imageOpacity, 0.0));
    drawFilling(painter, g.image, *look.image);
    painter.restore();
}

void paintBadges(QPainter& painter, const CellGeometry& g, const CellLook& look, const QWidget& appearance)
{
    if (look.isRaw && look.style == CellStyle::grid) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.9));
        painter.drawRoundedRect(g.rawBadge, 2, 2);
        painter.setPen(Qt::black);
        painter.setFont(sizedFont(appearance, 6.5, QFont::Bold));
        painter.drawText(g.rawBadge, Qt::AlignCenter, QStringLiteral("RAW"));
    }
    if (look.isEdited) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.55));
        painter.drawRoundedRect(g.editBadge, 3, 3);
        const QMarginsF inset = look.style == CellStyle::grid ? QMarginsF(4, 3, 4, 3) : QMarginsF(3.5, 3, 3.5, 3);
        controls::paintSymbol(painter, QStringLiteral("slider.horizontal.3"), g.editBadge - inset, Qt::white);
    }
    if (look.heart > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * look.heart);
        const QRectF heart = scaledAboutCentre(g.heart, look.heartScale);
        // A soft dark halo keeps the heart readable on red and bright pictures.
        controls::paintSymbol(painter, QStringLiteral("heart.fill"), heart.adjusted(-1.5, -1.5, 1.5, 1.5),
                              QColor::fromRgbF(0, 0, 0, 0.45));
        controls::paintSymbol(painter, QStringLiteral("heart.fill"), heart,
                              controls::favoriteRed().resolve(&appearance));
        painter.restore();
    }
}

/// The colour of the selection's ring and pill: the accent while the keys are here, else a grey
/// that reads on both appearances' backgrounds.
QColor selectionColor(const CellLook& look, const QWidget& appearance)
{
    return (look.holdsKeys ? controls::accent() : controls::neutralTint()).resolve(&appearance);
}

// Must choose by `holdsKeys` just as `selectionColor` does, or the title would get the text colour
// meant for the other pill.
QColor onSelectionColor(const CellLook& look, const QWidget& appearance)
{
    return (look.holdsKeys ? controls::onAccent() : controls::onNeutralTint()).resolve(&appearance);
}

/// A ring `width` wide just inside `ring`, which the selection's pop scales.
void strokeRing(QPainter& painter, const QRectF& ring, double width, const QColor& colour)
{
    // A pen is centred on its path, so the path moves in by half the width: 1.25 for a 2.5 ring,
    // which keeps the outer edge on `ring`.
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring.adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
}

void paintSelection(QPainter& painter, const CellGeometry& g, const CellLook& look, const QWidget& appearance)
{
    // The current photo's ring gives way to the selection's as that fades in.
    if (look.current && look.selection < 1) {
        // The two rings cross-fade: at a selection of 0.3 this one is at 0.7. The `max` keeps a
        // value below 0 from raising the factor above 1.
        painter.save();
        painter.setOpacity(painter.opacity() * (1 - std::max(look.selection, 0.0)));
        strokeRing(painter, g.ring, 2, controls::accent().resolve(&appearance));
        painter.restore();
    }
    if (look.selection <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * look.selection);
    painter.setPen(Qt::NoPen);
    if (look.style == CellStyle::grid) {
        painter.setBrush(controls::withOpacity(controls::labelColor().resolve(&appearance), 0.07));
        painter.drawRoundedRect(g.card, 10, 10);
    }
    strokeRing(painter, scaledAboutCentre(g.ring, look.ringScale), 2.5, selectionColor(look, appearance));
    if (look.currentOfMany && look.style == CellStyle::grid) {
        // The inset of 0.75 below is half this pen's width, keeping the line inside the card.
        painter.setPen(QPen(controls::accent().resolve(&appearance), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(g.card.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
    painter.restore();
}

void paintTitleAndCaption(QPainter& painter, const CellGeometry& g, const CellLook& look, const QWidget& appearance)
{
    const QFont titleFont = sizedFont(appearance, 11, QFont::Medium);
    const QFont captionFont = sizedFont(appearance, 10, QFont::Normal);
    if (look.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selectionColor(look, appearance));
        painter.drawRoundedRect(g.pill, 4, 4);
    }
    painter.setFont(titleFont);
    painter.setPen(look.selected ? onSelectionColor(look, appearance) : controls::labelColor().resolve(&appearance));
    // Eliding in the middle keeps the start of a long file name and its extension.
    painter.drawText(g.title, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QFontMetricsF(titleFont).elidedText(look.title, Qt::ElideMiddle, g.title.width()));
    painter.setFont(captionFont);
    painter.setPen(controls::secondaryLabelColor().resolve(&appearance));
    painter.drawText(g.caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QFontMetricsF(captionFont).elidedText(look.caption, Qt::ElideMiddle, g.caption.width()));
}

} // namespace

void paintPhotoCell(QPainter& painter, const QRectF& frame, const CellLook& look, const QWidget& appearance)
{
    CellGeometry g;
    if (look.style == CellStyle::grid) {
        // These fonts must match those in `paintTitleAndCaption`: the layout is computed from
        // widths measured here, and other sizes there would no longer fit it.
        const QFont titleFont = sizedFont(appearance, 11, QFont::Medium);
        const QFont captionFont = sizedFont(appearance, 10, QFont::Normal);
        g = gridCellGeometry(frame.size(), look.aspect, QFontMetricsF(titleFont).horizontalAdvance(look.title),
                             QFontMetricsF(captionFont).horizontalAdvance(look.caption));
    } else {
        g = stripCellGeometry(frame.size());
    }
    painter.save();
    // The geometry is built from the frame's size alone, so its rectangles count from the cell's
    // own corner.
    painter.translate(frame.topLeft());
    // The selection's card is filled, so it has to lie beneath the picture and the title.
    paintSelection(painter, g, look, appearance);
    paintPicture(painter, g, look, appearance);
    paintBadges(painter, g, look, appearance);
    if (look.style == CellStyle::grid)
        paintTitleAndCaption(painter, g, look, appearance);
    painter.restore();
}

} // namespace browser

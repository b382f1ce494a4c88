// The grid's painting: day headers, cells and the marquee, for the visible rows only.
#include "browser/PhotoCellPainting.h"
#include "browser/PhotoGridView.h"
#include "controls/Palette.h"

#include <QPaintEvent>
#include <QPainter>

namespace browser {

namespace {

QFont sizedFont(const QWidget* widget, double points, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QString pixelSizeText(const core::PhotoMeta& meta)
{
    return QStringLiteral("%1 × %2").arg(meta.width).arg(meta.height);
}

} // namespace

void PhotoGridView::paintEvent(QPaintEvent* event)
{
    m_painted = true;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const double offset = scrollOffset();
    // The visible part in content coordinates; the translation below lets headers, cells and
    // marquee be drawn at their layout positions.
    const QRectF visible(0, offset, viewport()->width(), viewport()->height());
    painter.translate(0, -offset);
    paintHeaders(painter, visible);
    const auto [lo, hi] = itemsIn(visible);
    std::set<library::PathKey> onScreen;
    const bool gliding = m_glide.value() < 1;
    // Once the glide is over the old places are dropped, and cells are painted straight at their
    // layout frames.
    if (!gliding)
        m_glideFrom.clear();
    for (std::size_t item = lo; item < hi; ++item) {
        const QRectF frame = m_layout.frameForItem(item);
        // The range from `itemsIn` is not taken as exact: frames outside the view are skipped, and
        // so do not count as on screen.
        if (!frame.intersects(visible))
            continue;
        onScreen.insert(photos()[item].url);
        if (!gliding) {
            paintCell(painter, item, frame);
            continue;
        }
        // On the way from its old place; a cell that had none fades in.
        painter.save();
        if (!m_glideFrom.contains(item))
            painter.setOpacity(m_glideIn.value());
        // Adding the offset cancels the painter's translation, since `shownFrame` counts from the
        // viewport's corner and not from the content's.
        paintCell(painter, item, shownFrame(item).translated(0, offset));
        painter.restore();
    }
    // Has to follow the loop, when the set holds each photo painted this time; motions are kept
    // for those alone.
    m_motions.keepOnly(onScreen);
    if (!m_fadeFrom.isNull()) {
        if (m_fade.value() <= 0) {
            m_fadeFrom = QPixmap();
        } else {
            painter.save();
            // The pixmap is a picture of the viewport, not of the content, so it is drawn without
            // the scroll translation. It lies over the new cells and fades away, and is released
            // at opacity 0.
            painter.resetTransform();
            painter.setOpacity(m_fade.value());
            painter.drawPixmap(0, 0, m_fadeFrom);
            painter.restore();
        }
    }
    if (m_marquee && m_marquee->dragging) {
        const QColor grey = controls::neutralTint().resolve(this);
        painter.setPen(QPen(controls::withOpacity(grey, 0.8), 1));
        painter.setBrush(controls::withOpacity(grey, 0.15));
        painter.drawRect(marqueeRect());
    }
}

void PhotoGridView::paintHeaders(QPainter& painter, const QRectF& visible)
{
    painter.setFont(sizedFont(this, 15, QFont::DemiBold));
    painter.setPen(controls::labelColor().resolve(this));
    const auto& frames = m_layout.headerFrames();
    // Both bounds are checked, so a layout and a content with different group counts cannot be
    // indexed past either end.
    for (std::size_t g = 0; g < frames.size() && g < m_content.groups.size(); ++g)
        if (frames[g].intersects(visible))
            painter.drawText(frames[g], Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             m_content.groups[g].title);
}

// Gathers a cell's look, and is more than a getter: it notes pictures still awaited, ends finished
// fades and feeds the cell's motions. Call it for cells being painted.
CellLook PhotoGridView::cellLook(std::size_t item)
{
    const core::Photo& photo = photos()[item];
    const core::PhotoMeta* meta = metaOf(photo);
    CellLook look;
    look.title = QString::fromStdString(photo.name);
    const std::optional<QString> caption = m_content.caption ? m_content.caption(photo) : std::nullopt;
    // Without a caption from the content the pixel size stands in, such as "6000 × 4000", and
    // without metadata the line is empty. A caption that is present but empty is kept.
    look.caption = caption ? *caption : meta ? pixelSizeText(*meta) : QString();
    const std::optional<core::Adjustments> edit = editOf(photo);
    look.image = pictureOf(item);
    look.unreadable = !look.image && isUnreadable(item);
    if (const auto held = m_pictures.find(item); held == m_pictures.end() || held->second.standIn)
        m_shownWaiting.insert_or_assign(item, photo.url);
    if (const auto held = m_pictures.find(item); held != m_pictures.end() && held->second.fadeIn) {
        HeldPicture& picture = held->second;
        if (picture.isFading()) {
            look.imageOpacity = picture.fadeIn->value();
            if (!picture.fadingFrom.isNull())
                look.fadingFrom = picture.fadingFrom;
        } else {
            // The fade has ended, so the animation and the old image are released and the look
            // keeps its full opacity.
            picture.fadeIn.reset();
            picture.fadingFrom = QImage();
        }
    }
    // The picture's own ratio wins, so 600 × 400 gives 1.5; then the metadata's. If neither has a
    // usable height, the look's default stays, and nothing is divided by zero.
    if (look.image && look.image->height() > 0)
        look.aspect = double(look.image->width()) / look.image->height();
    else if (meta && meta->height >= 1)
        look.aspect = double(meta->width) / double(meta->height);
    look.isRaw = photo.isRaw;
    look.isEdited = edit.has_value();
    look.selected = m_selection.items.contains(item);
    look.holdsKeys = hasFocus();
    look.current = look.holdsKeys && currentItem() == item;
    look.currentOfMany = look.current && look.selected && m_selection.items.size() > 1;
    // Keyed by the photo's path rather than its position, so a running motion stays with the photo
    // when the list is reordered.
    const CellMotions::Looks moving = m_motions.follow(photo.url, look.selected, isFavorite(photo), look.style);
    look.selection = moving.selection;
    look.ringScale = moving.ringScale;
    look.heart = moving.heart;
    look.heartScale = moving.heartScale;
    return look;
}

void PhotoGridView::paintCell(QPainter& painter, std::size_t item, const QRectF& frame)
{
    paintPhotoCell(painter, frame, cellLook(item), *this);
}

} // namespace browser

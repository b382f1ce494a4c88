// The grid's painting: day headers, cells and the marquee, for the visible rows only.
#include "browser/CellGeometry.h"
#include "browser/CellPicture.h"
#include "browser/PhotoGridView.h"
#include "controls/Palette.h"
#include "controls/Symbols.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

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
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const double offset = scrollOffset();
    const QRectF visible(0, offset, viewport()->width(), viewport()->height());
    painter.translate(0, -offset);
    paintHeaders(painter, visible);
    const auto [lo, hi] = itemsIn(visible);
    for (std::size_t item = lo; item < hi; ++item) {
        const QRectF frame = m_layout.frameForItem(item);
        if (frame.intersects(visible))
            paintCell(painter, item, frame);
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
    for (std::size_t g = 0; g < frames.size() && g < m_content.groups.size(); ++g)
        if (frames[g].intersects(visible))
            painter.drawText(frames[g], Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             m_content.groups[g].title);
}

void PhotoGridView::paintCell(QPainter& painter, std::size_t item, const QRectF& frame)
{
    const core::Photo& photo = photos()[item];
    const std::optional<core::Adjustments> edit = editOf(photo);
    const core::PhotoMeta* meta = metaOf(photo);
    const bool selected = m_selection.items.contains(item);

    std::optional<QImage> image = m_thumbnails->cached(photo, edit, thumbnailPixels());
    if (!image)
        if (const auto arrived = m_arrived.find(item); arrived != m_arrived.end())
            image = arrived->second;
    double aspect = 1.5;
    if (image && image->height() > 0)
        aspect = double(image->width()) / image->height();
    else if (meta && meta->height >= 1)
        aspect = double(meta->width) / double(meta->height);

    const QFont titleFont = sizedFont(this, 11, QFont::Medium);
    const QFont captionFont = sizedFont(this, 10, QFont::Normal);
    const QString title = QString::fromStdString(photo.name);
    std::optional<QString> captionText = m_content.caption ? m_content.caption(photo) : std::nullopt;
    const QString caption = captionText ? *captionText : meta ? pixelSizeText(*meta) : QString();
    const CellGeometry g = gridCellGeometry(frame.size(), aspect, QFontMetricsF(titleFont).horizontalAdvance(title),
                                            QFontMetricsF(captionFont).horizontalAdvance(caption));

    painter.save();
    painter.translate(frame.topLeft());
    const QColor accent = controls::accent().resolve(this);
    const QColor label = controls::labelColor().resolve(this);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(label, 0.07));
        painter.drawRoundedRect(g.card, 10, 10);
        painter.setPen(QPen(accent, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(g.ring.adjusted(1.25, 1.25, -1.25, -1.25), 6, 6);
    }
    paintCellPicture(painter, g.image,
                     {.image = image, .isRaw = photo.isRaw, .isEdited = edit.has_value(), .isFavorite = isFavorite(photo)},
                     this);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(g.pill, 4, 4);
    }
    painter.setFont(titleFont);
    painter.setPen(selected ? controls::onAccent().resolve(this) : label);
    painter.drawText(g.title, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QFontMetricsF(titleFont).elidedText(title, Qt::ElideMiddle, g.title.width()));
    painter.setFont(captionFont);
    painter.setPen(controls::secondaryLabelColor().resolve(this));
    painter.drawText(g.caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QFontMetricsF(captionFont).elidedText(caption, Qt::ElideMiddle, g.caption.width()));
    painter.restore();
}

} // namespace browser

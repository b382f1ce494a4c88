/*
 * Paints up to two capsule captions over the canvas and places a child spinner inside the lower
 * one. The rectangles are computed on demand from the status, the widget size and the two insets,
 * so painting and spinner placement share the same geometry. Changes to the status, size or insets
 * lead to refresh(), which moves or hides the spinner and schedules a repaint.
 */
#include "editor_views/StatusOverlay.h"

#include "controls/CardBackground.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/StatusViews.h"
#include "controls/Symbols.h"
#include "editor/EditorStatus.h"

#include <QFontMetricsF>
#include <QPainter>

namespace editor_views {

namespace {

constexpr double kEdgePadding = 12;
constexpr double kIconSize = 12;
constexpr double kSpacing = 6;

QFont captionFont(const QWidget* widget, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(qRound(controls::points(11)));
    font.setWeight(weight);
    return font;
}

} // namespace

StatusOverlay::StatusOverlay(editor::EditorStatus& status, QWidget* parent)
    : QWidget(parent)
    , m_status(&status)
{
    setObjectName(QStringLiteral("statusOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_spinner = new controls::FlatSpinner(kIconSize, this);
    connect(&status, &editor::EditorStatus::showOriginalChanged, this, &StatusOverlay::refresh);
    connect(&status, &editor::EditorStatus::isLoadingChanged, this, &StatusOverlay::refresh);
    connect(&status, &editor::EditorStatus::failedChanged, this, &StatusOverlay::refresh);
    // Brings the spinner in line with a status that may already be loading.
    refresh();
}

void StatusOverlay::setTopInset(double points)
{
    // Insets are kept in unscaled points and converted along with the edge padding when a
    // rectangle is computed.
    m_top = points;
    refresh();
}

void StatusOverlay::setBottomInset(double points)
{
    m_bottom = points;
    refresh();
}

QString StatusOverlay::statusText() const
{
    if (!m_status)
        return {};
    // Tested before loading, so a failure wins when both flags are set.
    if (m_status->failed())
        return tr("This file can't be opened");
    if (m_status->isLoading())
        return tr("Loading RAW…");
    return {};
}

// Measured in the same semibold font that paintEvent() draws with, plus 10 pt at each side and 4
// pt above and below.
QRectF StatusOverlay::originalRect() const
{
    if (!m_status || !m_status->showOriginal())
        return {};
    const QFontMetricsF metrics(captionFont(this, QFont::DemiBold));
    const QSizeF size(metrics.horizontalAdvance(tr("Original")) + 2 * controls::points(10),
                      metrics.height() + 2 * controls::points(4));
    return QRectF(QPointF((width() - size.width()) / 2, controls::points(m_top + kEdgePadding)), size);
}

QRectF StatusOverlay::statusRect() const
{
    const QString text = statusText();
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics(captionFont(this, QFont::Normal));
    // The width is 10 pt padding, 12 pt icon, 6 pt gap, the text and 10 pt padding, so a text 80
    // pt wide gives 118 pt. The height follows the taller of text and icon, plus 5 pt above and
    // below.
    const QSizeF size(controls::points(kIconSize + kSpacing) + metrics.horizontalAdvance(text) + 2 * controls::points(10),
                      std::max(metrics.height(), controls::points(kIconSize)) + 2 * controls::points(5));
    const double right = width() - controls::points(kEdgePadding);
    const double bottom = height() - controls::points(m_bottom + kEdgePadding);
    return QRectF(QPointF(right - size.width(), bottom - size.height()), size);
}

void StatusOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The caption hangs from the right and bottom edges, so the spinner has to move with them.
    refresh();
}

void StatusOverlay::refresh()
{
    const QRectF caption = statusRect();
    // On failure the caption stays but its icon place belongs to the painted warning symbol, so
    // the spinner is hidden.
    const bool spinning = !caption.isEmpty() && m_status && !m_status->failed();
    if (spinning) {
        const double side = controls::points(kIconSize);
        // Matches the icon square in paintEvent(), grown to whole pixels because widget geometry
        // is integral.
        m_spinner->setGeometry(QRectF(caption.left() + controls::points(10), caption.center().y() - side / 2, side, side)
                                   .toAlignedRect());
    }
    m_spinner->setVisible(spinning);
    update();
}

void StatusOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = controls::labelColor().resolve(this);
    if (const QRectF original = originalRect(); !original.isEmpty()) {
        controls::paintCardBackground(painter, controls::CardShape::capsule(original), this);
        painter.setFont(captionFont(this, QFont::DemiBold));
        painter.setPen(label);
        painter.drawText(original, Qt::AlignCenter | Qt::TextSingleLine, tr("Original"));
    }
    const QRectF caption = statusRect();
    if (caption.isEmpty())
        return;
    controls::paintCardBackground(painter, controls::CardShape::capsule(caption), this);
    const double side = controls::points(kIconSize);
    const QRectF icon(caption.left() + controls::points(10), caption.center().y() - side / 2, side, side);
    // A non-empty caption implies that m_status is set, since statusText() is empty without it.
    if (m_status->failed())
        controls::paintSymbol(painter, QStringLiteral("exclamationmark.triangle"), icon, label);
    painter.setFont(captionFont(this, QFont::Normal));
    painter.setPen(label);
    // What remains after both paddings, the icon and the gap equals the measured text width: 118 -
    // 10 - 12 - 6 - 10 = 80 pt in the example above.
    const QRectF text(icon.right() + controls::points(kSpacing), caption.top(),
                      caption.right() - controls::points(10) - icon.right() - controls::points(kSpacing), caption.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, statusText());
}

} // namespace editor_views

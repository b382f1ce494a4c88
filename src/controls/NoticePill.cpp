#include "controls/NoticePill.h"

#include "controls/OverlayOrder.h"
#include "controls/Points.h"
#include "controls/StatusPill.h"
#include "controls/Symbols.h"

#include "library/Notice.h"

#include <QFontMetricsF>
#include <QPainter>

namespace controls {
namespace {

constexpr double kPillIconPoints = 14;
constexpr double kPillSpacingPoints = 8;
constexpr double kEntryOffsetPoints = 6;
constexpr double kTransitionSeconds = 0.18;

// The system green and orange, which the symbols keep in both appearances.
const QColor kNoticeGreen = QColor::fromRgbF(0.20, 0.78, 0.35);
const QColor kNoticeOrange = QColor::fromRgbF(1.0, 0.58, 0.0);

} // namespace

NoticePill::NoticePill(library::Notice& notice, QWidget* parent)
    : QWidget(parent), m_notice(&notice), m_presence(0, [this] {
        if (!m_presenting && !m_presence.isMoving())
            clearText();
        update();
    })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&notice, &library::Notice::textChanged, this, &NoticePill::onTextChanged);
    onTextChanged();
}

void NoticePill::onTextChanged()
{
    const auto& text = m_notice ? m_notice->text() : std::optional<QString>();
    m_presenting = text.has_value();
    if (m_presenting) {
        m_text = *text;
        m_warning = m_notice->kind() == library::Notice::Kind::warning;
        show();
        // Among its window's overlays, as it appears; it takes no keys.
        bringToFront(*this);
    }
    // The short fade runs whatever reduce-motion says, as the design's state fades do.
    m_presence.animateTo(m_presenting ? 1 : 0, Motion::curve(standardEaseOut, kTransitionSeconds));
    if (m_presence.value() == 0 && !m_presenting)
        clearText();
    updateGeometry();
    update();
}

void NoticePill::clearText()
{
    m_text.clear();
    // Hidden, it covers nothing: it may lie above every overlay of its window.
    hide();
}

QSize NoticePill::sizeHint() const
{
    const QFontMetricsF metrics(StatusPill::font());
    const QSizeF content(points(kPillIconPoints) + points(kPillSpacingPoints) + metrics.horizontalAdvance(m_text),
                         std::max(metrics.height(), points(kPillIconPoints)));
    const QSizeF pill = StatusPill::sizeFor(content);
    const double margin = StatusPill::shadowMargin();
    return QSizeF(pill.width() + 2 * margin, pill.height() + 2 * margin + points(kEntryOffsetPoints)).toSize();
}

void NoticePill::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty() || m_presence.value() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence.value());
    const QFontMetricsF metrics(StatusPill::font());
    const QSizeF content(points(kPillIconPoints) + points(kPillSpacingPoints) + metrics.horizontalAdvance(m_text),
                         std::max(metrics.height(), points(kPillIconPoints)));
    const QSizeF size = StatusPill::sizeFor(content);
    const double drop = points(kEntryOffsetPoints) * (1 - m_presence.value());
    const QRectF pill(QPointF((width() - size.width()) / 2, StatusPill::shadowMargin() + drop), size);
    const QRectF inner = StatusPill::paint(painter, pill, this);
    const QRectF icon(inner.left(), inner.center().y() - points(kPillIconPoints) / 2, points(kPillIconPoints),
                      points(kPillIconPoints));
    if (m_warning)
        paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"), icon, kNoticeOrange);
    else
        paintSymbol(painter, QStringLiteral("checkmark.circle.fill"), icon, kNoticeGreen);
    painter.setFont(StatusPill::font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF textRect = inner.adjusted(points(kPillIconPoints) + points(kPillSpacingPoints), 0, 0, 0);
    // drawText with a plain string never interprets markup.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace controls

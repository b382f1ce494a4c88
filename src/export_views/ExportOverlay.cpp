#include "export_views/ExportOverlay.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"
#include "core/Photo.h"
#include "export_views/ExportSheet.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace export_views {

namespace {

constexpr double kTopPoints = 28;
constexpr double kEntryLiftPoints = 12;
constexpr double kRadiusPoints = 12;
constexpr double kShadowBlurPoints = 28;
constexpr double kShadowDropPoints = 12;
constexpr double kShadowOpacity = 0.22;
constexpr double kBackdropOpacity = 0.14;
constexpr double kCloseSeconds = 0.18;

} // namespace

/// The card: the sheet on the card background with its shadow; clicks, right clicks and scrolls
/// on its empty parts stop here and do nothing.
class ExportCard final : public controls::ClickShield {
public:
    explicit ExportCard(ExportSheet* sheet, QWidget* parent) : controls::ClickShield(parent), m_sheet(sheet)
    {
        auto* layout = new QVBoxLayout(this);
        const int margin = qRound(shadowMargin());
        layout->setContentsMargins(margin, margin, margin, margin + qRound(controls::points(kShadowDropPoints)));
        layout->addWidget(sheet);
    }

    ExportSheet* sheet() const { return m_sheet; }
    static double shadowMargin() { return controls::points(kShadowBlurPoints); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(m_sheet->geometry());
        const double radius = controls::points(kRadiusPoints);
        controls::paintSoftShadow(painter, shape.translated(0, controls::points(kShadowDropPoints)), radius,
                                  controls::points(kShadowBlurPoints), kShadowOpacity);
        controls::paintCardBackground(painter, controls::CardShape::roundedRect(shape, radius), this);
    }

private:
    ExportSheet* m_sheet;
};

ExportOverlay::ExportOverlay(library::LibraryStore& library, exporting::Exporter& exporter,
                             core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_exporter(exporter)
    , m_settings(settings)
    , m_presence(0, [this] { onPresenceStep(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* backdrop = new controls::ClickShield(this);
    backdrop->action = [this] { m_cancel(); };
    backdrop->setObjectName(QStringLiteral("backdrop"));
    hide();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

ExportOverlay::~ExportOverlay() = default;

ExportSheet* ExportOverlay::sheet() const { return m_open && m_card ? m_card->sheet() : nullptr; }

QWidget* ExportOverlay::card() const { return m_card; }

void ExportOverlay::setPhotos(const std::optional<std::vector<core::Photo>>& photos)
{
    if (photos && !photos->empty()) {
        if (!m_open)
            open(*photos);
    } else if (m_open) {
        close();
    }
}

void ExportOverlay::open(const std::vector<core::Photo>& photos)
{
    // A card still fading out from the last request gives way to the new one at once.
    delete m_card;
    m_open = true;
    m_card = new ExportCard(new ExportSheet(photos, m_library, m_exporter, m_settings), this);
    m_card->hide();
    m_card->installEventFilter(this);
    m_card->resize(m_card->sizeHint());
    m_snapshot = m_card->grab();
    m_presence.set(0);
    onPresenceStep();
    // Its place among the window's layers is its holder's: under the notice and export pills.
    show();
    m_presence.animateTo(1, controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds));
}

void ExportOverlay::close()
{
    m_open = false;
    if (m_card) {
        m_snapshot = m_card->grab();
        m_card->hide();
    }
    m_presence.animateTo(0, controls::Motion::curve(controls::easeOut.curve, kCloseSeconds));
    if (!m_presence.isMoving())
        onPresenceStep();
}

void ExportOverlay::onPresenceStep()
{
    if (!m_open && m_presence.value() <= 0) {
        if (m_card)
            m_card->deleteLater();
        m_card = nullptr;
        hide();
        return;
    }
    placeCard();
    // The live card shows once it has settled; it fades as a picture, since the sheet's own
    // opacity effects cannot be painted inside another one.
    const bool settled = m_open && m_presence.value() >= 1;
    if (m_card && settled != m_card->isVisible()) {
        m_card->setVisible(settled);
        if (settled)
            m_snapshot = {};
    }
    update();
}

void ExportOverlay::placeCard()
{
    if (!m_card)
        return;
    const QSize size = m_card->sizeHint();
    // The entrance moves down from above; the exit and reduce-motion only fade.
    const bool moves = m_open && !controls::reduceMotion();
    const double lift = moves ? controls::points(kEntryLiftPoints) * (1 - m_presence.value()) : 0;
    // The card's own margin holds the shadow; the sheet's top edge is what hangs 28 pt down.
    const int contentTop = m_content ? m_content->mapToGlobal(QPoint()).y() - mapToGlobal(QPoint()).y() : 0;
    const int top = contentTop + qRound(controls::points(kTopPoints) - ExportCard::shadowMargin() - lift);
    m_card->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
}

void ExportOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kBackdropOpacity * m_presence.value()));
    if (!m_snapshot.isNull() && m_card && !m_card->isVisible()) {
        // It grows from 97 % as it comes and shrinks to 98 % as it goes, anchored at its top edge.
        const double presence = m_presence.value();
        const double scale = controls::reduceMotion() ? 1.0 : m_open ? 0.97 + 0.03 * presence : 0.98 + 0.02 * presence;
        const QPointF anchor(m_card->geometry().center().x(), m_card->y() + ExportCard::shadowMargin());
        painter.setOpacity(presence);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
        painter.drawPixmap(m_card->pos(), m_snapshot);
    }
}

void ExportOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (auto* backdrop = findChild<controls::ClickShield*>(QStringLiteral("backdrop"), Qt::FindDirectChildrenOnly))
        backdrop->setGeometry(rect());
    placeCard();
}

bool ExportOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        placeCard();
    return QWidget::eventFilter(watched, event);
}

} // namespace export_views

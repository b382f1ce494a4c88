#include "export_views/ExportOverlay.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"
#include "core/Photo.h"
#include "export_views/ExportSheet.h"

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
constexpr double kCloseSeconds = 0.18;
constexpr controls::CardMotion kMotion{.backdropOpacity = 0.14, .entryScale = 0.97, .exitScale = 0.98};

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
    : controls::CardOverlay(kMotion, parent), m_library(library), m_exporter(exporter), m_settings(settings)
{
    backdrop().action = [this] { m_cancel(); };
}

ExportOverlay::~ExportOverlay() = default;

ExportSheet* ExportOverlay::sheet() const
{
    auto* exportCard = static_cast<ExportCard*>(card());
    return isOpen() && exportCard ? exportCard->sheet() : nullptr;
}

void ExportOverlay::setPhotos(const std::optional<std::vector<core::Photo>>& photos)
{
    if (photos && !photos->empty()) {
        // Its place among the window's layers is its holder's: under the notice and export pills.
        if (!isOpen())
            openCard(
                [&] {
                    auto* card = new ExportCard(new ExportSheet(*photos, m_library, m_exporter, m_settings), this);
                    card->resize(card->sizeHint());
                    return card;
                },
                controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds));
    } else if (isOpen()) {
        closeCard(controls::Motion::curve(controls::easeOut.curve, kCloseSeconds));
    }
}

void ExportOverlay::placeCard()
{
    QWidget* exportCard = card();
    if (!exportCard)
        return;
    const QSize size = exportCard->sizeHint();
    // The entrance moves down from above; the exit and reduce-motion only fade.
    const bool moves = isOpen() && !controls::reduceMotion();
    const double lift = moves ? controls::points(kEntryLiftPoints) * (1 - presence()) : 0;
    // The card's own margin holds the shadow; the sheet's top edge is what hangs 28 pt down.
    const int contentTop = m_content ? m_content->mapToGlobal(QPoint()).y() - mapToGlobal(QPoint()).y() : 0;
    const int top = contentTop + qRound(controls::points(kTopPoints) - ExportCard::shadowMargin() - lift);
    exportCard->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
}

QRect ExportOverlay::cardFace() const
{
    auto* exportCard = static_cast<ExportCard*>(card());
    return exportCard ? exportCard->sheet()->geometry() : QRect();
}

QPointF ExportOverlay::motionAnchor() const
{
    // The sheet's top edge stays put as it grows and shrinks.
    const QRect geometry = card()->geometry();
    return QPointF(geometry.center().x(), geometry.y() + ExportCard::shadowMargin());
}

} // namespace export_views

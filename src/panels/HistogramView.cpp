/*
 * Paints the model's bins as three overlapping filled curves and keeps the clipping mark in step
 * with the model. A change of the bins reaches binsChanged, which aims one opacity at 1 or 0
 * depending on whether there are bins. That opacity's callback repaints the view and copies the
 * value to the mark's graphics effect. paintEvent hands the current bins to drawCurves, which
 * finds its own scale on each call.
 */
#include "panels/HistogramView.h"

#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "editor/EditorStatus.h"
#include "editor/HistogramModel.h"
#include "panels/ClippingMark.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace panels {
namespace {

constexpr double kFillOpacity = 0.45;
constexpr double kMarkOffsetPoints = 4;

const QColor kChannelColours[3] = {QColor::fromRgbF(1.0f, 0.23f, 0.19f), QColor::fromRgbF(0.2f, 0.78f, 0.35f),
                                   QColor::fromRgbF(0.0f, 0.48f, 1.0f)};

// Each bin takes four floats, red, green and blue first; the fourth is not read. Green of bin 1 is
// thus index 5. The caller must have checked that there are at least 256 values.
float peakOf(const std::vector<float>& bins)
{
    float peak = 0;
    for (int i = 1; i < HistogramView::kBins - 1; ++i) {
        for (int c = 0; c < 3; ++c)
            peak = std::max(peak, bins[static_cast<std::size_t>(4 * i + c)]);
    }
    return peak;
}

} // namespace

HistogramView::HistogramView(editor::HistogramModel& model, editor::EditorStatus& status, QWidget* parent)
    : QWidget(parent), m_model(model), m_mark(new ClippingMark(status, this)), m_opacity(0, [this] {
          // The callback uses m_mark, so m_mark must stay declared before m_opacity in the class.
          update();
          if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_mark->graphicsEffect()))
              effect->setOpacity(m_opacity.value());
      })
{
    m_mark->setGraphicsEffect(new QGraphicsOpacityEffect(m_mark));
    connect(&m_model, &editor::HistogramModel::binsChanged, this, [this] { binsChanged(true); });
    connect(&m_model, &editor::HistogramModel::clippedChanged, this,
            [this] { m_mark->setClipped(m_model.clipped()); });
    m_mark->setClipped(m_model.clipped());
    // The first state is set without animation, so a view made while the model has bins starts
    // fully opaque.
    binsChanged(false);
}

QSize HistogramView::sizeHint() const
{
    return {static_cast<int>(controls::points(260)), static_cast<int>(controls::points(72))};
}

void HistogramView::binsChanged(bool animated)
{
    const double target = m_model.bins().empty() ? 0 : 1;
    if (animated)
        m_opacity.animateTo(target, controls::Motion::curve(controls::standardEaseOut, 0.2));
    else
        m_opacity.set(target);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_mark->graphicsEffect()))
        effect->setOpacity(m_opacity.value());
    update();
}

void HistogramView::placeMark()
{
    const int offset = static_cast<int>(controls::points(kMarkOffsetPoints));
    // The mark overhangs the corner by the offset: in a view 260 wide, a mark 20 wide with offset
    // 4 sits at x = 244 and ends at 264, with its top at -4.
    m_mark->move(width() - m_mark->width() + offset, -offset);
}

void HistogramView::resizeEvent(QResizeEvent* event)
{
    placeMark();
    QWidget::resizeEvent(event);
}

void HistogramView::paintEvent(QPaintEvent*)
{
    if (m_opacity.value() <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity.value());
    const double top = controls::points(kTopPaddingPoints);
    painter.translate(0, top);
    drawCurves(painter, m_model.bins(), QSizeF(width(), height() - top));
}

void HistogramView::drawCurves(QPainter& painter, const std::vector<float>& bins, QSizeF size)
{
    if (bins.size() < static_cast<std::size_t>(4 * kBins))
        return;
    const float peak = peakOf(bins);
    // Also keeps the division by the peak below from dividing by zero.
    if (!(peak > 0))
        return;
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int c = 0; c < 3; ++c) {
        QPainterPath area;
        area.setFillRule(Qt::WindingFill);
        area.moveTo(0, h);
        for (int i = 0; i < kBins; ++i) {
            const double v = bins[static_cast<std::size_t>(4 * i + c)];
            // The first bin lands on x = 0 and the last on x = w, hence the division by 63. With a
            // peak of 0.5, a value of 0.25 is drawn at half height, and an end bin of 2 gives a
            // ratio of 4, which is cut to 1 and touches the top.
            area.lineTo(i * w / (kBins - 1), (1 - std::min(v / peak, 1.0)) * h);
        }
        area.lineTo(w, h);
        area.closeSubpath();
        QColor colour = kChannelColours[c];
        colour.setAlphaF(static_cast<float>(kFillOpacity));
        painter.fillPath(area, colour);
    }
    painter.restore();
}

} // namespace panels

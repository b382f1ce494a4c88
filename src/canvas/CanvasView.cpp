#include "canvas/CanvasView.h"

#include "canvas/Canvas.h"

#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace canvas {

namespace {

/// The canvas's margin around the photo: a fixed grey of white level 0.42 in both appearances,
/// given to the frames in the linear working space.
constexpr float kBackgroundGrey = 0.42f;

float linearFromSrgb(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

} // namespace

CanvasView::CanvasView(std::shared_ptr<Canvas> canvas, QWidget* parent)
    : QWidget(parent)
    , m_canvas(std::move(canvas))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPointer<CanvasView> self(this);
    m_canvas->presented()->setListener([self](const PresentedFrame&) {
        if (self)
            self->update();
    });
}

CanvasView::~CanvasView()
{
    m_canvas->presented()->setListener({});
    m_canvas->attachView(false, 0);
}

void CanvasView::reportSize()
{
    const double ratio = devicePixelRatioF();
    m_canvas->setDrawableSize(width() * ratio, height() * ratio, ratio);
    if (const QScreen* display = screen(); display && display->refreshRate() > 0)
        m_canvas->setRefreshRate(display->refreshRate());
}

void CanvasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const float grey = linearFromSrgb(kBackgroundGrey);
    m_canvas->setBackground({grey, grey, grey, 1.0f});
    m_canvas->attachView(true, devicePixelRatioF());
    reportSize();
}

void CanvasView::hideEvent(QHideEvent* event)
{
    m_canvas->attachView(false, 0);
    QWidget::hideEvent(event);
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportSize();
}

void CanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto frame = m_canvas->presented()->latest();
    if (!frame || frame->image.isNull()) {
        painter.fillRect(rect(), QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
        return;
    }
    // A frame drawn for another size stays anchored top-left until the next one arrives.
    QImage image = frame->image;
    image.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace canvas

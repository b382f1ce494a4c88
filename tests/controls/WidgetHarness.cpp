#include "WidgetHarness.h"

#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace controls::testing {

double VirtualTime::s_nextStart = 1000.0;

// Also after the real clock: work that a test on real time left scheduled comes due at once too.
VirtualTime::VirtualTime()
    : m_replaced(platform::processClock())
    , m_clock(std::max({s_nextStart, platform::SystemClock().now() + 60.0, m_replaced.now() + 60.0}))
{
    m_override.emplace(m_clock);
    platform::mainQueue().drain();
}

VirtualTime::~VirtualTime()
{
    s_nextStart = m_clock.now() + 60.0;
    m_override.reset();
    if (auto* replaced = dynamic_cast<platform::ManualClock*>(&m_replaced); replaced && replaced->now() < m_clock.now())
        replaced->advance(m_clock.now() - replaced->now());
}

void VirtualTime::advance(double seconds)
{
    constexpr double kFrameSeconds = 1.0 / 120.0;
    double remaining = seconds;
    while (remaining > 1e-12) {
        const double step = std::min(kFrameSeconds, remaining);
        m_clock.advance(step);
        platform::mainQueue().drain();
        remaining -= step;
    }
}

DrawnRegion::DrawnRegion(QWidget* parent, bool takesKeys) : QWidget(parent)
{
    if (takesKeys)
        setFocusPolicy(Qt::StrongFocus);
}

void DrawnRegion::focusInEvent(QFocusEvent* event) { event->accept(); }

void DrawnRegion::focusOutEvent(QFocusEvent* event) { event->accept(); }

void DrawnRegion::paintEvent(QPaintEvent* event)
{
    drawn += event->region();
    QPainter(this).fillRect(rect(), QColor(40, 90, 160));
}

QImage onScreen(QWidget& window)
{
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    QImage image = widget.grab().toImage();
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

bool hasContent(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace controls::testing

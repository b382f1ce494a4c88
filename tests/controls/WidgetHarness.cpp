/*
 * Gives widget tests their tools: a clock they move by hand, a paint device that records where
 * text lands, and pixel readings of focus rings and windows. Text positions come from rendering a
 * widget into TextRecorder, whose engine draws nothing and keeps only the rectangles. VirtualTime
 * replaces the process clock and drains the main queue after each small step, so animations run
 * frame by frame without waiting.
 */
#include "WidgetHarness.h"

#include "controls/AppearanceColors.h"
#include "controls/AppearanceStyle.h"
#include "controls/FocusRing.h"
#include "controls/Points.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScreen>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace controls::testing {

namespace {

/// Paints nothing; notes where each text run would go, in device coordinates.
class TextRecordingEngine final : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating transforms itself, so text arrives in
    // logical coordinates and the transform comes through updateState.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // The state carries a valid transform only when this flag is set; otherwise the last one
        // still holds.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& text) override
    {
        // Text is positioned by its baseline, so the top is the ascent above it. With the baseline
        // at y = 20, ascent 10 and descent 3, the run covers 10 to 23.
        const QRectF run(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent());
        if (!run.isEmpty())
            rects.push_back(m_transform.mapRect(run));
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<QRectF> rects;

private:
    QTransform m_transform;
};

/// A device the size of `widget`, with its screen's metrics, that records the texts painted on it.
class TextRecorder final : public QPaintDevice {
public:
    // Keeps a reference, so the widget must outlive the recorder.
    explicit TextRecorder(const QWidget& widget) : m_widget(widget) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<QRectF>& rects() { return m_engine.rects; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Resolution and size come from the widget, so fonts are laid out as they are in it. The
        // pixel ratio is fixed at 1, so recorded device coordinates are the widget's own.
        switch (metric) {
        case PdmWidth: return m_widget.width();
        case PdmHeight: return m_widget.height();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDpiX: return m_widget.logicalDpiX();
        case PdmDpiY: return m_widget.logicalDpiY();
        case PdmPhysicalDpiX: return m_widget.physicalDpiX();
        case PdmPhysicalDpiY: return m_widget.physicalDpiY();
        case PdmWidthMM: return m_widget.widthMM();
        case PdmHeightMM: return m_widget.heightMM();
        case PdmNumColors: return 256;
        case PdmDepth: return 32;
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QWidget& m_widget;
    // Mutable because QPaintDevice asks for its engine through a const method, while painting
    // changes the engine.
    mutable TextRecordingEngine m_engine;
};

} // namespace

std::vector<QRectF> drawnTextRects(QWidget& widget)
{
    TextRecorder recorder(widget);
    widget.render(&recorder);
    // render paints before it returns, so the list is complete. It is moved out because the
    // recorder ends here.
    return std::move(recorder.rects());
}

std::string ringCrossesText(QWidget& control)
{
    const controls::FocusRingPlace place = controls::focusRingPlace(control);
    QPainterPathStroker pen;
    pen.setWidth(controls::points(2));
    // Turns the line into the band it covers, a point to each side. Text inside the ring passes as
    // long as it stays off the band.
    const QPainterPath ring = pen.createStroke(place.outline);
    for (const QRectF& text : drawnTextRects(*place.canvas)) {
        if (ring.intersects(text)) {
            return "the ring (" + std::to_string(ring.boundingRect().x()) + ", " + std::to_string(ring.boundingRect().y())
                   + " " + std::to_string(ring.boundingRect().width()) + " × " + std::to_string(ring.boundingRect().height())
                   + ") crosses the text at " + std::to_string(text.x()) + ", " + std::to_string(text.y()) + " "
                   + std::to_string(text.width()) + " × " + std::to_string(text.height());
        }
    }
    return {};
}

double sampledRingContrast(QWidget& control)
{
    const controls::FocusRingPlace place = controls::focusRingPlace(control);
    const QRectF box = place.outline.boundingRect();
    const QPointF at(box.center().x(), box.top());
    // The ring must be grabbed before the focus is cleared. The place was also read while the
    // control had the focus, so both pictures are sampled at the same point.
    const QImage ringed = place.canvas->grab().toImage();
    control.clearFocus();
    const QImage bare = place.canvas->grab().toImage();
    control.setFocus(Qt::OtherFocusReason);
    // The grab is in device pixels, the outline in points. At ratio 2 a line at y = 10 gives row
    // 20, which covers 10 to 10.5, inside the stroke's 9 to 11.
    const double ratio = ringed.devicePixelRatio();
    // The pixel the 2 pt stroke covers whole, clear of its edges' blending: the one whose top
    // lies on the line.
    const QPoint pixel(int(std::floor(at.x() * ratio)), int(std::floor(at.y() * ratio)));
    return controls::contrastRatio(ringed.pixelColor(pixel), bare.pixelColor(pixel));
}

// Shared by all tests in the process; the destructor moves it past the time the finished test
// reached.
double VirtualTime::s_nextStart = 1000.0;

// Also after the real clock: work that a test on real time left scheduled comes due at once too.
VirtualTime::VirtualTime()
    : m_replaced(platform::processClock())
    , m_clock(std::max({s_nextStart, platform::SystemClock().now() + 60.0, m_replaced.now() + 60.0}))
{
    // Installed only now, after m_replaced was taken from processClock(); the other way round it
    // would refer to this object's own clock.
    m_override.emplace(m_clock);
    // The new clock is at least 60 s past the replaced one, so work left waiting for a nearer time
    // runs here, before the test builds its widgets.
    platform::mainQueue().drain();
}

VirtualTime::~VirtualTime()
{
    s_nextStart = m_clock.now() + 60.0;
    m_override.reset();
    // Only a manual clock can be moved; for a real one the cast gives null. If the outer clock
    // stood at 5000 and this one went from 5060 to 5062, the outer one moves on by 62 s.
    if (auto* replaced = dynamic_cast<platform::ManualClock*>(&m_replaced); replaced && replaced->now() < m_clock.now())
        replaced->advance(m_clock.now() - replaced->now());
}

void VirtualTime::advance(double seconds)
{
    constexpr double kFrameSeconds = 1.0 / 120.0;
    double remaining = seconds;
    // 0.02 s becomes two whole frames and a shorter third. The small threshold keeps a rounding
    // remainder from adding one more step; zero or negative seconds do nothing.
    while (remaining > 1e-12) {
        const double step = std::min(kFrameSeconds, remaining);
        m_clock.advance(step);
        // Draining inside the loop lets a frame schedule the next one and have it run within the
        // same advance.
        platform::mainQueue().drain();
        remaining -= step;
    }
}

DrawnRegion::DrawnRegion(QWidget* parent, bool takesKeys) : QWidget(parent)
{
    if (takesKeys)
        setFocusPolicy(Qt::StrongFocus);
}

// QWidget's own handler asks for a repaint when the focus changes, which would add to drawn.
// Accepting the event without calling it avoids that, and the handler below does the same.
void DrawnRegion::focusInEvent(QFocusEvent* event) { event->accept(); }

void DrawnRegion::focusOutEvent(QFocusEvent* event) { event->accept(); }

void DrawnRegion::paintEvent(QPaintEvent* event)
{
    // Adds up over paint events, so a test empties it before the change it wants to watch.
    drawn += event->region();
    QPainter(this).fillRect(rect(), QColor(40, 90, 160));
}

QImage onScreen(QWidget& window)
{
    // Handles waiting paint events first, so the screen holds the latest drawing.
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void showInAppearance(QWidget& widget, controls::Appearance appearance)
{
    // Held before the palette is set, because the palette change makes the parts resolve their
    // colours, and they must find the new appearance by then.
    controls::holdAppearance(widget, appearance);
    // The new palette tells every part inside to resolve its colours again.
    widget.setPalette(controls::paletteFor(appearance));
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
    // One pixel that differs from the corner is enough, so a plain picture is the only kind
    // scanned to its end. The null check above comes first because a null image has no pixel to
    // read.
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

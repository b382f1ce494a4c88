#pragma once

#include "controls/Palette.h"
#include "platform/Clock.h"

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

namespace controls::testing {

/// Virtual time for a widget test: installs a manual clock for the test's life; `advance` moves
/// it in frame-sized steps, running the main queue's work (frames, delayed clears) as it comes due.
/// Each one starts after the previous one ended, after the real clock's present and after the clock
/// it replaces, so work a finished test left scheduled (a frame tick) comes due at once instead of
/// stalling the next test, and a fade begun under the replaced clock never sees time run backwards.
/// When it ends, a manual clock it replaced is moved up to where this one stopped, for the same
/// reason the other way round.
class VirtualTime {
public:
    VirtualTime();
    ~VirtualTime();
    void advance(double seconds);
    double now() const { return m_clock.now(); }
    /// Sets the calendar (the date and hour the screens show) to `moment`; it starts at
    /// `ManualClock::kDefaultWallStart`.
    void setWallTime(const QDateTime& moment) { m_clock.setWallSeconds(moment.toMSecsSinceEpoch() / 1000.0); }

private:
    platform::Clock& m_replaced;
    platform::ManualClock m_clock;
    static double s_nextStart;
    std::optional<platform::ScopedClockOverride> m_override;
};

/// The rectangles `widget` and its children draw their texts in, as painted now, in `widget`'s
/// coordinates: each text run's advance by its font's ascent and descent.
std::vector<QRectF> drawnTextRects(QWidget& widget);
/// Empty when the focus ring of `control`, stroked 2 pt wide where the focus service draws it,
/// keeps clear of every text drawn there; else which text it crosses or touches.
std::string ringCrossesText(QWidget& control);
/// The contrast of the focus ring of `control`, which holds the keys in the active window,
/// against what it lies on, from painted pixels: at the middle of the ring's top edge, the same
/// pixel with the ring and once the keys have left (they come back after).
double sampledRingContrast(QWidget& control);

/// A widget in one colour that keeps the region it was asked to draw (until a test empties
/// `drawn`), to see what a change draws again. With `takesKeys` it takes the focus and, like an
/// overlay, looks the same with it or without.
class DrawnRegion final : public QWidget {
public:
    explicit DrawnRegion(QWidget* parent = nullptr, bool takesKeys = false);
    QRegion drawn;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// What `window` shows on the screen once the events waiting now are handled: its pixels as
/// last drawn, which a repaint of less than the whole window must leave right, rather than a
/// picture painted afresh as `grab` makes. In `QImage::Format_RGB32`.
QImage onScreen(QWidget& window);

/// Shows `widget` and everything inside it in `appearance`, as the window's appearance does:
/// its palette, and the colours its parts bind to the appearance (a caption's secondary grey),
/// which a palette alone leaves in the application's appearance.
void showInAppearance(QWidget& widget, controls::Appearance appearance);

/// Saves `widget`'s picture as artifacts/<name>.png and returns it.
QImage saveScreenshot(QWidget& widget, const QString& name);
/// True when the picture holds more than one colour.
bool hasContent(const QImage& image);

} // namespace controls::testing

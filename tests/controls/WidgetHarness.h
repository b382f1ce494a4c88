#pragma once

#include "platform/Clock.h"

#include <QImage>
#include <QString>

class QWidget;

namespace controls::testing {

/// Virtual time for a widget test: installs a manual clock for the test's life; `advance` moves
/// it in frame-sized steps, running the main queue's work (frames, delayed clears) as it comes due.
class VirtualTime {
public:
    VirtualTime();
    void advance(double seconds);
    double now() const { return m_clock.now(); }

private:
    platform::ManualClock m_clock;
    platform::ScopedClockOverride m_override{m_clock};
};

/// Saves `widget`'s picture as artifacts/<name>.png and returns it.
QImage saveScreenshot(QWidget& widget, const QString& name);
/// True when the picture holds more than one colour.
bool hasContent(const QImage& image);

} // namespace controls::testing

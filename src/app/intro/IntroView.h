#pragma once

#include "app/intro/LaunchIntro.h"

#include <QWidget>

#include <functional>

namespace app {

/// What the intro shows: the landscape for the intro time, scaled up by as much as 2 % while it
/// fades, the product name (with the beta badge on a beta build) rising into place beneath the
/// mark, and below it, when the profile has a name, the avatar and the day's greeting. Drawn from the clock and its size alone, so every frame stands by itself. A click
/// anywhere calls `skip`. Main thread only; the presenter owns it through its parent.
class IntroView final : public QWidget {
    Q_OBJECT
public:
    IntroView(const LaunchIntro::Clock& clock, bool reduceMotion, std::function<void()> skip, QWidget* parent);

    /// Seconds of intro time now: 10 with reduce-motion, where the final picture stands still.
    double introTime() const;
    /// 0 while playing … 1 when the fade has ended.
    double fadeProgress() const;
    double zoom() const;
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintTitle(QPainter& painter, double t) const;
    void paintGreeting(QPainter& painter, double t) const;

    const LaunchIntro::Clock& m_clock;
    bool m_reduceMotion;
    std::function<void()> m_skip;
};

} // namespace app

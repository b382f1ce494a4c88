#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Palette.h"

#include <QWidget>

#include <memory>

namespace controls {

/// The lightning bolt that stands for exporting. Changing `strikes` plays a strike (a kick to
/// 1.22× and −10°, a flash of glow, a growing, fading copy); changing `flickers` plays a flicker
/// (a stutter of glow and a 2.5 pt hop). The values it is created with play nothing; with
/// reduce-motion nothing plays. A disabled icon is drawn at 40 % and still plays. Main thread.
class BoltIcon : public QWidget {
    Q_OBJECT
public:
    BoltIcon(int strikes, int flickers, bool filled, const DynamicColor& tint, QWidget* parent = nullptr);
    ~BoltIcon() override;

    void setStrikes(int strikes);
    void setFlickers(int flickers);

    double jolt() const { return m_jolt.value(); }
    double glow() const { return m_glow.value(); }
    /// The glow level the icon is heading for.
    double glowTarget() const { return m_glow.target(); }
    double burst() const { return m_burst.value(); }
    double hop() const { return m_hop.value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void strike();
    void flicker();
    /// Runs `step` after `delaySeconds` unless the icon is gone by then.
    void later(double delaySeconds, std::function<void(BoltIcon&)> step);

    int m_strikes;
    int m_flickers;
    bool m_filled;
    const DynamicColor& m_tint;
    int m_flickerRun = 0;
    AnimatedValue m_jolt;
    AnimatedValue m_glow;
    AnimatedValue m_burst;
    AnimatedValue m_hop;
    std::shared_ptr<BoltIcon*> m_self;
};

} // namespace controls

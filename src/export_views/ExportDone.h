#pragma once

#include "controls/AnimatedValue.h"

#include <QWidget>

#include <memory>

namespace export_views {

/// The success mark of a finished export: a bolt landing in a tinted disc (a spring of 0.36 s,
/// damping 0.5, after 0.08 s) and a ring bursting out of it (ease-out 0.55 s, from 0.22 s).
/// With reduce-motion it is there at once and nothing bursts. A 20 pt mark in a
/// 28 pt square that leaves the burst room. Main thread only.
class ExportDone final : public QWidget {
    Q_OBJECT
public:
    explicit ExportDone(QWidget* parent = nullptr);

    /// 0 before the landing, 1 once landed.
    double landed() const { return m_landed.value(); }
    double burst() const { return m_burst.value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void land();

    controls::AnimatedValue m_landed;
    controls::AnimatedValue m_burst;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace export_views

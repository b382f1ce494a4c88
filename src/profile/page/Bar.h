#pragma once

#include "controls/AnimatedValue.h"
#include "platform/WorkItem.h"

#include <QWidget>

#include <memory>

namespace profile {

/// One horizontal bar of a ranking: a 6 pt capsule track across the offered width with a
/// filled capsule from its leading edge, `fraction` of the track long but never under 4 pt, in
/// the accent colour when highlighted.
///
/// A bar starts at its 4 pt minimum and, 0.05 s after it is first shown, grows to its length
/// with the standard curve (at once with Reduce Motion); later changes of the fraction move with
/// the motion they are given. Main thread only.
class Bar : public QWidget {
public:
    static constexpr double kHeight = 6;
    static constexpr double kMinimumFill = 4;

    /// `fraction` is clamped to 0 … 1; a non-finite one counts as 0.
    Bar(double fraction, bool highlight, QWidget* parent = nullptr);
    ~Bar() override;

    void setFraction(double fraction, const controls::Motion& motion);
    void setHighlight(bool highlight);

    double fraction() const { return m_target; }
    bool highlight() const { return m_highlight; }
    bool isShown() const { return m_shown; }
    /// The filled capsule's width now, part-way through a motion.
    double filledWidth() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void grow();

    double m_target;
    bool m_highlight;
    bool m_shown = false;
    controls::AnimatedValue m_drawn;
    std::shared_ptr<platform::WorkItem> m_pendingGrowth;
};

} // namespace profile

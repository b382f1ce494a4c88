#pragma once

#include "controls/AnimatedValue.h"
#include "profile/page/ShootingTimes.h"
#include "profile/stats/PeriodStats.h"

#include <QWidget>

#include <array>

namespace profile {

/// The body of the "When you shoot" section: a 24-bar chart of the hours at which the period's
/// photos were taken under a sentence naming the busiest hour, and beside it a 240-point column
/// of 7 weekday bars, Monday to Sunday, under the busiest weekday. Peak bars are in the accent
/// colour; the other hour bars are tinted by the light of the day. Hovering an hour bar names its
/// hour and count. New figures move the bars to their heights with the standard ease-out (at once
/// with reduce motion); the sentences change at once. They wrap when narrow, so the height follows
/// the width. Main thread only.
class WhenYouShoot : public QWidget {
public:
    /// Short weekday labels, index 0 Sunday, like the weekday counts.
    using DayLabels = std::array<QString, 7>;
    /// "Sun", "Mon", … "Sat".
    static DayLabels shortDayLabels();

    explicit WhenYouShoot(const PeriodStats& stats, QWidget* parent = nullptr);
    WhenYouShoot(const PeriodStats& stats, DayLabels days, QWidget* parent = nullptr);

    /// Shows another period's figures, moving the bars there.
    void setStats(const PeriodStats& stats);

    QString hourSentence() const { return busiestHourSentence(m_hours); }
    QString weekdaySentence() const { return busiestWeekdaySentence(m_weekdays); }
    /// The bars as drawn now (mid-animation, where they are at the moment).
    QRectF hourBarRect(int hour) const;
    /// `weekday` indexes like the counts: 0 Sunday … 6 Saturday.
    QRectF weekdayBarRect(int weekday) const;
    QColor hourBarColor(int hour) const;
    QColor weekdayBarColor(int weekday) const;
    /// The hover text at `position`: an hour's "9:00 · 12 photos" over its slot, else empty.
    QString toolTipAt(QPointF position) const;
    bool isAnimating() const { return m_progress.isMoving(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The sentences wrap in a narrow section, moving their chart down.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    static constexpr int kBars = 24 + 7; ///< the hours, then the weekdays by count index
    using Heights = std::array<double, kBars>; ///< points

    struct Geometry;
    Geometry geometry(double width) const;
    double sentenceHeight(const QString& text, double width) const;
    Heights targetHeights() const;
    /// A bar's height in points as drawn now.
    double shownPoints(int bar) const;
    QRectF hourSlot(const Geometry& layout, int hour) const;
    QRectF weekdaySlot(const Geometry& layout, int weekday) const;
    void paintHours(QPainter& painter, const Geometry& layout) const;
    void paintWeekdays(QPainter& painter, const Geometry& layout) const;

    DayLabels m_days;
    HourCounts m_hours{};
    WeekdayCounts m_weekdays{};
    Heights m_from{};
    Heights m_to{};
    controls::AnimatedValue m_progress; ///< 0 at `m_from`, 1 at `m_to`
};

} // namespace profile

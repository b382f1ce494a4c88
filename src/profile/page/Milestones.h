#pragma once

#include "profile/stats/PeriodStats.h"
#include "profile/stats/ProfileStats.h"
#include "profile/stats/StatsCalendar.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

namespace profile {

/// One achievement of the milestones grid: a bold value over a short label, beside a symbol.
struct MilestoneItem {
    QString label;
    QString value;
    QString symbol;
    friend bool operator==(const MilestoneItem&, const MilestoneItem&) = default;
};

/// The milestones in display order: the editing streaks (from 2 days), the period's biggest
/// day of shooting, the year of the oldest photo, the library's photos, the edits, the exports
/// (when any) and the favourites; three to eight items. Years and days are read in `calendar`.
/// Pure.
std::vector<MilestoneItem> milestoneItems(const ProfileStats& stats, const PeriodStats& period,
                                          const StatsCalendar& calendar);

/// The milestones as a grid of rows of three, 14 pt apart both ways. Each cell takes a third
/// of the row (a short last row keeps thirds), with the symbol in the accent colour in a
/// 20 pt frame, then the value (15 pt semibold) over the label (11 pt, secondary), wrapping
/// within the cell. Lays itself out (height for width). Main thread only.
class Milestones : public QWidget {
public:
    static constexpr int kColumns = 3;

    Milestones(const ProfileStats& stats, const PeriodStats& period,
               StatsCalendar calendar = StatsCalendar::current(), QWidget* parent = nullptr);

    void setStats(const ProfileStats& stats, const PeriodStats& period);
    const std::vector<MilestoneItem>& items() const { return m_items; }
    /// The cell of each item at `width`, in item order.
    std::vector<QRectF> cellRects(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cellHeight(const MilestoneItem& item, double cellWidth) const;

    StatsCalendar m_calendar;
    std::vector<MilestoneItem> m_items;
};

} // namespace profile

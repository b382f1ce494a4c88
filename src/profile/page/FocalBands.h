#pragma once

#include "controls/AnimatedValue.h"
#include "profile/stats/PeriodStats.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace controls {
class WrappedText;
}

namespace profile {


/// One column of the focal chart.
struct FocalColumn {
    QString name;
    QString countText; ///< empty for a band without photos
    double barHeight;  ///< points: count × 70 / the largest count, at least 3
    bool accent;       ///< a band with photos that holds the largest count
    friend bool operator==(const FocalColumn&, const FocalColumn&) = default;
};

/// The columns of `stats`' focal bands, in band order. Pure.
std::vector<FocalColumn> focalColumns(const PeriodStats& stats);
/// "50 mm" for the favourite focal length; none without one. Pure.
std::optional<QString> favoriteFocalText(const PeriodStats& stats);

class FocalChart;
class FocalHeadline;

/// The favourite focal length of a period over a column chart of its five focal bands, with a
/// note that the lengths are full-frame equivalents where the camera records them. Lays itself
/// out (height for width); `setStats` moves the columns with the motion given. Main thread only.
class FocalBands : public QWidget {
public:
    explicit FocalBands(const PeriodStats& stats, QWidget* parent = nullptr);

    void setStats(const PeriodStats& stats, const controls::Motion& motion);

    bool showsHeadline() const;
    const FocalChart& chart() const { return *m_chart; }

private:
    FocalHeadline* m_headline;
    FocalChart* m_chart;
    controls::WrappedText* m_note;
};

} // namespace profile

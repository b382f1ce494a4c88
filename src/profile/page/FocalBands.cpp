/*
 * Turns the focal band counts of a period into chart columns and shows them between a headline and
 * a fixed note. The two free functions do the conversion, and the widget passes their results to
 * its children both at construction and on each update. Bar heights are relative to the fullest
 * band of the same period, so they cannot be compared across periods.
 */
#include "profile/page/FocalBands.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "profile/page/FocalChart.h"
#include "profile/page/FocalHeadline.h"
#include "profile/page/PageLook.h"
#include "controls/WrappedText.h"
#include "profile/stats/ProfileFormats.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kBlockSpacing = 12;
const char* const kNote = "Full-frame equivalent where your camera records it.";

} // namespace

std::vector<FocalColumn> focalColumns(const PeriodStats& stats)
{
    std::int64_t largest = 0;
    for (const auto& band : stats.focalBands)
        largest = std::max(largest, band.count);
    // At least 1, so a period whose bands are all empty does not divide by zero.
    const double top = double(std::max<std::int64_t>(largest, 1));
    std::vector<FocalColumn> columns;
    for (const auto& band : stats.focalBands) {
        // Counts of 0, 5 and 20 give heights of 3, 17.5 and 70. Bands that tie for the largest
        // count are all accented; requiring at least one photo keeps empty bands plain when the
        // largest count is 0.
        columns.push_back({
            .name = band.name,
            .countText = band.count == 0 ? QString() : formatCount(band.count),
            .barHeight = std::max(3.0, double(band.count) * 70.0 / top),
            .accent = band.count >= 1 && band.count == largest,
        });
    }
    return columns;
}

std::optional<QString> favoriteFocalText(const PeriodStats& stats)
{
    if (!stats.favoriteFocal)
        return std::nullopt;
    return QString::number(*stats.favoriteFocal) + QStringLiteral(" mm");
}

FocalBands::FocalBands(const PeriodStats& stats, QWidget* parent)
    : QWidget(parent)
    , m_headline(new FocalHeadline(this))
    , m_chart(new FocalChart(focalColumns(stats), this))
    , m_note(new controls::WrappedText(QString::fromUtf8(kNote), pageFont(10.5), faded(controls::secondaryLabelColor(), 0.8), 0,
                             this))
{
    m_headline->setLength(favoriteFocalText(stats));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(controls::points(kBlockSpacing)));
    column->addWidget(m_headline);
    column->addWidget(m_chart);
    column->addWidget(m_note);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FocalBands::setStats(const PeriodStats& stats, const controls::Motion& motion)
{
    // The headline takes its new text without the motion; only the chart receives it.
    m_headline->setLength(favoriteFocalText(stats));
    m_chart->setColumns(focalColumns(stats), motion);
}

bool FocalBands::showsHeadline() const
{
    // `isHidden` reports the headline's own state; `isVisible` would also be false while a parent
    // is not on screen.
    return !m_headline->isHidden();
}

} // namespace profile

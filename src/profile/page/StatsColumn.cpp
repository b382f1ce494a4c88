#include "profile/page/StatsColumn.h"

#include "controls/FlatSegmented.h"
#include "controls/Points.h"
#include "profile/WelcomeSteps.h"
#include "profile/page/PageTexts.h"
#include "profile/page/ProfilePage.h"
#include "profile/stats/ProfileStats.h"

#include <QLabel>
#include <QVBoxLayout>

namespace profile {

namespace {

constexpr double kBlockSpacingPoints = 26;
constexpr double kPaddingPoints = 28;
constexpr double kPickerHeightPoints = 24;
constexpr double kPickerMaxWidthPoints = 620;

int px(double pt) { return qRound(controls::points(pt)); }

std::vector<controls::FlatSegmented::Option> periodOptions()
{
    std::vector<controls::FlatSegmented::Option> options;
    for (StatsPeriod period : kAllStatsPeriods)
        options.push_back({QVariant::fromValue(static_cast<qint64>(period)), {}, periodTitle(period)});
    return options;
}

} // namespace

StatsColumn::StatsColumn(ProfilePage& page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("stats-column"));
    buildLayout();
}

void StatsColumn::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(px(kPaddingPoints), px(kPaddingPoints), px(kPaddingPoints), px(kPaddingPoints));
    column->setSpacing(px(kBlockSpacingPoints));

    m_picker = new controls::FlatSegmented(periodOptions(), kPickerHeightPoints, this);
    m_picker->setObjectName(QStringLiteral("periods"));
    m_picker->setMaximumWidth(px(kPickerMaxWidthPoints));
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The segments are the periods in order.
    connect(m_picker, &controls::FlatSegmented::selectionChanged, this, [this] {
        const int index = m_picker->selectedIndex();
        if (index >= 0 && index < int(kAllStatsPeriods.size()))
            m_page.setPeriod(kAllStatsPeriods[std::size_t(index)]);
    });
    column->addWidget(m_picker);

    m_summary = secondaryLabel({}, 14, this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    m_details = new QVBoxLayout;
    m_details->setContentsMargins(0, 0, 0, 0);
    m_details->setSpacing(px(kBlockSpacingPoints));
    column->addLayout(m_details);
    column->addStretch(1);
}

void StatsColumn::present(const std::shared_ptr<const ProfileStats>& stats, StatsPeriod period)
{
    m_stats = stats;
    const PeriodStats& shown = stats->periods.at(period);
    m_picker->setSelection(QVariant::fromValue(static_cast<qint64>(period)));
    m_summary->setText(periodSummary(*stats, shown, period));
}

} // namespace profile

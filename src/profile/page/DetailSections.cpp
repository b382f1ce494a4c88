/*
 * Assembles the statistic blocks of a profile page and refreshes them in place. The constructor
 * creates the content widgets, wraps them in titled sections and stacks these in one column, then
 * runs `setStats` once without animation. Later periods take that same route, so no widget is
 * rebuilt. The variant for a period without photos shares the column and milestones helpers.
 */
#include "profile/page/DetailSections.h"

#include "controls/Points.h"
#include "profile/page/EmptyPeriod.h"
#include "profile/page/FocalBands.h"
#include "profile/page/Milestones.h"
#include "profile/page/PageLook.h"
#include "profile/page/RankedBars.h"
#include "profile/page/Signature.h"
#include "profile/page/StatSection.h"
#include "profile/page/WhenYouShoot.h"
#include "profile/stats/Insights.h"
#include "profile/stats/ProfileStats.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace profile {

namespace {

constexpr double kBlockSpacingPoints = 26;
constexpr double kPairSpacingPoints = 18;

QVBoxLayout* blockColumn(QWidget& owner)
{
    // Passing the owner to the constructor installs the column as its layout. A widget takes only
    // one layout, so this runs once per owner.
    auto* column = new QVBoxLayout(&owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(kBlockSpacingPoints));
    return column;
}

/// Two sections side by side, top-aligned, sharing the width.
QHBoxLayout* pairRow(StatSection* leading, StatSection* trailing)
{
    // The row starts without a parent; the caller's `addLayout` hands it to the column.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(kPairSpacingPoints));
    // Equal stretch factors split the width evenly, and the top alignment keeps the shorter
    // section from being stretched to the height of the taller one.
    row->addWidget(leading, 1, Qt::AlignTop);
    row->addWidget(trailing, 1, Qt::AlignTop);
    return row;
}

StatSection* milestonesSection(Milestones* milestones, QWidget* parent)
{
    return new StatSection(QStringLiteral("Milestones"), QStringLiteral("flag"), std::nullopt, milestones, parent);
}

} // namespace

DetailSections::DetailSections(const PeriodStats& period, const ProfileStats& stats, QWidget* parent)
    : QWidget(parent)
    , m_cameras(new RankedBars(period.cameras, QStringLiteral("photos"), QStringLiteral("Favourite camera")))
    , m_lenses(new RankedBars(period.lenses, QStringLiteral("photos"), QStringLiteral("Favourite lens")))
    , m_focal(new FocalBands(period))
    , m_signature(new Signature(period))
    , m_times(new WhenYouShoot(period))
    , m_milestones(new Milestones(stats, period))
{
    setObjectName(QStringLiteral("detail-sections"));
    auto* column = blockColumn(*this);
    // One statement per section: `m_sections` keeps the order they are made in.
    StatSection* cameras = addSection("Cameras", "camera", m_cameras);
    StatSection* lenses = addSection("Lenses", "circle.circle", m_lenses);
    column->addLayout(pairRow(cameras, lenses));
    StatSection* focal = addSection("Focal lengths", "scope", m_focal);
    StatSection* signature = addSection("Your signature settings", "dial.medium", m_signature);
    column->addLayout(pairRow(focal, signature));
    column->addWidget(addSection("When you shoot", "clock", m_times));
    // This section comes from the helper shared with `EmptyPeriodDetails`, so it has to be
    // recorded by hand. It goes in last, which leaves the positions of the sections before it
    // untouched.
    m_sections.push_back(milestonesSection(m_milestones, this));
    column->addWidget(m_sections.back());
    // The sections were created with no insight; this call supplies the sentences, and the
    // immediate motion keeps the first display from animating.
    setStats(period, stats, controls::Motion::immediate());
}

StatSection* DetailSections::addSection(const char* title, const char* symbol, QWidget* content)
{
    auto* section = new StatSection(QString::fromUtf8(title), QString::fromUtf8(symbol), std::nullopt, content, this);
    // The order of calls becomes the index order that `setStats` relies on.
    m_sections.push_back(section);
    return section;
}

void DetailSections::setStats(const PeriodStats& period, const ProfileStats& stats, const controls::Motion& motion)
{
    // Only the two rankings and the focal chart receive the motion; the other contents are updated
    // without one.
    m_cameras->setItems(period.cameras, motion);
    m_lenses->setItems(period.lenses, motion);
    m_focal->setStats(period, motion);
    m_signature->setStats(period);
    m_times->setStats(period);
    m_milestones->setStats(stats, period);
    // These indices follow the order of creation in the constructor: 0 cameras, 1 lenses, 2 focal
    // lengths, 3 signature. Creating the sections in another order would put a sentence under the
    // wrong title. Entries 4 and 5 get no insight.
    m_sections[0]->setInsight(cameraInsight(period));
    m_sections[1]->setInsight(lensInsight(period));
    m_sections[2]->setInsight(focalInsight(period.favoriteFocal));
    m_sections[3]->setInsight(habitsInsight(period));
}

EmptyPeriodDetails::EmptyPeriodDetails(StatsPeriod period, const PeriodStats& shown, const ProfileStats& stats,
                                       QWidget* parent)
    : QWidget(parent), m_note(new EmptyPeriod(period, this)), m_milestones(new Milestones(stats, shown))
{
    setObjectName(QStringLiteral("empty-period-details"));
    auto* column = blockColumn(*this);
    column->addWidget(m_note);
    column->addWidget(milestonesSection(m_milestones, this));
}

void EmptyPeriodDetails::setStats(StatsPeriod period, const PeriodStats& shown, const ProfileStats& stats)
{
    // The note returns early when the period is unchanged, while the milestones are passed the new
    // figures on each call.
    m_note->setPeriod(period);
    m_milestones->setStats(stats, shown);
}

} // namespace profile

/*
 * Assembles the statistics column: a period picker, a summary line, four tiles and the details
 * below. Control runs in a loop through the page: a choice in the picker calls setPeriod() on the
 * page, and the column changes its figures only when present() is called with stats and a period.
 * The constructor therefore builds the tiles with zeros, and no details exist until the first
 * present(). After that, widgets are updated in place rather than rebuilt.
 */
#include "profile/page/StatsColumn.h"

#include "controls/FlatSegmented.h"
#include "controls/Points.h"
#include "profile/WelcomeSteps.h"
#include "profile/page/DetailSections.h"
#include "profile/page/PageLook.h"
#include "profile/page/PageTexts.h"
#include "profile/page/ProfilePage.h"
#include "profile/page/StatTile.h"
#include "profile/stats/ProfileStats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace profile {

namespace {

constexpr double kColumnBlockSpacingPoints = 26;
constexpr double kColumnPaddingPoints = 28;
constexpr double kPickerHeightPoints = 24;
constexpr double kPickerMaxWidthPoints = 620;
constexpr double kTileSpacingPoints = 14;

/// What one tile shows of a period.
struct TileFigures {
    std::int64_t value;
    std::optional<std::int64_t> before;
    std::optional<QString> note;
};

/// Taken, edited, exported and favourites, in tile order.
std::array<TileFigures, 4> tileFigures(const PeriodStats& shown)
{
    // Without a previous interval the first three tiles get no figure to compare with. Favourites
    // never get one; they carry a note set against the photos taken instead.
    const auto& previous = shown.previous;
    return {{
        {shown.taken, previous ? std::optional(previous->taken) : std::nullopt, std::nullopt},
        {shown.edited, previous ? std::optional(previous->edited) : std::nullopt, std::nullopt},
        {shown.exported, previous ? std::optional(previous->exported) : std::nullopt, exportNote(shown.exportSessions)},
        {shown.favorites, std::nullopt, keeperNote(shown.favorites, shown.taken)},
    }};
}

std::vector<controls::FlatSegmented::Option> periodOptions()
{
    std::vector<controls::FlatSegmented::Option> options;
    // Each option's value is the period as a qint64, the same form present() passes to
    // setSelection(); the two must stay alike for the selection to be found.
    for (StatsPeriod period : kAllStatsPeriods)
        options.push_back({QVariant::fromValue(static_cast<qint64>(period)), {}, periodTitle(period)});
    return options;
}

} // namespace

// Keeps a reference to the page, which must outlive the column.
StatsColumn::StatsColumn(ProfilePage& page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("stats-column"));
    buildLayout();
}

void StatsColumn::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(px(kColumnPaddingPoints), px(kColumnPaddingPoints), px(kColumnPaddingPoints), px(kColumnPaddingPoints));
    column->setSpacing(px(kColumnBlockSpacingPoints));

    m_picker = new controls::FlatSegmented(periodOptions(), kPickerHeightPoints, this);
    m_picker->setObjectName(QStringLiteral("periods"));
    m_picker->setMaximumWidth(px(kPickerMaxWidthPoints));
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The segments are the periods in order.
    connect(m_picker, &controls::FlatSegmented::selectionChanged, this, [this] {
        const int index = m_picker->selectedIndex();
        // An index outside the list, such as -1, asks the page for nothing.
        if (index >= 0 && index < int(kAllStatsPeriods.size()))
            m_page.setPeriod(kAllStatsPeriods[std::size_t(index)]);
    });
    column->addWidget(m_picker);

    m_summary = secondaryLabel({}, 14, this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(px(kTileSpacingPoints));
    // Listed in the order of tileFigures(), because presentTiles() pairs tiles and figures by
    // index. A tile added, removed or moved here needs the same change there.
    const struct {
        const char* title;
        const char* symbol;
    } kinds[] = {{"Taken", "camera.shutter.button"}, {"Edited", "slider.horizontal.3"}, {"Exported", "bolt.fill"},
                 {"Favourites", "heart.fill"}};
    for (const auto& kind : kinds) {
        auto* tile = new StatTile(QString::fromUtf8(kind.title), QString::fromUtf8(kind.symbol), 0, std::nullopt,
                                  StatsPeriod::thisWeek, std::nullopt, this);
        m_tiles.push_back(tile);
        // Equal stretch factors share the spare width evenly among the tiles.
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);

    // Starts empty and sits above the final stretch, so details added later land directly under
    // the tiles.
    m_details = new QVBoxLayout;
    m_details->setContentsMargins(0, 0, 0, 0);
    m_details->setSpacing(px(kColumnBlockSpacingPoints));
    column->addLayout(m_details);
    column->addStretch(1);
}

void StatsColumn::present(const std::shared_ptr<const ProfileStats>& stats, StatsPeriod period)
{
    // The column keeps a share of the stats, so they stay alive after the caller lets go. The
    // pointer must not be null, as it is dereferenced on the next line.
    m_stats = stats;
    const PeriodStats& shown = stats->periods.at(period);
    m_picker->setSelection(QVariant::fromValue(static_cast<qint64>(period)));
    m_summary->setText(periodSummary(*stats, shown, period));
    presentTiles(shown, period);
    presentDetails(*stats, shown, period);
}

// Null until the first present(). isVisibleTo(this) asks whether the widget would show if the
// column did, so the answer holds even while the column itself is off screen.
QWidget* StatsColumn::details() const
{
    if (m_sections && m_sections->isVisibleTo(this))
        return m_sections;
    if (m_emptyDetails && m_emptyDetails->isVisibleTo(this))
        return m_emptyDetails;
    return nullptr;
}

void StatsColumn::presentTiles(const PeriodStats& shown, StatsPeriod period)
{
    const auto figures = tileFigures(shown);
    // Tiles and figures both number four, so the index is valid for each.
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValues(figures[i].value, figures[i].before, period, figures[i].note, valueMotion());
}

// Picks between two kinds of details by whether the period has any photos taken. Say a week with 0
// photos comes first: the empty details are built. A month with 40 then builds the sections and
// hides the empty details, and going back to the week reuses the first widget with new figures.
void StatsColumn::presentDetails(const ProfileStats& stats, const PeriodStats& shown, StatsPeriod period)
{
    // Each kind of details is built once and then shows other figures in place, so bars move.
    const bool empty = shown.taken == 0;
    if (empty && !m_emptyDetails) {
        m_emptyDetails = new EmptyPeriodDetails(period, shown, stats, this);
        m_details->addWidget(m_emptyDetails);
    } else if (empty) {
        m_emptyDetails->setStats(period, shown, stats);
    }
    if (!empty && !m_sections) {
        m_sections = new DetailSections(shown, stats, this);
        m_details->addWidget(m_sections);
    } else if (!empty) {
        // Motion is passed only when the sections already exist; freshly built ones take their
        // figures through the constructor.
        m_sections->setStats(shown, stats, valueMotion());
    }
    // Either widget may not have been built yet, hence the null checks. Setting both from the same
    // flag leaves exactly one kind showing.
    if (m_emptyDetails)
        m_emptyDetails->setVisible(empty);
    if (m_sections)
        m_sections->setVisible(!empty);
}

} // namespace profile

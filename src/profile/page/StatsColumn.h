#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace controls {
class FlatSegmented;
}

namespace profile {

class DetailSections;
class EmptyPeriodDetails;
class ProfilePage;
class StatTile;
struct PeriodStats;
struct ProfileStats;
enum class StatsPeriod : std::int64_t;

/// The figures of the chosen period, top to bottom 26 pt apart inside 28 pt of padding: the
/// period picker (at most 620 pt wide), the summary sentence, the four count tiles, and the
/// details (for a period without shots the empty-period note and the milestones, otherwise the
/// detail sections). Choosing a period sets the page's period; the page then presents the
/// figures again. Main thread only.
class StatsColumn final : public QWidget {
    Q_OBJECT
public:
    StatsColumn(ProfilePage& page, QWidget* parent = nullptr);

    /// Shows `period` of `stats`, which holds it.
    void present(const std::shared_ptr<const ProfileStats>& stats, StatsPeriod period);

    controls::FlatSegmented& picker() const { return *m_picker; }
    QLabel& summary() const { return *m_summary; }
    /// Taken, edited, exported, favourites.
    const std::vector<StatTile*>& tiles() const { return m_tiles; }
    /// The details shown now: the detail sections, or for a period without shots the
    /// empty-period note with the milestones. Null before the first figures.
    QWidget* details() const;

private:
    void buildLayout();
    void presentTiles(const PeriodStats& shown, StatsPeriod period);
    void presentDetails(const ProfileStats& stats, const PeriodStats& shown, StatsPeriod period);

    ProfilePage& m_page;
    controls::FlatSegmented* m_picker = nullptr;
    QLabel* m_summary = nullptr;
    QVBoxLayout* m_details = nullptr;
    std::vector<StatTile*> m_tiles;
    DetailSections* m_sections = nullptr;
    EmptyPeriodDetails* m_emptyDetails = nullptr;
    std::shared_ptr<const ProfileStats> m_stats;
};

} // namespace profile

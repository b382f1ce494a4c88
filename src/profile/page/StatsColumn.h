#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace controls {
class FlatSegmented;
}

namespace profile {

class ProfilePage;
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

private:
    void buildLayout();

    ProfilePage& m_page;
    controls::FlatSegmented* m_picker = nullptr;
    QLabel* m_summary = nullptr;
    QVBoxLayout* m_details = nullptr;
    std::shared_ptr<const ProfileStats> m_stats;
};

} // namespace profile

#pragma once

#include "controls/AnimatedValue.h"
#include "profile/stats/StatsPeriod.h"

#include <QWidget>

#include <vector>

namespace profile {

class EmptyPeriod;
class FocalBands;
class Milestones;
class RankedBars;
class Signature;
class StatSection;
class WhenYouShoot;
struct PeriodStats;
struct ProfileStats;

/// The lower half of the profile page for a period with shots, 26 pt between its blocks:
/// cameras beside lenses, focal lengths beside the signature settings (each pair 18 pt apart,
/// top-aligned, sharing the width), then when you shoot, then the milestones. Four sections carry
/// an insight sentence under their title.
///
/// `setStats` shows another period in place: bars and counts move with the motion given.
/// Main thread only.
class DetailSections final : public QWidget {
public:
    DetailSections(const PeriodStats& period, const ProfileStats& stats, QWidget* parent = nullptr);

    void setStats(const PeriodStats& period, const ProfileStats& stats, const controls::Motion& motion);

    /// The sections in order: cameras, lenses, focal lengths, signature, when you shoot, milestones.
    const std::vector<StatSection*>& sections() const { return m_sections; }

private:
    StatSection* addSection(const char* title, const char* symbol, QWidget* content);

    RankedBars* m_cameras;
    RankedBars* m_lenses;
    FocalBands* m_focal;
    Signature* m_signature;
    WhenYouShoot* m_times;
    Milestones* m_milestones;
    std::vector<StatSection*> m_sections;
};

/// The lower half for a period without shots: the empty-period note over the milestones
/// section, 26 pt apart. Main thread only.
class EmptyPeriodDetails final : public QWidget {
public:
    EmptyPeriodDetails(StatsPeriod period, const PeriodStats& shown, const ProfileStats& stats, QWidget* parent = nullptr);
    void setStats(StatsPeriod period, const PeriodStats& shown, const ProfileStats& stats);

private:
    EmptyPeriod* m_note;
    Milestones* m_milestones;
};

} // namespace profile

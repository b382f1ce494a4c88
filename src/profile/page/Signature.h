#pragma once

#include "profile/stats/PeriodStats.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace profile {

class FlowLayout;
class PageText;
class SettingCells;
class StyleCapsule;

/// The body of the "Your signature settings" section: the period's typical aperture, shutter time
/// and ISO in three cells, the share of RAW files, and its style tags as wrapping capsules whose
/// reasons show on hover. The RAW line appears only with a share, the style block only with tags.
/// Its height follows its width (the capsules wrap). Main thread only.
class Signature : public QWidget {
public:
    explicit Signature(const PeriodStats& stats, QWidget* parent = nullptr);

    /// Shows another period's figures in place.
    void setStats(const PeriodStats& stats);

    const SettingCells& cells() const { return *m_cells; }
    /// The RAW line; hidden without a share.
    const PageText& rawLine() const { return *m_rawLine; }
    /// "Your style"; hidden without tags.
    const PageText& styleTitle() const { return *m_styleTitle; }
    /// The capsules, in the order of the tags.
    std::vector<const StyleCapsule*> capsules() const;

private:
    void buildLayout();
    void showTags(const std::vector<StyleTag>& tags);

    SettingCells* m_cells = nullptr;
    PageText* m_rawLine = nullptr;
    PageText* m_styleTitle = nullptr;
    QWidget* m_flowHost = nullptr;
    FlowLayout* m_flow = nullptr;
    std::vector<StyleTag> m_tags;
};

} // namespace profile

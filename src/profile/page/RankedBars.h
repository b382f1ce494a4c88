#pragma once

#include "controls/AnimatedValue.h"
#include "profile/stats/PeriodStats.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace controls {
class WrappedText;
}

namespace profile {


/// One shown row of a ranking.
struct RankedRow {
    QString name;
    QString figures;   ///< "12 · 40%": the count and its share of all items
    double fraction;   ///< count / the first item's count
    bool highlight;    ///< the first row
    bool crowned;      ///< the first row when at least two items compete
    friend bool operator==(const RankedRow&, const RankedRow&) = default;
};

/// What a ranking shows: up to five rows and, below them, "and N more" for the rest; or, with no
/// items at all, only the empty text ("No metadata for these photos" for the unit "photos").
struct RankedBarsContent {
    std::vector<RankedRow> rows;
    std::optional<QString> more;
    std::optional<QString> empty;
};

/// The rows of `items` (already ranked, most first) in `unit`. Shares are of the sum over all
/// items, not only the shown five. Pure.
RankedBarsContent rankedBarsContent(const std::vector<PeriodStats::Count>& items, const QString& unit);

class RankedRowView;

/// The most used names of a ranking (the cameras or lenses of a period), each with its count,
/// share and a `Bar`, 10 pt apart; the leader wears a star whose tooltip is `crown`.
///
/// `setItems` updates in place: a row keeps its bar by name, so a name present before and
/// after moves its bar under the given motion, and a new name's bar grows in. Lays itself
/// out (height for width). Main thread only.
class RankedBars : public QWidget {
public:
    static constexpr int kShownRows = 5;

    RankedBars(std::vector<PeriodStats::Count> items, QString unit, QString crown, QWidget* parent = nullptr);

    void setItems(std::vector<PeriodStats::Count> items, const controls::Motion& motion);
    const std::vector<PeriodStats::Count>& items() const { return m_items; }

    /// The row views in shown order.
    std::vector<const RankedRowView*> rows() const;
    /// The text under the rows ("and 2 more"), or the empty text; none when neither shows.
    std::optional<QString> footnote() const;

private:
    void rebuild(const controls::Motion& motion);

    std::vector<PeriodStats::Count> m_items;
    QString m_unit;
    QString m_crown;
    QVBoxLayout* m_column;
    std::vector<RankedRowView*> m_rows;
    controls::WrappedText* m_footnote;
};

} // namespace profile

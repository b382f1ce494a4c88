/*
 * Turns a ranked list of counts into row texts and bar fractions with a pure function, then fits
 * the row views to the result. The constructor and `setItems` both store the list first and then
 * call `rebuild`, which reads it from `m_items`. The views are children of this widget, and
 * `m_rows` holds them in shown order.
 */
#include "profile/page/RankedBars.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "profile/page/PageLook.h"
#include "profile/page/RankedRowView.h"
#include "controls/WrappedText.h"
#include "profile/stats/ProfileFormats.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kRowSpacing = 10;

QString emptyText(const QString& unit)
{
    // Units other than "photos" name themselves: "lenses" gives "No lenses for these photos".
    const QString what = unit == QStringLiteral("photos") ? QStringLiteral("metadata") : unit;
    return QStringLiteral("No ") + what + QStringLiteral(" for these photos");
}

} // namespace

RankedBarsContent rankedBarsContent(const std::vector<PeriodStats::Count>& items, const QString& unit)
{
    RankedBarsContent content;
    if (items.empty()) {
        content.empty = emptyText(unit);
        return content;
    }
    std::int64_t sum = 0;
    for (const auto& item : items)
        sum += item.count;
    // At least 1, so that counts that are all zero give 0% instead of a division by zero.
    const double total = double(std::max<std::int64_t>(sum, 1));
    // The first count is the scale of the bars. The list must come most first, or a later fraction
    // would exceed 1.
    const double top = double(std::max<std::int64_t>(items.front().count, 1));
    const std::size_t shown = std::min<std::size_t>(items.size(), RankedBars::kShownRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& item = items[i];
        // Counts of 12, 10 and 8 sum to 30 and give 40%, 33% and 27%, with fractions 1, 0.83 and
        // 0.67. Each share is rounded by itself, so the shown ones need not add up to 100: three
        // equal counts give 33% each.
        const auto share = std::llround(double(item.count) / total * 100.0);
        content.rows.push_back({
            .name = item.name,
            .figures = formatCount(item.count) + QStringLiteral(" · ") + QString::number(share) + QLatin1Char('%'),
            .fraction = double(item.count) / top,
            .highlight = i == 0,
            .crowned = i == 0 && items.size() >= 2,
        });
    }
    if (items.size() > shown)
        content.more = QStringLiteral("and %1 more").arg(qlonglong(items.size() - shown));
    return content;
}

RankedBars::RankedBars(std::vector<PeriodStats::Count> items, QString unit, QString crown, QWidget* parent)
    : QWidget(parent)
    , m_unit(std::move(unit))
    , m_crown(std::move(crown))
    , m_column(new QVBoxLayout(this))
    , m_footnote(new controls::WrappedText({}, pageFont(11), controls::secondaryLabelColor(), 0, this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(int(controls::points(kRowSpacing)));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_items = std::move(items);
    rebuild(controls::Motion::immediate());
}

void RankedBars::setItems(std::vector<PeriodStats::Count> items, const controls::Motion& motion)
{
    // An equal list leaves the rows alone, along with any motion they are in.
    if (items == m_items)
        return;
    m_items = std::move(items);
    rebuild(motion);
}

void RankedBars::rebuild(const controls::Motion& motion)
{
    const RankedBarsContent content = rankedBarsContent(m_items, m_unit);
    // Rows are known by name: a name that stays keeps its bar, which then moves instead of
    // growing afresh.
    std::vector<RankedRowView*> kept;
    for (const RankedRow& row : content.rows) {
        auto same = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&](RankedRowView* view) { return view && view->row().name == row.name; });
        // A view that is taken over leaves null in its old slot. A name that occurs twice
        // therefore gets two views, and the loop below deletes only what was not reused.
        if (same != m_rows.end()) {
            (*same)->setRow(row, motion);
            kept.push_back(*same);
            *same = nullptr;
        } else {
            kept.push_back(new RankedRowView(row, m_crown, this));
        }
    }
    for (RankedRowView* gone : m_rows)
        delete gone;
    m_rows = std::move(kept);

    // Deleting a layout item leaves its widget alive. The layout is emptied and refilled because
    // kept rows may have changed rank and the footnote must come last.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (RankedRowView* view : m_rows) {
        m_column->addWidget(view);
        // A child added to a parent already on screen stays hidden until it is shown.
        view->show();
    }
    // At most one of the two is set, and with one to five items neither is, which hides the
    // footnote.
    const std::optional<QString> footnote = content.more ? content.more : content.empty;
    m_footnote->setText(footnote.value_or(QString()));
    m_footnote->setTextFont(pageFont(content.empty ? 12 : 11));
    m_column->addWidget(m_footnote);
    m_footnote->setVisible(footnote.has_value());
}

std::vector<const RankedRowView*> RankedBars::rows() const
{
    return {m_rows.begin(), m_rows.end()};
}

std::optional<QString> RankedBars::footnote() const
{
    // `isHidden` tells whether the label itself was hidden, so the answer is right even before the
    // window is on screen.
    if (m_footnote->isHidden())
        return std::nullopt;
    return m_footnote->text();
}

} // namespace profile

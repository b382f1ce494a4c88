/*
 * Turns profile statistics into short value and label texts and lays them out as a grid of wrapped
 * cells. milestoneItems builds the list in display order, and the widget keeps the result rather
 * than the statistics. cellRects is the single source of geometry: heightForWidth reads its
 * bottoms and paintEvent draws into its rectangles. Measuring and painting must therefore use the
 * same fonts, gaps and text width, or text would overrun its cell.
 */
#include "profile/page/Milestones.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "profile/page/PageLook.h"
#include "controls/WrappedText.h"
#include "profile/stats/ProfileFormats.h"
#include "core/CountPhrase.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

constexpr double kGridSpacing = 14;
constexpr double kSymbolFrame = 20;
constexpr double kMilestoneSymbolPoints = 15;
constexpr double kMilestoneSymbolGap = 10;
constexpr double kValueGap = 2;

QFont valueFont()
{
    return pageFont(15, QFont::DemiBold);
}

QFont milestoneLabelFont()
{
    return pageFont(11);
}

QString days(std::int64_t count)
{
    return core::countPhrase(count, u"day", u"days");
}

QString photosOfDay(std::int64_t count)
{
    return core::countPhrase(count, u"photo", u"photos", core::Digits::grouped);
}

/// A label under a bare count names what is counted in the number the count asks for:
/// "1" above "favourite", "2" above "favourites".
QString milestoneLabel(std::int64_t count, QStringView one, QStringView many)
{
    return core::nounForCount(count, one, many).toString();
}

} // namespace

std::vector<MilestoneItem> milestoneItems(const ProfileStats& stats, const PeriodStats& period,
                                          const StatsCalendar& calendar)
{
    std::vector<MilestoneItem> items;
    if (stats.currentStreak >= 2)
        items.push_back({"days in a row with an edit", days(stats.currentStreak), "flame.fill"});
    if (stats.longestStreak >= 2)
        items.push_back({"longest editing streak", days(stats.longestStreak), "trophy.fill"});
    // The day is formatted in the calendar's own zone, since another zone could turn the same
    // instant into the neighbouring date. The value reads like "12 photos on 3 May 2024".
    if (const auto& busiest = period.busiestDay) {
        items.push_back({"biggest day of shooting",
                         photosOfDay(busiest->count) + QStringLiteral(" on ")
                             + formatProfileDate(busiest->day, QStringLiteral("d MMMM yyyy"), calendar.zone()),
                         "sparkles"});
    }
    if (stats.shootingSince) {
        items.push_back({"oldest photo in your library",
                         QStringLiteral("Shooting since ") + QString::number(calendar.year(*stats.shootingSince)),
                         "hourglass"});
    }
    items.push_back({milestoneLabel(stats.libraryPhotos, u"photo in your library", u"photos in your library"),
                     formatCount(stats.libraryPhotos), "photo.stack"});
    // This item is added even at zero, as are the library's photos and the favourites, so the grid
    // has at least one full row. Its label contains no noun that depends on the count.
    items.push_back({"edited, all time", formatCount(stats.editedEver), "slider.horizontal.3"});
    if (stats.exportedEver > 0)
        items.push_back({"exported with Vellomarine", formatCount(stats.exportedEver), "bolt.fill"});
    items.push_back({milestoneLabel(stats.favorites, u"favourite", u"favourites"), formatCount(stats.favorites), "heart.fill"});
    return items;
}

// The items are built from m_calendar, not from the parameter, which has already been moved from.
// This relies on m_calendar being declared before m_items, because members are initialised in
// declaration order.
Milestones::Milestones(const ProfileStats& stats, const PeriodStats& period, StatsCalendar calendar, QWidget* parent)
    : QWidget(parent)
    , m_calendar(std::move(calendar))
    , m_items(milestoneItems(stats, period, m_calendar))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag on the policy, layouts would not ask heightForWidth and wrapped texts
    // would not get the extra height they need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Milestones::setStats(const ProfileStats& stats, const PeriodStats& period)
{
    auto items = milestoneItems(stats, period, m_calendar);
    // The comparison is on the finished texts, so a change in the statistics that alters none of
    // them costs neither a layout nor a repaint.
    if (items == m_items)
        return;
    m_items = std::move(items);
    // Longer texts or another row can change the height needed for the same width, so the layout
    // has to ask again.
    updateGeometry();
    update();
}

double Milestones::cellHeight(const MilestoneItem& item, double cellWidth) const
{
    // The symbol's frame and gap take 30 pt off the cell, so a cell 200 wide leaves 170 for text
    // at one pixel per point. paintEvent arrives at the same width from the cell's edges.
    const double textWidth = cellWidth - controls::points(kSymbolFrame + kMilestoneSymbolGap);
    return controls::wrappedTextHeight(item.value, valueFont(), textWidth) + controls::points(kValueGap) +
           controls::wrappedTextHeight(item.label, milestoneLabelFont(), textWidth);
}

std::vector<QRectF> Milestones::cellRects(double width) const
{
    const double spacing = controls::points(kGridSpacing);
    // Three columns have two gaps between them: at one pixel per point a width of 628 gives (628 -
    // 28) / 3 = 200. A width smaller than the gaps gives zero, not a negative size.
    const double cellWidth = std::max(0.0, (width - spacing * (kColumns - 1)) / kColumns);
    std::vector<QRectF> cells;
    double top = 0;
    for (std::size_t rowStart = 0; rowStart < m_items.size(); rowStart += kColumns) {
        // The last row may be short: seven items make rows of three, three and one.
        const std::size_t rowEnd = std::min(m_items.size(), rowStart + kColumns);
        double rowHeight = 0;
        for (std::size_t i = rowStart; i < rowEnd; ++i)
            rowHeight = std::max(rowHeight, cellHeight(m_items[i], cellWidth));
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            const double left = double(i - rowStart) * (cellWidth + spacing);
            // Each cell keeps its own height and starts at the row's top. The tallest cell only
            // decides where the next row begins.
            cells.emplace_back(left, top, cellWidth, cellHeight(m_items[i], cellWidth));
        }
        top += rowHeight + spacing;
    }
    return cells;
}

int Milestones::heightForWidth(int width) const
{
    double bottom = 0;
    // Taking the lowest cell bottom leaves out the spacing that cellRects adds after the last row.
    // Every cell is checked because the last item need not be the tallest in its row.
    for (const QRectF& cell : cellRects(width))
        bottom = std::max(bottom, cell.bottom());
    return int(std::ceil(bottom));
}

QSize Milestones::sizeHint() const
{
    const int width = int(controls::points(600));
    return {width, heightForWidth(width)};
}

QSize Milestones::minimumSizeHint() const
{
    const int width = int(controls::points(240));
    // The minimum height is one line of the value font; the full height for a given width comes
    // from heightForWidth.
    return {width, int(std::ceil(QFontMetricsF(valueFont()).height()))};
}

void Milestones::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = controls::accent().resolve(this);
    const QColor primary = primaryText(this);
    const QColor secondary = secondaryText(this);
    const QFontMetricsF valueMetrics(valueFont());
    const double symbol = controls::points(kMilestoneSymbolPoints);
    // cellRects returns one rectangle per item in the same order, which lets the loop index both
    // lists together.
    const auto cells = cellRects(width());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const MilestoneItem& item = m_items[i];
        const QRectF cell = cells[i];
        // The symbol centres on the value's first line, in its 20 pt frame.
        const double frame = controls::points(kSymbolFrame);
        // A 15 pt symbol in the 20 pt frame sits 2.5 pt in from the left. Vertically it uses the
        // height of one line, so a value that wraps does not pull it down.
        const QRectF glyph(cell.left() + (frame - symbol) / 2, cell.top() + (valueMetrics.height() - symbol) / 2,
                           symbol, symbol);
        controls::paintSymbol(painter, item.symbol, glyph, accent);

        const double textLeft = cell.left() + frame + controls::points(kMilestoneSymbolGap);
        const double textWidth = cell.right() - textLeft;
        const double valueHeight = controls::wrappedTextHeight(item.value, valueFont(), textWidth);
        controls::paintWrappedText(painter, QRectF(textLeft, cell.top(), textWidth, valueHeight), item.value, valueFont(),
                         primary);
        // The label starts below the value's measured height, so it moves down when the value
        // wraps. What remains of the cell is the label height that cellHeight added.
        const double labelTop = cell.top() + valueHeight + controls::points(kValueGap);
        controls::paintWrappedText(painter, QRectF(textLeft, labelTop, textWidth, cell.bottom() - labelTop), item.label,
                         milestoneLabelFont(), secondary);
    }
}

} // namespace profile

/*
 * Lays out, paints and animates two bar charts side by side. `geometry` turns a width into
 * positions, and painting, hover text and the height for a width all start from it, so they agree.
 * Bar heights are kept apart from that: `m_from` and `m_to` hold two sets of 31 heights, and
 * `m_progress` says how far the bars have moved between them. `setStats` has to capture the
 * heights on show before it replaces the counts and targets. Sentences, colours and hover text
 * read the current counts and do not wait for the move.
 */
#include "profile/page/WhenYouShoot.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "profile/page/PageText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

// Lengths are in points and go through `controls::points` before they meet widget coordinates; the
// two font sizes go to `pageFont` as they are.
constexpr double kColumnGap = 28;
constexpr double kWeekdayColumnWidth = 240;
constexpr double kRowGap = 8;
constexpr double kHourBarGap = 3;
constexpr double kHourBarRadius = 2;
constexpr double kWeekdayChartHeight = 82;
constexpr double kWeekdayBarGap = 6;
constexpr double kWeekdayBarRadius = 3;
constexpr double kBarToDayLabel = 4;
constexpr double kSentencePoints = 13;
constexpr double kSmallPoints = 9.5;
constexpr double kTintOpacity = 0.75;
constexpr double kDaytimeOpacity = 0.32;
constexpr double kWeekdayOpacity = 0.3;
// Narrow enough to sit in the page's narrowest card, wide enough that 24 bars stay bars.
constexpr double kMinimumHoursWidth = 120;
constexpr double kPreferredHoursWidth = 420;
// Sentences wrap rather than lose their end (the busiest hour) in a narrow card.
constexpr int kSentenceFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QColor daylight(double red, double green, double blue) { return QColor::fromRgbF(red, green, blue, kTintOpacity); }

QColor colorOf(HourTint which, const QWidget* widget)
{
    switch (which) {
    case HourTint::peak:
        return controls::accent().resolve(widget);
    case HourTint::earlyMorning:
        return daylight(0.95, 0.72, 0.35);
    case HourTint::daytime:
        return controls::withOpacity(controls::labelColor().resolve(widget), kDaytimeOpacity);
    case HourTint::evening:
        return daylight(0.93, 0.5, 0.3);
    case HourTint::night:
        return daylight(0.38, 0.42, 0.75);
    }
    // An invalid colour, reached when `which` holds a number that no enumerator has.
    return {};
}

void fillBar(QPainter& painter, const QRectF& bar, double radius, const QColor& color)
{
    QPainterPath path;
    // Qt limits the radii to half the bar's width and height, so a bar shorter than two radii
    // still gets a proper outline.
    path.addRoundedRect(bar, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

/// Where everything sits at the widget's width; y grows downwards from the top.
struct WhenYouShoot::Geometry {
    double hoursWidth = 0;
    double weekdayLeft = 0;
    double hourSentenceHeight = 0;
    double weekdaySentenceHeight = 0;
    // The two charts have separate tops because their sentences can wrap to different numbers of
    // lines.
    double hourChartTop = 0;
    double weekdayChartTop = 0;
    double hourBarBottom = 0;
    double axisTop = 0;
    double smallHeight = 0;
    // Lies above the chart's lower edge, because the weekday chart's height includes the day
    // labels.
    double weekdayBarBottom = 0;
    double height = 0;
};

WhenYouShoot::DayLabels WhenYouShoot::shortDayLabels()
{
    return {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
}

WhenYouShoot::WhenYouShoot(const PeriodStats& stats, QWidget* parent) : WhenYouShoot(stats, shortDayLabels(), parent) {}

WhenYouShoot::WhenYouShoot(const PeriodStats& stats, DayLabels days, QWidget* parent)
    : QWidget(parent), m_days(std::move(days)), m_hours(stats.hours), m_weekdays(stats.weekdays),
      m_progress(1, [this] { update(); })
{
    // Uses the counts stored by the initializer list. With both ends equal and the progress at 1,
    // the first figures stand at once, without a move.
    m_to = targetHeights();
    m_from = m_to;
    // Not fixed: a layout must be free to give the wrapped height, which exceeds the size hint.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask `heightForWidth`, and wrapped sentences would get
    // no extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WhenYouShoot::setStats(const PeriodStats& stats)
{
    // Presenting the same figures again neither restarts a running move nor triggers a new layout.
    if (stats.hours == m_hours && stats.weekdays == m_weekdays)
        return;
    // A change in the middle of a move starts from where the bars are now.
    for (int bar = 0; bar < kBars; ++bar)
        m_from[std::size_t(bar)] = shownPoints(bar);
    // The counts may change only after the loop above, which needs the old targets and the old
    // progress. For example, a bar halfway from 10 to 50 is captured at 30 and moves on from
    // there.
    m_hours = stats.hours;
    m_weekdays = stats.weekdays;
    m_to = targetHeights();
    updateGeometry(); // a sentence may now wrap differently
    // At 0 the bars stand at the heights just captured, so nothing jumps when the new move begins.
    m_progress.set(0);
    if (controls::reduceMotion())
        m_progress.set(1);
    else
        m_progress.animateTo(1, controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds));
    // Asked for here as well, because sentences and colours can change even where the bar heights
    // do not.
    update();
}

WhenYouShoot::Heights WhenYouShoot::targetHeights() const
{
    Heights heights{};
    // Each chart is scaled by its own counts, so large numbers in one do not flatten the bars of
    // the other.
    const std::int64_t hourScale = chartScale(m_hours);
    for (int hour = 0; hour < 24; ++hour)
        heights[std::size_t(hour)] = barHeightPoints(m_hours[std::size_t(hour)], hourScale);
    const std::int64_t dayScale = chartScale(m_weekdays);
    for (int day = 0; day < 7; ++day)
        heights[std::size_t(24 + day)] = barHeightPoints(m_weekdays[std::size_t(day)], dayScale);
    return heights;
}

double WhenYouShoot::shownPoints(int bar) const
{
    const double progress = m_progress.value();
    const auto index = std::size_t(bar);
    // From 10 to 50 with a progress of 0.25 gives 20.
    return m_from[index] + (m_to[index] - m_from[index]) * progress;
}

/// The height of `text` in the sentence font, wrapped at `width`.
double WhenYouShoot::sentenceHeight(const QString& text, double width) const
{
    // Has to be the font that `paintHours` and `paintWeekdays` use for the sentences, or the
    // measured height would not fit the drawn text.
    const QFontMetrics metrics(pageFont(kSentencePoints, QFont::Medium));
    // The box is far taller than a sentence needs, so only its width shapes the wrapping. That
    // width is at least 1 because the hours column can shrink to 0.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(1, int(width)), 100000), kSentenceFlags, text);
    // Even an empty sentence keeps the height of one line.
    return std::max(wrapped.height(), metrics.height());
}

WhenYouShoot::Geometry WhenYouShoot::geometry(double width) const
{
    using controls::points;
    Geometry layout;
    layout.smallHeight = QFontMetrics(pageFont(kSmallPoints)).height();
    // The weekday column keeps its width and the hours take the rest. At one pixel per point, a
    // width of 688 leaves 688 - 28 - 240 = 420 for the hours, and the weekdays start at 448. Below
    // 268 the hours get 0 instead of a negative width.
    layout.hoursWidth = std::max(0.0, width - points(kColumnGap) - points(kWeekdayColumnWidth));
    layout.weekdayLeft = layout.hoursWidth + points(kColumnGap);
    layout.hourSentenceHeight = sentenceHeight(hourSentence(), layout.hoursWidth);
    layout.weekdaySentenceHeight = sentenceHeight(weekdaySentence(), points(kWeekdayColumnWidth));
    layout.hourChartTop = layout.hourSentenceHeight + points(kRowGap);
    layout.weekdayChartTop = layout.weekdaySentenceHeight + points(kRowGap);
    layout.hourBarBottom = layout.hourChartTop + points(kChartBarPoints);
    layout.axisTop = layout.hourBarBottom + points(kRowGap);
    const double weekdayChartBottom = layout.weekdayChartTop + points(kWeekdayChartHeight);
    // Working up from the chart's lower edge, the day label and its gap come off first; what
    // remains is for the bars.
    layout.weekdayBarBottom = weekdayChartBottom - layout.smallHeight - points(kBarToDayLabel);
    // Either side can be the taller one: the hours end with the axis labels, the weekdays with
    // their chart's lower edge.
    layout.height = std::max(layout.axisTop + layout.smallHeight, weekdayChartBottom);
    return layout;
}

QRectF WhenYouShoot::hourSlot(const Geometry& layout, int hour) const
{
    const double gap = controls::points(kHourBarGap);
    // 24 bars have 23 gaps between them. At one pixel per point, 420 gives (420 - 69) / 24 =
    // 14.625 for each bar, and hour 1 starts at 17.625.
    const double barWidth = std::max(0.0, (layout.hoursWidth - 23 * gap) / 24);
    return {hour * (barWidth + gap), layout.hourChartTop, barWidth, controls::points(kChartBarPoints)};
}

QRectF WhenYouShoot::weekdaySlot(const Geometry& layout, int weekday) const
{
    // Turns a count index into a column on screen. With Monday first, weekday 1 lands in column 0
    // and Sunday, index 0, in column 6.
    const auto column = std::find(kWeekdayDisplayOrder.begin(), kWeekdayDisplayOrder.end(), weekday) -
                        kWeekdayDisplayOrder.begin();
    const double gap = controls::points(kWeekdayBarGap);
    // Seven columns with six gaps: (240 - 36) / 7 is about 29.1 points each.
    const double columnWidth = (controls::points(kWeekdayColumnWidth) - 6 * gap) / 7;
    return {layout.weekdayLeft + double(column) * (columnWidth + gap), layout.weekdayChartTop, columnWidth,
            controls::points(kWeekdayChartHeight)};
}

QRectF WhenYouShoot::hourBarRect(int hour) const
{
    const Geometry layout = geometry(width());
    const QRectF slot = hourSlot(layout, hour);
    const double height = controls::points(shownPoints(hour));
    // The lower edge stays fixed and the height is the animated one, so a bar grows and shrinks at
    // its top. Its left edge and width come from the slot.
    return {slot.left(), layout.hourBarBottom - height, slot.width(), height};
}

QRectF WhenYouShoot::weekdayBarRect(int weekday) const
{
    const Geometry layout = geometry(width());
    const QRectF slot = weekdaySlot(layout, weekday);
    // The offset follows the count index, not the column on screen, because that is how the
    // heights are stored.
    const double height = controls::points(shownPoints(24 + weekday));
    return {slot.left(), layout.weekdayBarBottom - height, slot.width(), height};
}

QColor WhenYouShoot::hourBarColor(int hour) const { return colorOf(hourTint(m_hours, hour), this); }

QColor WhenYouShoot::weekdayBarColor(int weekday) const
{
    // Decided by the count and not by the height on show, so a new peak day has the accent colour
    // while its bar is still moving.
    if (isPeak(m_weekdays[std::size_t(weekday)], chartScale(m_weekdays)))
        return controls::accent().resolve(this);
    return controls::withOpacity(controls::labelColor().resolve(this), kWeekdayOpacity);
}

QString WhenYouShoot::toolTipAt(QPointF position) const
{
    const Geometry layout = geometry(width());
    for (int hour = 0; hour < 24; ++hour) {
        // Tests the slot at full chart height, so an hour with a short bar or none also answers
        // above it. The gaps between slots, the sentences and the weekday chart give no text.
        if (hourSlot(layout, hour).contains(position))
            return hourBarToolTip(hour, m_hours[std::size_t(hour)]);
    }
    return {};
}

QSize WhenYouShoot::sizeHint() const
{
    using controls::points;
    const double width = points(kPreferredHoursWidth + kColumnGap + kWeekdayColumnWidth);
    // The height is taken at the same rounded width that is returned, so the two belong together.
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

QSize WhenYouShoot::minimumSizeHint() const
{
    using controls::points;
    // The height at a width comes from `heightForWidth`; a minimum taken at the narrowest width
    // would hold every wider chart as tall as its most wrapped sentences.
    const double width = points(kMinimumHoursWidth + kColumnGap + kWeekdayColumnWidth);
    return {int(std::ceil(width)), sizeHint().height()};
}

int WhenYouShoot::heightForWidth(int width) const { return int(std::ceil(geometry(width).height)); }

bool WhenYouShoot::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
        // Removes a tip left over from another hour; ignoring the event then lets Qt offer it to
        // the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), controls::plainToolTip(text), this);
    return true;
}

void WhenYouShoot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry layout = geometry(width());
    paintHours(painter, layout);
    paintWeekdays(painter, layout);
}

void WhenYouShoot::paintHours(QPainter& painter, const Geometry& layout) const
{
    const QFont sentence = pageFont(kSentencePoints, QFont::Medium);
    painter.setFont(sentence);
    painter.setPen(primaryText(this));
    painter.drawText(QRectF(0, 0, layout.hoursWidth, layout.hourSentenceHeight), kSentenceFlags, hourSentence());

    // `hourBarRect` works out the geometry again from `width()`, the width `layout` was made for,
    // so the bars line up with the text.
    for (int hour = 0; hour < 24; ++hour)
        fillBar(painter, hourBarRect(hour), controls::points(kHourBarRadius), hourBarColor(hour));

    // The labels spread like a row with a flexible space after each but the last: the first
    // at the left edge, the last at the right, the spaces between them equal.
    const QFont small = pageFont(kSmallPoints);
    const QFontMetrics metrics(small);
    double labelsWidth = 0;
    for (const char* label : kHourAxisLabels)
        labelsWidth += metrics.horizontalAdvance(QString::fromUtf8(label));
    // Divides by the number of spaces, which is one fewer than the labels: five labels 100 wide in
    // total on an axis of 420 would get 320 / 4 = 80 each. Labels wider than the axis get no space
    // between them.
    const double space = std::max(0.0, (layout.hoursWidth - labelsWidth) / double(kHourAxisLabels.size() - 1));
    painter.setFont(small);
    painter.setPen(secondaryText(this));
    double x = 0;
    for (const char* label : kHourAxisLabels) {
        const QString text = QString::fromUtf8(label);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(x, layout.axisTop, width, layout.smallHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + space;
    }
}

void WhenYouShoot::paintWeekdays(QPainter& painter, const Geometry& layout) const
{
    const QFont sentence = pageFont(kSentencePoints, QFont::Medium);
    painter.setFont(sentence);
    painter.setPen(primaryText(this));
    const double columnWidth = controls::points(kWeekdayColumnWidth);
    painter.drawText(QRectF(layout.weekdayLeft, 0, columnWidth, layout.weekdaySentenceHeight), kSentenceFlags,
                     weekdaySentence());

    const QFont small = pageFont(kSmallPoints);
    // Runs through count indices in screen order, so the same `weekday` finds the bar, the slot
    // and the label.
    for (int weekday : kWeekdayDisplayOrder) {
        fillBar(painter, weekdayBarRect(weekday), controls::points(kWeekdayBarRadius), weekdayBarColor(weekday));
        const QRectF slot = weekdaySlot(layout, weekday);
        // Hangs from the bars' fixed lower edge, so the labels stay still while the bars move.
        const QRectF label(slot.left(), layout.weekdayBarBottom + controls::points(kBarToDayLabel), slot.width(),
                           layout.smallHeight);
        painter.setFont(small);
        painter.setPen(secondaryText(this));
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_days[std::size_t(weekday)]);
    }
}

} // namespace profile

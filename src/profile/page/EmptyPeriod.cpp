/*
 * Draws a tinted panel with a symbol beside a wrapped headline and hint, and works out its own
 * height from its width. Both texts are derived from the stored period whenever they are needed,
 * so changing the period only has to announce a new size and a repaint. Layout and painting go
 * through the same column width and text height helpers; that agreement is what keeps the drawn
 * text inside the height that was asked for.
 */
#include "profile/page/EmptyPeriod.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "profile/page/PageLook.h"
#include "controls/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

// These lengths are in points and pass through `controls::points` wherever they are used.
constexpr double kEmptyPadding = 18;
constexpr double kSymbolPoints = 26;
constexpr double kSymbolGap = 14;
constexpr double kLineGap = 3;
constexpr double kEmptyCornerRadius = 14;

QFont headlineFont()
{
    return pageFont(14, QFont::DemiBold);
}

QFont hintFont()
{
    return pageFont(12);
}

QString emptyPeriodPhrase(StatsPeriod period)
{
    // With no default case, the compiler can warn when a new period is not handled; the return
    // after the switch covers a value outside the enumeration.
    switch (period) {
    case StatsPeriod::today:
        return QStringLiteral("today");
    case StatsPeriod::thisWeek:
        return QStringLiteral("this week");
    case StatsPeriod::lastWeek:
        return QStringLiteral("last week");
    case StatsPeriod::thisMonth:
        return QStringLiteral("this month");
    case StatsPeriod::yearToDate:
        return QStringLiteral("this year");
    case StatsPeriod::allTime:
        return QStringLiteral("so far");
    }
    return QStringLiteral("so far");
}

} // namespace

QString emptyPeriodHeadline(StatsPeriod period)
{
    return QStringLiteral("Nothing taken ") + emptyPeriodPhrase(period) + QStringLiteral(" yet");
}

QString emptyPeriodHint(StatsPeriod period)
{
    if (period == StatsPeriod::today)
        return QStringLiteral("Good light comes to those who go out looking for it.");
    return QStringLiteral("Your gear and habits appear here as soon as there are photos.");
}

EmptyPeriod::EmptyPeriod(StatsPeriod period, QWidget* parent)
    : QWidget(parent)
    , m_period(period)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(emptyPeriodHeadline(period));
}

void EmptyPeriod::setPeriod(StatsPeriod period)
{
    if (period == m_period)
        return;
    // Stored before the calls below, since measuring and painting read the texts through
    // `m_period`.
    m_period = period;
    setAccessibleName(emptyPeriodHeadline(period));
    // Another wording may wrap into a different number of lines, so the layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

double EmptyPeriod::textWidth(double width) const
{
    // Takes off the padding on both sides, the symbol and the gap beside it. At one pixel per
    // point a panel 300 wide leaves 300 - 36 - 26 - 14 = 224. The floor of 1 keeps the column
    // positive on panels narrower than those fixed parts.
    return std::max(1.0, width - 2 * controls::points(kEmptyPadding) - controls::points(kSymbolPoints) -
                             controls::points(kSymbolGap));
}

double EmptyPeriod::textHeight(double width) const
{
    const double column = textWidth(width);
    return controls::wrappedTextHeight(emptyPeriodHeadline(m_period), headlineFont(), column) + controls::points(kLineGap) +
           controls::wrappedTextHeight(emptyPeriodHint(m_period), hintFont(), column);
}

int EmptyPeriod::heightForWidth(int width) const
{
    // The taller of symbol and text sets the height. At one pixel per point, text 20 high gives
    // way to the symbol's 26 and the panel is 62 high; text 35 high makes it 71.
    const double row = std::max(controls::points(kSymbolPoints), textHeight(width));
    return int(std::ceil(row + 2 * controls::points(kEmptyPadding)));
}

QSize EmptyPeriod::sizeHint() const
{
    // The longer text on a single line decides the width. The sum below reverses `textWidth`, and
    // rounding up avoids a column a fraction too narrow for that line.
    const double text = std::max(controls::singleLineWidth(emptyPeriodHeadline(m_period), headlineFont()),
                                 controls::singleLineWidth(emptyPeriodHint(m_period), hintFont()));
    const int width = int(std::ceil(text + 2 * controls::points(kEmptyPadding) + controls::points(kSymbolPoints) +
                                    controls::points(kSymbolGap)));
    return {width, heightForWidth(width)};
}

QSize EmptyPeriod::minimumSizeHint() const
{
    // The symbol's row: the layout asks for the real height by width.
    return {int(controls::points(200)), int(controls::points(kSymbolPoints + 2 * kEmptyPadding))};
}

void EmptyPeriod::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPageBox(painter, rect(), controls::points(kEmptyCornerRadius), primaryText(this, 0.04));

    const double padding = controls::points(kEmptyPadding);
    const double symbol = controls::points(kSymbolPoints);
    const double centre = height() / 2.0;
    controls::paintSymbol(painter, QStringLiteral("camera.on.rectangle"), QRectF(padding, centre - symbol / 2, symbol, symbol),
                          secondaryText(this));

    const double left = padding + symbol + controls::points(kSymbolGap);
    // Must be the width used for measuring, or lines would break differently from the height
    // reserved for them.
    const double column = textWidth(width());
    const QString headline = emptyPeriodHeadline(m_period);
    const double headlineHeight = controls::wrappedTextHeight(headline, headlineFont(), column);
    // Centres headline, gap and hint as one block: in a panel 80 high with 50 of text, the centre
    // is 40 and the text starts at 15.
    const double top = centre - textHeight(width()) / 2;
    controls::paintWrappedText(painter, QRectF(left, top, column, headlineHeight), headline, headlineFont(), primaryText(this));
    const double hintTop = top + headlineHeight + controls::points(kLineGap);
    // The hint's box runs to the panel's bottom edge, past the hint's measured height.
    controls::paintWrappedText(painter, QRectF(left, hintTop, column, height() - hintTop), emptyPeriodHint(m_period), hintFont(),
                     secondaryText(this));
}

} // namespace profile

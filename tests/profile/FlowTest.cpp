/*
 * Checks how items of given sizes are broken into lines, first as plain numbers and then with real
 * widgets. flowLines gives the lines, flowSize the size they need, and FlowLayout must show the
 * same wrapping in the geometry of its widgets. A gap of 6 is used throughout, both between items
 * and between lines.
 */
#include "profile/page/FlowLayout.h"
#include "profile/page/FlowLines.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

namespace {

using profile::FlowLine;
using profile::flowLines;
using profile::flowSize;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

std::vector<QSizeF> widths(std::initializer_list<double> values, double height = 20)
{
    std::vector<QSizeF> sizes;
    for (double width : values)
        sizes.emplace_back(width, height);
    return sizes;
}

TEST(FlowLines, BreaksWhereTheNextItemNoLongerFits)
{
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        double maxWidth;
        std::vector<FlowLine> expected;
    };
    // Each expected line lists its item indices, top, width and height. Two items of 40 take 40 +
    // 6 + 40 = 86; a third would need 132, more than 100, so it starts a line at 20 + 6 = 26. An
    // item wider than the limit does not leave an empty line before it.
    const Case cases[] = {
        {"two share a line, the third wraps", widths({40, 40, 40}), 100,
         {{{0, 1}, 0, 86, 20}, {{2}, 26, 40, 20}}},
        {"unbounded keeps one line", widths({40, 40, 40}), kUnbounded, {{{0, 1, 2}, 0, 132, 20}}},
        {"an item exactly reaching the edge stays", widths({47, 47}), 100, {{{0, 1}, 0, 100, 20}}},
        {"an oversized first item keeps its own line", widths({150}), 100, {{{0}, 0, 150, 20}}},
        {"an oversized later item moves to a line of its own", widths({30, 150, 30}), 100,
         {{{0}, 0, 30, 20}, {{1}, 26, 150, 20}, {{2}, 52, 30, 20}}},
        {"the tallest item sets the line height", {{40, 20}, {40, 24}, {90, 10}}, 100,
         {{{0, 1}, 0, 86, 24}, {{2}, 30, 90, 10}}},
        {"no items, no lines", {}, 100, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(flowLines(row.sizes, row.maxWidth, 6), row.expected);
    }
}

TEST(FlowLines, SizeTakesTheProposedWidthOrTheWidestLine)
{
    // Two lines need 20 + 6 + 20 = 46. A proposed width is returned as it is, even when an item of
    // 150 sticks out of it; without one, the widest line decides.
    EXPECT_EQ(flowSize(widths({40, 40, 40}), 100.0, 6), QSizeF(100, 46));
    EXPECT_EQ(flowSize(widths({40, 40, 40}), std::nullopt, 6), QSizeF(132, 20));
    EXPECT_EQ(flowSize(widths({150}), 100.0, 6), QSizeF(100, 20));
    EXPECT_EQ(flowSize({}, 100.0, 6), QSizeF(100, 0));
    EXPECT_EQ(flowSize({}, std::nullopt, 6), QSizeF(0, 0));
}

/// A widget of a fixed ideal size, as a capsule is.
QWidget* item(QWidget* parent, int width, int height)
{
    auto* widget = new QWidget(parent);
    // Minimum and maximum become equal, so a layout can place the widget but not stretch or
    // squeeze it.
    widget->setFixedSize(width, height);
    return widget;
}

TEST(FlowLayout, PlacesItemsTopLeftAlignedAndFollowsItsWidth)
{
    QWidget host;
    auto* flow = new profile::FlowLayout(6, &host);
    QWidget* first = item(&host, 40, 20);
    QWidget* second = item(&host, 40, 24);
    QWidget* third = item(&host, 40, 20);
    for (QWidget* widget : {first, second, third})
        flow->addWidget(widget);
    host.show();

    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(100), 24 + 6 + 20);
    EXPECT_EQ(flow->heightForWidth(200), 24);
    EXPECT_EQ(flow->sizeHint(), QSize(132, 24));
    // The minimum is the widest item by the tallest one, not the size of a whole line.
    EXPECT_EQ(flow->minimumSize(), QSize(40, 24));

    // The rectangle starts away from the origin to show that positions include its offset: the
    // second item is at 10 + 40 + 6 = 56 and the third at 5 + 24 + 6 = 35.
    flow->setGeometry(QRect(10, 5, 100, 50));
    EXPECT_EQ(first->geometry(), QRect(10, 5, 40, 20));
    // The shorter item of a line sits at its top; the next line starts below the tallest.
    EXPECT_EQ(second->geometry(), QRect(56, 5, 40, 24));
    EXPECT_EQ(third->geometry(), QRect(10, 35, 40, 20));
}

TEST(FlowLayout, HiddenItemsTakeNoPlace)
{
    QWidget host;
    auto* flow = new profile::FlowLayout(6, &host);
    QWidget* first = item(&host, 40, 20);
    QWidget* hidden = item(&host, 40, 20);
    QWidget* third = item(&host, 40, 20);
    for (QWidget* widget : {first, hidden, third})
        flow->addWidget(widget);
    hidden->hide();
    host.show();

    flow->setGeometry(QRect(0, 0, 100, 50));
    // The hidden item takes neither its width nor a gap, so the third sits at 40 + 6 = 46. If it
    // were counted, the third would wrap.
    EXPECT_EQ(third->geometry(), QRect(46, 0, 40, 20));
    EXPECT_EQ(flow->heightForWidth(100), 20);
}

} // namespace

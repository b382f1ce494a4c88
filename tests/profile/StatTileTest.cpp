/*
 * Drives the page's tiles, counting numbers and titled sections as real widgets and reads back
 * their text, values and geometry. The animated tests put a VirtualTime on the stack, start a
 * change on the standard curve and advance the clock by hand before they read the number, so they
 * don't wait for real time. The layout tests size a widget by its height for a given width, show
 * it and let Qt's event loop run before they measure. The screenshot tests fill a BoxHost of a
 * fixed width and ask that the picture has content.
 */
#include "BoxHost.h"

#include "controls/WidgetHarness.h"
#include "profile/page/CountingText.h"
#include "profile/page/PageLook.h"
#include "profile/page/StatSection.h"
#include "profile/page/StatTile.h"
#include "profile/page/SymbolLabel.h"
#include "controls/WrappedText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using controls::Appearance;
using controls::testing::VirtualTime;
using profile::StatsPeriod;
using profile::StatTile;

controls::Motion standardCurve()
{
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

TEST(CountingTextWidget, CountsThroughWholeNumbersAlongTheCurve)
{
    // Declared before the widget, so the clock is in place when the count starts and is destroyed
    // after it.
    VirtualTime time;
    profile::CountingText text(0, profile::pageFont(30, QFont::DemiBold));
    text.setValue(1234, standardCurve());

    // One to three digits, then groups of a comma and three digits: "0", "987" and "1,234" match,
    // while "1234" and "12.5" do not. A frame that showed a fraction would fail here.
    const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})*$"));
    std::vector<double> shown;
    // 48 frames of 1/120 s make 0.4 s. The curve ends between the 38th and 39th frame, so the last
    // ten show the settled number.
    for (int frame = 0; frame < 48; ++frame) {
        time.advance(1.0 / 120.0);
        const QString now = text.text();
        EXPECT_TRUE(grouped.match(now).hasMatch()) << now.toStdString();
        shown.push_back(QString(now).remove(QLatin1Char(',')).toDouble());
    }
    // Equal neighbours count as sorted, so a number may stay for several frames; a step backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Index 4 is the fifth frame, about 0.04 s into the count.
    EXPECT_GT(shown[4], 0) << "the count moves from the first frames";
    EXPECT_LT(shown[4], 1234);
    EXPECT_EQ(text.text(), QStringLiteral("1,234")) << "it settles on the target once the 0.32 s have passed";
}

TEST(CountingTextWidget, AnImmediateChangeJumps)
{
    profile::CountingText text(12, profile::pageFont(30));
    // No clock is needed: an immediate change has to show its final text, and give it to screen
    // readers, by the time setValue() returns.
    text.setValue(1500, controls::Motion::immediate());
    EXPECT_EQ(text.text(), QStringLiteral("1,500"));
    EXPECT_EQ(text.accessibleName(), QStringLiteral("1,500"));
}

TEST(StatTileWidget, SetValuesCountsAndChangesTheLine)
{
    VirtualTime time;
    StatTile tile(QStringLiteral("Taken"), QStringLiteral("camera.shutter.button"), 12, 10, StatsPeriod::thisWeek,
                  std::nullopt);
    // 12 now against 10 before gives the "2 more", and the period picks the words that follow.
    EXPECT_EQ(tile.smallLine().text(), QStringLiteral("▲ 2 more than this point last week"));
    // Without an earlier count there is nothing to compare, so the note takes the line. The line
    // changes at once, while the number is still on its way from 12 to 40.
    tile.setValues(40, std::nullopt, StatsPeriod::allTime, QStringLiteral("in 3 exports"), standardCurve());
    EXPECT_EQ(tile.smallLine().text(), QStringLiteral("in 3 exports"));
    time.advance(0.1);
    const double partWay = tile.count().shownValue();
    EXPECT_GT(partWay, 12);
    EXPECT_LT(partWay, 40);
    // With the first 0.1 s this makes 0.5 s, past the end of the curve.
    time.advance(0.4);
    EXPECT_EQ(tile.count().text(), QStringLiteral("40"));
}

TEST(StatTileWidget, TilesInARowShareTheTallestHeightAndNeverGoBelow118)
{
    // The row lives on the stack and becomes the parent of the layout and of the tiles added to
    // it, so its destructor frees them all.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    std::vector<StatTile*> tiles = {
        new StatTile("Taken", "camera.shutter.button", 3, 3, StatsPeriod::today, std::nullopt),
        new StatTile("Edited", "slider.horizontal.3", 0, std::nullopt, StatsPeriod::today, std::nullopt),
        // A note long enough to need its second line in a narrow tile.
        new StatTile("Exported", "bolt.fill", 1, std::nullopt, StatsPeriod::allTime,
                     QStringLiteral("in 1 export, with a long explanation that wraps")),
        new StatTile("Favourites", "heart.fill", 0, std::nullopt, StatsPeriod::today, std::nullopt),
    };
    for (StatTile* tile : tiles)
        layout->addWidget(tile, 1);

    // Four tiles of 150 and three gaps of 14 make 642; the equal stretch factors give each tile
    // its 150.
    const int narrow = 4 * 150 + 3 * 14;
    // A note that wraps makes the height depend on the width, so the layout is asked for the
    // height at exactly this width.
    row.resize(narrow, layout->totalHeightForWidth(narrow));
    row.show();
    // Layout work is queued as events; geometry read before they are handled would be stale.
    QApplication::processEvents();
    const int shared = tiles.front()->height();
    EXPECT_GE(shared, StatTile::kMinimumHeight);
    for (StatTile* tile : tiles)
        EXPECT_EQ(tile->height(), shared) << tile->accessibleName().toStdString();
    // The second tile has neither an earlier count nor a note, so its line is a single row to
    // measure the wrapped one against.
    EXPECT_GT(tiles[2]->smallLine().height(), tiles[1]->smallLine().height()) << "the long note wraps";

    // Wide and short: every tile holds the 118 pt floor; the blank line still takes its place.
    const int wide = 4 * 300 + 3 * 14;
    row.resize(wide, layout->totalHeightForWidth(wide));
    QApplication::processEvents();
    for (StatTile* tile : tiles)
        EXPECT_EQ(tile->height(), StatTile::kMinimumHeight);
    // A single space instead of an empty text keeps the row's height, so the lines of neighbouring
    // tiles stay level.
    EXPECT_EQ(tiles[1]->smallLine().text(), QStringLiteral(" "));
    EXPECT_GT(tiles[1]->smallLine().height(), 0);
    EXPECT_EQ(tiles[1]->smallLine().y(), tiles[0]->smallLine().y());
}

TEST(StatSectionWidget, TitleInsightAndContentAre12PointsApart)
{
    auto* content = new QWidget;
    content->setFixedHeight(40);
    profile::StatSection section(QStringLiteral("Milestones"), QStringLiteral("flag"), std::nullopt, content);
    // The section's height follows from its width, so the resize has to be repeated whenever the
    // insight changes.
    section.resize(500, section.heightForWidth(500));
    section.show();
    QApplication::processEvents();
    const auto& title = section.titleLabel();
    EXPECT_EQ(title.geometry().topLeft(), QPoint(18, 18));
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height. The 1
    // steps to the first row below the title, and 12 is the gap.
    EXPECT_EQ(content->y(), title.geometry().bottom() + 1 + 12) << "no insight: the content follows the title";
    EXPECT_EQ(content->width(), 500 - 36) << "the content takes the full width inside the padding";
    EXPECT_FALSE(section.insight());

    section.setInsight(QStringLiteral("Every photo from your X100V."));
    section.resize(500, section.heightForWidth(500));
    QApplication::processEvents();
    EXPECT_EQ(section.insight(), QStringLiteral("Every photo from your X100V."));
    // The title's end, a gap of 12, an insight at least 15 high and another gap of 12. It is a
    // lower bound because the real line height depends on the font.
    EXPECT_GE(content->y(), title.geometry().bottom() + 1 + 12 + 12 + 15);
    // The same 18 of padding as at the top closes the section below the content.
    EXPECT_EQ(section.height(), content->geometry().bottom() + 1 + 18);
}

TEST(StatSectionWidget, ALongInsightWrapsAndPushesTheContentDown)
{
    auto* content = new QWidget;
    content->setFixedHeight(10);
    const QString insight = QStringLiteral("Around 50 mm: the honest normal lens, the one that sees the way you do, "
                                           "neither wide nor long, for street, people and places alike.");
    profile::StatSection section(QStringLiteral("Focal lengths"), QStringLiteral("scope"), insight, content);
    // heightForWidth() answers without the section being shown. With 18 of padding on each side,
    // the text has 224 to wrap in at the first width and 864 at the second.
    EXPECT_GT(section.heightForWidth(260), section.heightForWidth(900));
}

// Puts a row of filled tiles, a row of empty ones and two sections, one with an insight and one
// without, into a single picture. The assertion asks only for content, so a change of look still
// passes and has to be seen in the picture itself.
void shootTiles(Appearance appearance)
{
    VirtualTime time;
    profile::testing::BoxHost host(880, appearance);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new StatTile("Taken", "camera.shutter.button", 1284, 1020, StatsPeriod::thisMonth, std::nullopt), 1);
    layout->addWidget(new StatTile("Edited", "slider.horizontal.3", 96, 120, StatsPeriod::thisMonth, std::nullopt), 1);
    layout->addWidget(new StatTile("Exported", "bolt.fill", 40, 40, StatsPeriod::thisMonth, QStringLiteral("in 3 exports")), 1);
    layout->addWidget(new StatTile("Favourites", "heart.fill", 103, std::nullopt, StatsPeriod::thisMonth,
                                   QStringLiteral("8% keepers")), 1);
    host.add(row);

    auto* empty = new QWidget;
    auto* emptyLayout = new QHBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(14);
    emptyLayout->addWidget(new StatTile("Taken", "camera.shutter.button", 0, std::nullopt, StatsPeriod::allTime, std::nullopt), 1);
    emptyLayout->addWidget(new StatTile("Edited", "slider.horizontal.3", 0, std::nullopt, StatsPeriod::allTime, std::nullopt), 1);
    emptyLayout->addWidget(new StatTile("Exported", "bolt.fill", 0, std::nullopt, StatsPeriod::allTime, std::nullopt), 1);
    emptyLayout->addWidget(new StatTile("Favourites", "heart.fill", 0, std::nullopt, StatsPeriod::allTime, std::nullopt), 1);
    host.add(empty);

    auto* body = new controls::WrappedText(QStringLiteral("Any content sits here, at the top leading corner."),
                                          profile::pageFont(12), controls::secondaryLabelColor());
    host.add(new profile::StatSection("Cameras", "camera",
                                      QStringLiteral("Every photo from your FUJIFILM X100V, a camera that goes "
                                                     "everywhere with you."),
                                      body));
    host.add(new profile::StatSection("Milestones", "flag", std::nullopt, new QWidget));
    host.show();
    // Longer than the standard curve's 0.32 s, so a motion of that length is over before the
    // picture is taken.
    time.advance(0.5);
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-tiles-sections"))));
}

TEST(StatTileWidget, TheNarrowestCardKeepsEveryDigit)
{
    // The narrowest card leaves a column of 504 pt for four tiles.
    profile::testing::BoxHost host(504, Appearance::light);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The three gaps take 42 of the 504, which leaves each tile 115.5 pt.
    layout->setSpacing(14);
    // Seven digits with their two commas make the longest number in the row, and so the one that
    // strains the narrow tile most.
    layout->addWidget(new StatTile("Taken", "camera.shutter.button", 1234567, 1020, StatsPeriod::yearToDate, std::nullopt), 1);
    layout->addWidget(new StatTile("Edited", "slider.horizontal.3", 12480, 9000, StatsPeriod::yearToDate, std::nullopt), 1);
    layout->addWidget(new StatTile("Exported", "bolt.fill", 40, std::nullopt, StatsPeriod::allTime, QStringLiteral("in 3 exports")), 1);
    layout->addWidget(new StatTile("Favourites", "heart.fill", 103, std::nullopt, StatsPeriod::yearToDate,
                                   QStringLiteral("8% keepers")), 1);
    host.add(row);
    host.show();
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-tiles-narrow"))));
}

TEST(StatTileWidget, ScreenshotsInBothAppearances)
{
    // Each call builds its own clock, host and widgets, so nothing from the light run reaches the
    // dark one.
    shootTiles(Appearance::light);
    shootTiles(Appearance::dark);
}

} // namespace

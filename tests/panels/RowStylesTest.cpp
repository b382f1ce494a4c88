/*
 * Checks the opacities, colours and movement of tiles, list rows, the sliding highlight and row
 * icons. A test changes a state, advances virtual time and reads the value now shown; a read
 * without an advance in between demands that the change is immediate. Where a test holds its own
 * clock, it is declared ahead of the widgets, so the widgets are built and destroyed while virtual
 * time is installed.
 */
#include "MaskListHarness.h"
#include "TestClock.h"
#include "controls/Palette.h"
#include "panels/MaskRow.h"
#include "panels/RowBackground.h"
#include "panels/RowIcon.h"
#include "panels/TileStyle.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace panels_testing;
using panels::RowHighlight;
using panels::Tile;
using panels::TileStyle;

namespace {

void sendHover(QWidget& widget, bool inside)
{
    // An enter event carries positions, a leave does not, so a plain QEvent is enough for the
    // latter.
    if (inside) {
        const QPointF at(3, 3);
        QEnterEvent enter(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
        QCoreApplication::sendEvent(&widget, &enter);
        return;
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

/// Two plain rows, 28 pt tall and 30 pt apart, in a host that also carries a highlight.
struct TwoRows {
    // The rows and the highlight are children of `host`, which deletes them. A test may delete a
    // row earlier, since Qt then takes it off its parent's list.
    TwoRows()
    {
        host.resize(200, 100);
        first = new QWidget(&host);
        second = new QWidget(&host);
        first->setGeometry(0, 0, 200, 28);
        second->setGeometry(0, 30, 200, 28);
        highlight = new RowHighlight(0.09, &host);
        host.show();
    }
    QWidget host;
    QWidget* first;
    QWidget* second;
    RowHighlight* highlight;
};

} // namespace

TEST(TileStyle, PressedWinsTheFillAndTheOutlineKnowsNoPress)
{
    struct Case {
        bool pressed, selected, hover;
        double fill, stroke;
    };
    // Selection beats hover in both columns: selected gives 0.15 and 0.22 with or without the
    // pointer. A press lifts the fill to 0.16, while the outline stays what selection or hover
    // makes it: 0.22 for pressed and selected, 0.16 for pressed and hovered.
    const Case cases[] = {
        {false, false, false, 0.065, 0.06}, {false, false, true, 0.11, 0.16}, {false, true, false, 0.15, 0.22},
        {false, true, true, 0.15, 0.22},    {true, true, false, 0.16, 0.22},  {true, false, true, 0.16, 0.16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressed << c.selected << c.hover);
        EXPECT_EQ(TileStyle::fillOpacity(c.pressed, c.selected, c.hover), c.fill);
        EXPECT_EQ(TileStyle::strokeOpacity(c.selected, c.hover), c.stroke);
    }
}

TEST(TileStyle, ATileEasesToItsStateAndShowsAPressAtOnce)
{
    TestClock clock;
    Tile tile({.symbol = QStringLiteral("plus"), .title = QStringLiteral("Add")});
    tile.resize(120, 28);
    tile.show();
    EXPECT_EQ(tile.sizeHint().height(), 28);
    tile.setSelected(true);
    // Strictly between the resting 0.065 and the selected 0.15 after 0.05 s; a further 0.2 s must
    // be enough to arrive.
    clock.advance(0.05);
    EXPECT_GT(tile.fillOpacity(), 0.065);
    EXPECT_LT(tile.fillOpacity(), 0.15) << "still easing";
    clock.advance(0.2);
    EXPECT_DOUBLE_EQ(tile.fillOpacity(), 0.15);
    EXPECT_DOUBLE_EQ(tile.strokeOpacity(), 0.22);

    // No time passes around the press and the release, so the fill has to jump to 0.16 and back to
    // 0.15 without easing.
    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_DOUBLE_EQ(tile.fillOpacity(), 0.16);
    EXPECT_DOUBLE_EQ(tile.strokeOpacity(), 0.22);
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_DOUBLE_EQ(tile.fillOpacity(), 0.15);

    Tile large({.layout = panels::TileLabel::Layout::large, .symbol = QStringLiteral("oval"),
                .title = QStringLiteral("Radial")});
    EXPECT_EQ(large.sizeHint().height(), 60);
}

TEST(RowHighlight, MovingTheSelectionSlidesOneFillAcross)
{
    TestClock clock;
    TwoRows rows;
    rows.highlight->setRowSelected(rows.first, true);
    clock.advance(1);
    EXPECT_EQ(rows.highlight->shownRect(), QRectF(0, 0, 200, 28));
    EXPECT_DOUBLE_EQ(rows.highlight->visibility(), 1);

    // The old row lets go first, as a panel walking its rows in order would report it.
    rows.highlight->setRowSelected(rows.first, false);
    // Both reports arrive at the same virtual time. The highlight must not start a fade at the
    // first one, or its visibility would drop below 0.9 during the slide.
    rows.highlight->setRowSelected(rows.second, true);
    clock.advance(0.08);
    const QRectF midway = rows.highlight->shownRect();
    EXPECT_GT(midway.top(), 0);
    EXPECT_LT(midway.top(), 30);
    EXPECT_GT(rows.highlight->visibility(), 0.9) << "it moves rather than fading";
    clock.advance(1);
    EXPECT_EQ(rows.highlight->shownRect(), QRectF(0, 30, 200, 28));
    EXPECT_DOUBLE_EQ(rows.highlight->visibility(), 1);

    // The other order: the new row reports first; the old one's release then changes nothing.
    rows.highlight->setRowSelected(rows.first, true);
    // The second row is no longer the one highlighted, so letting it go must not clear the first
    // row's highlight.
    rows.highlight->setRowSelected(rows.second, false);
    clock.advance(1);
    EXPECT_EQ(rows.highlight->row(), rows.first);
    EXPECT_EQ(rows.highlight->shownRect(), QRectF(0, 0, 200, 28));
}

TEST(RowHighlight, ItFollowsItsRowAndFadesWhenTheRowGoes)
{
    TestClock clock;
    TwoRows rows;
    rows.highlight->setRowSelected(rows.second, true);
    clock.advance(1);
    // Read without advancing the clock: following a moved row is immediate, unlike the eased slide
    // between two rows.
    rows.second->move(0, 60); // a row above it grew
    EXPECT_EQ(rows.highlight->shownRect().top(), 60);

    // The highlight belongs to the host and outlives the row, so it has to cope with its row being
    // destroyed. Once faded out, it also hides itself.
    delete rows.second;
    clock.advance(1);
    EXPECT_DOUBLE_EQ(rows.highlight->visibility(), 0);
    EXPECT_FALSE(rows.highlight->isVisible());
}

TEST(RowBackground, ASelectedRowShowsNoHoverFill)
{
    const panels::RowBackground hovered{.selected = false, .hover = true};
    EXPECT_EQ(hovered.hoverOpacity(), 0.06);
    const panels::RowBackground both{.selected = true, .hover = true, .opacity = 0.09};
    EXPECT_EQ(both.hoverOpacity(), 0);
    EXPECT_EQ(both.selectionOpacity(false), 0.09);
    EXPECT_EQ(both.selectionOpacity(true), 0) << "the list's highlight carries it";

    MaskListHarness h({maskNamed("Mask 1"), maskNamed("Mask 2")});
    // Both rows get the pointer but only the first mask is selected, so the same hover gives 0 on
    // one row and 0.06 on the other.
    h.model().selectMask(h.masks()[0].id, std::nullopt);
    sendHover(h.maskRow(0), true);
    sendHover(h.maskRow(1), true);
    h.advance(0.5);
    EXPECT_EQ(h.maskRow(0).hoverFill(), 0);
    EXPECT_DOUBLE_EQ(h.maskRow(1).hoverFill(), 0.06);
}

TEST(RowIcon, ATintHoldsWhateverThePointerDoes)
{
    TestClock clock;
    panels::RowIcon tinted(QStringLiteral("Show"), QStringLiteral("eye.slash"));
    // The tint is the very colour an untinted icon rests in. The plain icon below leaves that
    // colour on hover, so a glyph that stays put here shows the tint at work.
    tinted.setTint(&controls::secondaryLabelColor());
    const QColor before = tinted.glyphColor();
    sendHover(tinted, true);
    EXPECT_EQ(tinted.glyphColor(), before);
    EXPECT_EQ(tinted.washOpacity(), 0.1) << "only the wash changes";

    panels::RowIcon plain(QStringLiteral("Delete"), QStringLiteral("trash"));
    EXPECT_EQ(plain.glyphColor(), controls::secondaryLabelColor().resolve(&plain));
    sendHover(plain, true);
    EXPECT_EQ(plain.glyphColor(), controls::labelColor().resolve(&plain));
    EXPECT_EQ(plain.size(), QSize(22, 20));
}

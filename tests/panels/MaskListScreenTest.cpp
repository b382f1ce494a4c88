/*
 * Renders the mask list's widgets to image files in light and dark appearance. The helpers build
 * the model data and the tile rows, and a MaskListHarness shows them: its own rows in the list,
 * and the tiles and settings in the space below. The tests compare nothing with a reference image;
 * they assert that the saved screenshot has content. State that shows, such as selection, hover
 * and renaming, is therefore set up before the screenshot is taken.
 */
#include "MaskListHarness.h"
#include "controls/Palette.h"
#include "panels/BrushSettings.h"
#include "panels/MaskRow.h"
#include "panels/RadialFeatherRow.h"
#include "panels/ShapeRow.h"
#include "panels/TileStyle.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace panels_testing;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

namespace {

core::MaskComponent shapeOf(Kind kind, Mode mode, bool invert = false)
{
    core::MaskComponent shape;
    shape.kind = kind;
    shape.mode = mode;
    shape.invert = invert;
    return shape;
}

/// Four masks: "Sky" selected with three shapes (its last selected), "Foreground" inverted,
/// "Faces" switched off, and a long name under the pointer.
std::vector<core::LocalMask> screenMasks()
{
    // Made without shapes, because the next statement replaces the component list with three of
    // different kinds and modes.
    core::LocalMask sky = maskNamed("Sky", 0);
    sky.components = {shapeOf(Kind::linear, Mode::add), shapeOf(Kind::brush, Mode::subtract),
                      shapeOf(Kind::radial, Mode::intersect, true)};
    core::LocalMask foreground = maskNamed("Foreground");
    foreground.invert = true;
    core::LocalMask faces = maskNamed("Faces");
    faces.enabled = false;
    return {sky, foreground, faces, maskNamed("Evening light on the far hills behind the lake")};
}

void hover(QWidget& widget)
{
    // The enter event is sent straight to the widget, so the real pointer plays no part. No leave
    // event follows, which lets a mask row and a shape row look hovered in the same picture.
    const QPointF at(60, 14);
    QEnterEvent enter(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &enter);
}

QWidget* tileRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new panels::Tile({.symbol = QStringLiteral("plus"), .title = QStringLiteral("Add")},
                                       {.selected = true}, row));
    layout->addWidget(new panels::Tile({.symbol = QStringLiteral("minus"), .title = QStringLiteral("Subtract")}, {}, row));
    // This tile has a coloured dot in place of a symbol; the fields that are not named keep their
    // defaults.
    layout->addWidget(new panels::Tile({.title = QStringLiteral("Overlay"),
                                        .dot = controls::DynamicColor::fixed(QColor::fromRgbF(1, 0.45f, 0))},
                                       {.selected = true}, row));
    return row;
}

QWidget* newMaskTiles(QWidget* parent, panels::TileLabel::Layout layout)
{
    auto* row = new QWidget(parent);
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 6, 0, 0);
    tiles->setSpacing(6);
    // std::pair deduces const char* for both members, so the entries have one type although their
    // strings differ in length, and the braces can form a list to loop over.
    for (const auto& [symbol, title] : {std::pair{"paintbrush.pointed", "Brush"},
                                        std::pair{"rectangle.tophalf.inset.filled", "Linear"},
                                        std::pair{"oval", "Radial"}}) {
        tiles->addWidget(new panels::Tile({.layout = layout, .symbol = QString::fromUtf8(symbol),
                                           .title = QString::fromUtf8(title)}, {}, row));
    }
    return row;
}

} // namespace

TEST(MaskListScreen, RowsShapesAndBrushInBothAppearances)
{
    for (const bool dark : {false, true}) {
        // A new harness for each appearance starts with fresh rows, so the hover and selection of
        // the first pass do not carry over to the second.
        MaskListHarness h(screenMasks());
        h.model().selectMask(h.masks()[0].id, std::nullopt);
        // The brush is the middle one of the three shapes, so the highlighted shape row has a
        // neighbour above and below.
        h.model().masks().setComponent(h.masks()[0].components[1].id); // the brush shape
        h.extras->layout()->addWidget(tileRow(h.extras));
        auto* brush = new panels::BrushSettings(h.model(), h.extras);
        h.extras->layout()->addWidget(brush);
        h.extras->layout()->addWidget(newMaskTiles(h.extras, panels::TileLabel::Layout::compact));
        // Taller than the 420 the harness starts with, to make room for the tiles and brush
        // settings under the list.
        h.host->resize(292, 560);
        h.advance(0.5);
        // Row 3 is the mask with the long name, which puts the hovered look and a title too long
        // for most columns in one row.
        hover(h.maskRow(3));
        hover(h.shapeRow(0));
        const QImage shot = h.screenshot(dark ? QStringLiteral("mask-list-dark") : QStringLiteral("mask-list-light"), dark);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

TEST(MaskListScreen, RenamingAndTheEmptyList)
{
    for (const bool dark : {false, true}) {
        MaskListHarness h({maskNamed("Mask 1"), maskNamed("Mask 2")});
        h.model().selectMask(h.masks()[1].id, std::nullopt);
        // This is not the row selected just before, so the picture has one row being renamed and
        // another one selected.
        h.maskRow(0).startRenaming();
        auto* radial = new panels::RadialFeatherRow(h.model(), h.extras);
        h.extras->layout()->addWidget(radial);
        // The list itself holds two masks here. The empty state is represented by the large tiles,
        // the layout the mask panel uses while there are no masks.
        h.extras->layout()->addWidget(newMaskTiles(h.extras, panels::TileLabel::Layout::large));
        h.host->resize(292, 330);
        const QImage shot =
            h.screenshot(dark ? QStringLiteral("mask-list-renaming-dark") : QStringLiteral("mask-list-renaming-light"),
                         dark);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

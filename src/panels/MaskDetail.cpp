/*
 * Lays out the block under a mask: its shape rows, the mode and overlay tiles, the shape kinds to
 * add, and the settings of a selected brush or radial shape. buildLayout makes the fixed widgets
 * once; setMask then brings them in line with the mask, the mode being added and the editor's
 * state. Shape rows come and go with the mask's components and are matched by id, so a row
 * survives changes to its shape. Tile clicks only call the owner's actions or the editor; what the
 * tiles show changes in setMask.
 */
#include "panels/MaskDetail.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "editor/EditorModel.h"
#include "panels/BrushSettings.h"
#include "panels/FadeIn.h"
#include "panels/MaskTiles.h"
#include "panels/PanelPoints.h"
#include "panels/RadialFeatherRow.h"
#include "panels/RowBackground.h"
#include "panels/RowList.h"
#include "panels/ShapeRow.h"
#include "panels/TileStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace panels {
namespace {

QHBoxLayout* tileRow(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pt(6));
    return row;
}

} // namespace

MaskDetail::MaskDetail(editor::EditorModel& editor, Actions actions, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_actions(std::move(actions))
{
    buildLayout();
}

void MaskDetail::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pt(12), pt(6), 0, pt(8));
    column->setSpacing(pt(6));

    m_shapes = new RowList(this);
    m_shapeColumn = new QVBoxLayout(m_shapes);
    m_shapeColumn->setContentsMargins(0, 0, 0, 0);
    m_shapeColumn->setSpacing(pt(2));
    m_shapeHighlight = new RowHighlight(ShapeRow::kSelectionOpacity, m_shapes);
    column->addWidget(m_shapes);

    auto* modes = new QWidget(this);
    QHBoxLayout* modeRow = tileRow(modes);
    // Replaces the zero margins tileRow has just set, to part the tiles from the shapes above.
    modeRow->setContentsMargins(0, pt(4), 0, 0);
    for (const Mode mode : {Mode::add, Mode::subtract}) {
        auto* tile = new Tile(modeTileLabel(mode), TileStyle{}, modes);
        controls::setPlainToolTip(*tile, modeTileHelp(mode));
        connect(tile, &QAbstractButton::clicked, this, [this, mode] { m_actions.toggleAdding(mode); });
        modeRow->addWidget(tile, 1);
        (mode == Mode::add ? m_add : m_subtract) = tile;
    }
    m_overlay = new Tile(overlayTileLabel(false), TileStyle{}, modes);
    connect(m_overlay, &QAbstractButton::clicked, this, [this] { m_editor.toggleMaskOverlay(); });
    modeRow->addWidget(m_overlay, 1);
    column->addWidget(modes);

    m_kindRow = new QWidget(this);
    QHBoxLayout* kinds = tileRow(m_kindRow);
    for (const Kind kind : tileKinds()) {
        auto* tile = new Tile(kindTileLabel(kind, false), TileStyle{}, m_kindRow);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { m_actions.addShape(kind); });
        kinds->addWidget(tile, 1);
        // The tiles stay in the order of tileKinds(), because setMask pairs the two by index when
        // it sets the tooltips.
        m_kindTiles.push_back(tile);
    }
    // Without an explicit hide the row would appear along with its parent.
    m_kindRow->hide();
    column->addWidget(m_kindRow);

    m_settings = new QWidget(this);
    auto* settings = new QVBoxLayout(m_settings);
    settings->setContentsMargins(0, pt(6), 0, 0);
    settings->setSpacing(0);
    m_brush = new BrushSettings(m_editor, m_settings);
    settings->addWidget(m_brush);
    m_radial = new RadialFeatherRow(m_editor, m_settings);
    settings->addWidget(m_radial);
    m_settings->hide();
    column->addWidget(m_settings);
}

Tile& MaskDetail::modeTile(Mode mode) const
{
    return mode == Mode::add ? *m_add : *m_subtract;
}

void MaskDetail::setMask(const core::LocalMask& mask, std::optional<Mode> adding)
{
    refreshShapes(mask);
    // An empty mode equals neither value, so both tiles are then unselected.
    m_add->setSelected(adding == Mode::add);
    m_subtract->setSelected(adding == Mode::subtract);

    const editor::MaskState& state = m_editor.masks();
    // A pause alone, such as during a slider drag in the Adjust panel, also counts as off, even if
    // the user has not hidden this mask's overlay.
    const bool overlayOn = !state.overlayHidden().contains(mask.id) && !state.overlayPaused();
    m_overlay->setLabel(overlayTileLabel(overlayOn));
    m_overlay->setSelected(overlayOn);
    controls::setPlainToolTip(*m_overlay, overlayHelp(false, overlayOn));

    if (adding) {
        for (std::size_t i = 0; i < m_kindTiles.size(); ++i)
            controls::setPlainToolTip(*m_kindTiles[i], addShapeHelp(tileKinds()[i], *adding));
        // isHidden() tells whether the row itself is closed, not whether a parent is off screen.
        // The fade thus starts when the row opens and not on each later setMask. It has to be
        // asked before setVisible below changes the answer.
        if (m_kindRow->isHidden())
            fadeIn(*m_kindRow, controls::easeOut.curve, controls::easeOut.durationSeconds);
    }
    m_kindRow->setVisible(adding.has_value());
    refreshSettings(mask);
}

void MaskDetail::refreshShapes(const core::LocalMask& mask)
{
    const std::optional<core::Uuid>& selected = m_editor.masks().component();
    // Rows of shapes that are gone leave later: the click that removed one may still be running
    // inside it.
    std::erase_if(m_shapeRows, [&](ShapeRow* row) {
        if (std::ranges::find(mask.components, row->shape().id, &core::MaskComponent::id) != mask.components.end())
            return false;
        // The row lives on until the event loop deletes it, so it is taken out of the layout and
        // hidden now; otherwise it would keep its place among the others.
        m_shapeColumn->removeWidget(row);
        row->hide();
        row->deleteLater();
        return true;
    });
    std::vector<ShapeRow*> ordered;
    for (std::size_t i = 0; i < mask.components.size(); ++i) {
        const core::MaskComponent& shape = mask.components[i];
        const bool first = i == 0;
        const auto found = std::ranges::find(m_shapeRows, shape.id, [](ShapeRow* row) { return row->shape().id; });
        ShapeRow* row = found != m_shapeRows.end() ? *found : nullptr;
        if (!row) {
            row = new ShapeRow(m_editor, shape, first, m_shapeHighlight, m_shapes);
            // Rows made while the block is off screen skip the fade; only a shape added in view
            // fades in.
            if (isVisible())
                fadeIn(*row, controls::easeOut.curve, controls::easeOut.durationSeconds);
        }
        // Places before i are already final, so a move only shifts later rows. When A, B, C
        // becomes C, A, B, C moves from 2 to 0, and A and B are then already in place. A new row
        // has index -1 and is always inserted.
        if (m_shapeColumn->indexOf(row) != static_cast<int>(i)) {
            m_shapeColumn->removeWidget(row);
            m_shapeColumn->insertWidget(static_cast<int>(i), row);
        }
        row->setShape(shape, first, selected == shape.id);
        // A child created under a parent that is already on screen stays invisible until it is
        // shown.
        row->show();
        ordered.push_back(row);
    }
    m_shapeRows = std::move(ordered);
    m_shapes->setRows({m_shapeRows.begin(), m_shapeRows.end()});
    m_shapes->setVisible(!mask.components.empty());
}

void MaskDetail::refreshSettings(const core::LocalMask& mask)
{
    const std::optional<core::Uuid>& selected = m_editor.masks().component();
    // No selection and a selected shape that is not in this mask both give the end iterator, so
    // the kind stays empty and the settings close.
    const auto shape = selected ? std::ranges::find(mask.components, *selected, &core::MaskComponent::id)
                                : mask.components.end();
    const std::optional<Kind> kind =
        shape != mask.components.end() ? std::optional<Kind>(shape->kind) : std::nullopt;
    const bool brush = kind == Kind::brush;
    const bool radial = kind == Kind::radial;
    const bool shown = brush || radial;
    // Going from a brush to a radial shape swaps the contents without a fade, as the settings are
    // already open.
    if (shown && m_settings->isHidden())
        fadeIn(*m_settings, controls::easeOut.curve, controls::easeOut.durationSeconds);
    m_brush->setVisible(brush);
    m_radial->setVisible(radial);
    m_settings->setVisible(shown);
}

void MaskDetail::paintEvent(QPaintEvent*)
{
    // The guide line that ties the block to its mask's row.
    QPainter painter(this);
    const QColor line = controls::withOpacity(controls::labelColor().resolve(this), 0.12);
    // The line is 1 pt wide and lies 5 pt in, within the 12 pt left margin buildLayout keeps free
    // of children. It stops 6 pt short of the top and bottom: a block 100 pt high gets a line of
    // 88 pt.
    painter.fillRect(QRectF(controls::points(5), controls::points(6), controls::points(1),
                            height() - controls::points(12)),
                     line);
}

} // namespace panels

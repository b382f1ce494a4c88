/*
 * Builds the masks section once, then keeps it matched to the edit through one function,
 * refresh(). Model signals and changes to the panel's own view state (the open mode, the mask
 * being renamed) both end there, and it reads the masks and the selection again instead of
 * tracking what changed. Row blocks are kept by mask id and reused, so a row's animation and open
 * name field survive a refresh; the detail block belongs to one mask and is replaced when another
 * is selected. Removed widgets are hidden at once but deleted later, because a refresh may run
 * inside their own signals.
 */
#include "panels/MaskPanel.h"

#include "controls/AppearanceColors.h"
#include "controls/KeyHome.h"
#include "controls/LayoutTabOrder.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "editor/EditorModel.h"
#include "panels/ColumnRows.h"
#include "panels/FadeIn.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskDetail.h"
#include "panels/MaskRow.h"
#include "panels/MaskTiles.h"
#include "panels/NewMasks.h"
#include "panels/PanelFont.h"
#include "panels/PanelPoints.h"
#include "panels/RowBackground.h"
#include "panels/RowList.h"
#include "panels/TileStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace panels {
namespace {

QLabel* makeLabel(const QString& text, double sizePoints, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(panelFont(*label, sizePoints, weight));
    return label;
}

// The result points into `masks`, so it holds only while that vector is unchanged. It is null both
// for no id and for an id that is no longer in the list.
const core::LocalMask* findMask(const std::vector<core::LocalMask>& masks, const std::optional<core::Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(masks, *id, &core::LocalMask::id);
    return found == masks.end() ? nullptr : &*found;
}

} // namespace

// refresh() must stay last: it dereferences the pill, list, caption, tiles and adjust panel, which
// are set only by the building steps before it.
MaskPanel::MaskPanel(editor::EditorModel& editor, QWidget* parent) : QScrollArea(parent), m_editor(editor)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    controls::quietScrollBar(*this);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildMaskList(content));
    m_adjustDivider = new Divider(content);
    column->addWidget(m_adjustDivider);
    m_adjust = new MaskAdjustPanel(editor, content);
    column->addWidget(m_adjust);
    // The content is stretched to the viewport's height, so this takes the spare room and keeps
    // the sections at the top.
    column->addStretch(1);
    setWidget(content);

    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, [this] { refresh(); });
    // Each entry into mask mode starts with the kind tiles closed and no name field open.
    connect(&editor.status(), &editor::EditorStatus::maskingChanged, this, [this] {
        m_adding.reset();
        m_renaming.reset();
        refresh();
    });
    editor::MaskState& state = editor.masks();
    connect(&state, &editor::MaskState::selectedChanged, this, [this] { onSelectionChanged(); });
    // The loop works because these signals share one pointer type; a signal with other parameters
    // needs its own connect.
    for (const auto signal : {&editor::MaskState::componentChanged, &editor::MaskState::overlayHiddenChanged,
                              &editor::MaskState::overlayAllChanged, &editor::MaskState::overlayPausedChanged})
        connect(&state, signal, this, [this] { refresh(); });
    refresh();
}

QWidget* MaskPanel::buildMaskList(QWidget* parent)
{
    auto* part = new QWidget(parent);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(pt(16), pt(12), pt(16), pt(12));
    column->setSpacing(pt(6));
    column->addWidget(buildHeader(part));
    column->addSpacing(pt(1));

    m_list = new RowList(part);
    // Only block widgets go into this column, so a layout index equals a mask index.
    // refreshBlocks() relies on that when it places them.
    m_blocksColumn = new QVBoxLayout(m_list);
    m_blocksColumn->setContentsMargins(0, 0, 0, pt(6));
    m_blocksColumn->setSpacing(pt(2));
    m_maskHighlight = new RowHighlight(MaskRow::kSelectionOpacity, m_list);
    column->addWidget(m_list);

    m_caption = makeLabel({}, 10.5, QFont::Normal, part);
    controls::bindSecondaryText(*m_caption);
    column->addWidget(m_caption);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(pt(6));
    // m_newTiles is filled in tileKinds() order, and refresh() later pairs both by index to
    // relabel the tiles.
    for (const Kind kind : tileKinds()) {
        auto* tile = new Tile(kindTileLabel(kind, true), TileStyle{}, part);
        controls::setPlainToolTip(*tile, newMaskHelp(kind));
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { newMask(kind); });
        tiles->addWidget(tile, 1);
        m_newTiles.push_back(tile);
    }
    column->addLayout(tiles);
    return part;
}

QWidget* MaskPanel::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(makeLabel(tr("Masks"), 12, QFont::DemiBold, header));
    line->addStretch(1);
    m_pill = new OverlayPill(header);
    connect(m_pill, &QAbstractButton::clicked, this, [this] { m_editor.toggleMaskOverlay(); });
    line->addWidget(m_pill);
    // 18 pt, or the pill's height: Qt clips a child to its parent, so the pill sets the floor.
    header->setFixedHeight(std::max(pt(18), m_pill->sizeHint().height()));
    return header;
}

// ---- Actions -------------------------------------------------------------------------------

void MaskPanel::newMask(Kind kind)
{
    // The qualification is needed: inside the class, the plain name finds this member and hides
    // the free function.
    panels::newMask(m_editor, kind);
}

void MaskPanel::addShape(Kind kind, Mode mode)
{
    panels::addShape(m_editor, kind, mode);
    // Any refresh set off by the call above still saw the mode open. The mode is view state that
    // no model signal reports, so closing it needs the refresh below.
    m_adding.reset();
    refresh();
}

void MaskPanel::toggleAdding(Mode mode)
{
    // An empty optional equals no mode. From closed, Add opens Add; pressing Add again closes it;
    // pressing Subtract while Add is open switches straight to Subtract.
    if (m_adding == mode)
        m_adding.reset();
    else
        m_adding = mode;
    refresh();
}

void MaskPanel::setRenaming(const core::Uuid& mask, bool renaming)
{
    if (renaming)
        m_renaming = mask;
    else
        m_renaming.reset();
    refresh();
}

void MaskPanel::onSelectionChanged()
{
    // A mode chosen for one mask never carries over to another.
    m_adding.reset();
    refresh();
}

// A pure lookup: unlike blockFor(), it never creates a row for an unknown id.
MaskRow* MaskPanel::maskRow(const core::Uuid& id) const
{
    const auto found = m_blocks.find(id);
    return found == m_blocks.end() ? nullptr : found->second.row;
}

// ---- Following the model -------------------------------------------------------------------

void MaskPanel::refresh()
{
    const core::Adjustments& edit = m_editor.adjust().value();
    const editor::MaskState& state = m_editor.masks();
    const std::vector<core::LocalMask>& masks = edit.masks;
    // Points into the edit's own mask list, so nothing may change the edit before this function is
    // done with it.
    const core::LocalMask* selected = findMask(masks, state.selected());

    // The pill goes by the selected id, the detail and adjust panels by the mask found for it. An
    // id without a mask in the list therefore hides all three.
    const bool pillShown = !masks.empty() && !state.selected();
    const bool pillOn = state.overlayAll() && !state.overlayPaused();
    m_pill->setVisible(pillShown);
    m_pill->setOn(pillOn);
    controls::setPlainToolTip(*m_pill, overlayHelp(true, pillOn));

    refreshBlocks(masks, selected);
    m_list->setVisible(!masks.empty());
    controls::setPlainText(*m_caption, masks.empty() ? tr("Adjust part of the photo. Start a mask:") : tr("New mask"));
    for (std::size_t i = 0; i < m_newTiles.size(); ++i)
        m_newTiles[i]->setLabel(kindTileLabel(tileKinds()[i], masks.empty()));

    m_adjustDivider->setVisible(selected != nullptr);
    m_adjust->setVisible(selected != nullptr);
    if (selected)
        m_adjust->setMask(*selected);
    // Tab follows the panel as drawn: the list, the selected mask's block, the tiles below.
    controls::followLayoutInTabOrder(*widget());
}

// The returned reference stays good while other blocks are added, since an unordered_map keeps its
// elements in place when it grows; erasing this block ends it.
MaskPanel::Block& MaskPanel::blockFor(const core::LocalMask& mask)
{
    const auto found = m_blocks.find(mask.id);
    if (found != m_blocks.end())
        return found->second;
    Block block;
    block.widget = new QWidget(m_list);
    block.column = new QVBoxLayout(block.widget);
    block.column->setContentsMargins(0, 0, 0, 0);
    block.column->setSpacing(0);
    // Copied for the callback, which lives as long as the row, while `mask` refers into an edit
    // that may change.
    const core::Uuid id = mask.id;
    block.row = new MaskRow(m_editor, mask, m_maskHighlight, [this, id](bool on) { setRenaming(id, on); },
                            block.widget);
    block.column->addWidget(block.row);
    // False during the constructor's refresh, so the first rows appear without a fade.
    if (isVisible())
        fadeIn(*block.widget, controls::easeOut.curve, controls::easeOut.durationSeconds);
    return m_blocks.emplace(mask.id, block).first->second;
}

void MaskPanel::refreshBlocks(const std::vector<core::LocalMask>& masks, const core::LocalMask* selected)
{
    // Blocks of masks that are gone leave later: the click that removed one may still be running
    // inside it.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (findMask(masks, it->first)) {
            ++it;
            continue;
        }
        // Removal comes before placement, so leftover blocks cannot shift the indices compared
        // below.
        m_blocksColumn->removeWidget(it->second.widget);
        it->second.widget->hide();
        it->second.widget->deleteLater();
        it = m_blocks.erase(it);
    }
    std::vector<ListRow*> rows;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        Block& block = blockFor(masks[i]);
        // A new block has index -1 and is simply inserted. When A, B, C becomes C, A, B, only C
        // moves: once it is at 0, A and B already sit at 1 and 2.
        if (m_blocksColumn->indexOf(block.widget) != static_cast<int>(i)) {
            m_blocksColumn->removeWidget(block.widget);
            m_blocksColumn->insertWidget(static_cast<int>(i), block.widget);
        }
        // Comparing addresses is enough because `selected` points into this same vector.
        block.row->setMask(masks[i], selected == &masks[i], m_renaming == masks[i].id);
        block.widget->show();
        rows.push_back(block.row);
    }
    m_list->setRows(std::move(rows));
    refreshDetail(selected);
}

void MaskPanel::refreshDetail(const core::LocalMask* selected)
{
    // This also covers a deleted mask whose block, the detail's parent, is already due for
    // deletion: the pointer is cleared before the event loop destroys anything.
    if (m_detail && (!selected || m_detailMask != selected->id)) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
        m_detailMask.reset();
    }
    if (!selected)
        return;
    if (!m_detail) {
        MaskDetail::Actions actions;
        actions.toggleAdding = [this](Mode mode) { toggleAdding(mode); };
        actions.addShape = [this](Kind kind) {
            if (m_adding)
                addShape(kind, *m_adding);
        };
        Block& block = blockFor(*selected);
        m_detail = new MaskDetail(m_editor, std::move(actions), block.widget);
        // The block lies inside the mask list, yet a press on its background is none on the list:
        // the keys go where such a press elsewhere in the window sends them.
        controls::setKeyHome(*m_detail, [this]() -> QWidget* { return window() ? controls::keyHome(*window()) : nullptr; });
        m_detailMask = selected->id;
        // The row was added when the block was made, so the detail lands beneath it.
        block.column->addWidget(m_detail);
        m_detail->show();
        fadeIn(*m_detail, controls::standardEaseOut, 0.2);
    }
    // Runs for a reused detail too; this is how a toggled mode or an edited shape reaches it.
    m_detail->setMask(*selected, m_adding);
}

} // namespace panels

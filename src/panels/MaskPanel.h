#pragma once

#include "core/LocalMask.h"
#include "core/Uuid.h"

#include <QScrollArea>

#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace editor {
class EditorModel;
}

namespace panels {

class Divider;
class MaskAdjustPanel;
class MaskDetail;
class MaskRow;
class RowHighlight;
class RowList;
class OverlayPill;
class Tile;

/// The inspector's masks section in mask mode: the list of the photo's masks (the selected one
/// opens with its shapes, shape tiles and shape settings), the tiles that start new masks, the
/// orange overlay controls, and the selected mask's "Adjust" panel. It changes nothing itself:
/// every action goes through the editor model, so undo, saving and drawing follow its rules.
///
/// It keeps only view state: the shape mode whose kind tiles are open (closed whenever the
/// selected mask changes) and the mask being renamed. Everything else is read afresh from the
/// edit and the mask state on every change. Main thread only; the editor model outlives it.
class MaskPanel : public QScrollArea {
    Q_OBJECT
public:
    using Kind = core::MaskComponent::Kind;
    using Mode = core::MaskComponent::Mode;

    explicit MaskPanel(editor::EditorModel& editor, QWidget* parent = nullptr);

    /// The tiles' operations: a new mask of one `kind` shape; a shape added to the selected
    /// mask (this also closes the kind tiles).
    void newMask(Kind kind);
    void addShape(Kind kind, Mode mode);
    /// The Add or Subtract tile: opens that mode's kind tiles, or closes them when open.
    void toggleAdding(Mode mode);
    const std::optional<Mode>& adding() const { return m_adding; }
    /// The mask whose row shows its name field.
    const std::optional<core::Uuid>& renaming() const { return m_renaming; }
    void setRenaming(const core::Uuid& mask, bool renaming);

    QLabel& caption() const { return *m_caption; }
    OverlayPill& overlayPill() const { return *m_pill; }
    const std::vector<Tile*>& newMaskTiles() const { return m_newTiles; }
    /// The selected mask's block, or null without a selected mask.
    MaskDetail* detail() const { return m_detail; }
    /// The mask list, one keyboard stop: its blocks in recipe order, each a mask's row and, under
    /// the selected mask's row, its detail block.
    RowList& maskList() const { return *m_list; }
    /// The row of mask `id`, or null.
    MaskRow* maskRow(const core::Uuid& id) const;
    MaskAdjustPanel& adjustPanel() const { return *m_adjust; }

private:
    struct Block {
        QWidget* widget = nullptr;
        QVBoxLayout* column = nullptr;
        MaskRow* row = nullptr;
    };

    QWidget* buildMaskList(QWidget* parent);
    QWidget* buildHeader(QWidget* parent);
    void refresh();
    void refreshBlocks(const std::vector<core::LocalMask>& masks, const core::LocalMask* selected);
    void refreshDetail(const core::LocalMask* selected);
    Block& blockFor(const core::LocalMask& mask);
    void onSelectionChanged();

    editor::EditorModel& m_editor;
    std::optional<Mode> m_adding;
    std::optional<core::Uuid> m_renaming;

    OverlayPill* m_pill;
    RowList* m_list;
    QVBoxLayout* m_blocksColumn;
    RowHighlight* m_maskHighlight;
    std::unordered_map<core::Uuid, Block> m_blocks;
    MaskDetail* m_detail = nullptr;
    std::optional<core::Uuid> m_detailMask; ///< the mask `m_detail` was made for
    QLabel* m_caption;
    std::vector<Tile*> m_newTiles;
    Divider* m_adjustDivider;
    MaskAdjustPanel* m_adjust;
};

} // namespace panels

#pragma once

#include "core/LocalMask.h"
#include "core/Uuid.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace editor {
class EditorModel;
}

namespace panels {

class OverlayTile;
class SymbolTile;

/// The selected mask's block under its row: its shapes, the Add, Subtract and Overlay tiles,
/// the kind tiles while a mode is open, and the settings of the selected shape; a thin guide
/// line runs down its leading edge. The panel owns the open mode; the block only reports tile
/// presses. Main thread only; made when a mask is selected, dropped when the selection moves.
class MaskDetail : public QWidget {
    Q_OBJECT
public:
    using Kind = core::MaskComponent::Kind;
    using Mode = core::MaskComponent::Mode;

    struct Actions {
        std::function<void(Mode)> toggleAdding;
        std::function<void(Kind)> addShape;
    };

    MaskDetail(editor::EditorModel& editor, Actions actions, QWidget* parent = nullptr);

    /// Shows `mask` (the selected one) with the kind tiles of `adding` open.
    void setMask(const core::LocalMask& mask, std::optional<Mode> adding);

    SymbolTile& modeTile(Mode mode) const;
    OverlayTile& overlayTile() const { return *m_overlay; }
    /// The kind tiles in kind order; shown only while a mode is open.
    const std::vector<SymbolTile*>& kindTiles() const { return m_kindTiles; }
    QWidget& kindRow() const { return *m_kindRow; }
    /// The column of shape rows, in shape order.
    QWidget& shapeList() const { return *m_shapes; }
    /// Where the selected shape's settings go; hidden while there are none.
    QWidget& settingsPlace() const { return *m_settings; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLayout();
    void refreshShapes(const core::LocalMask& mask);
    void refreshSettings(const core::LocalMask& mask);

    editor::EditorModel& m_editor;
    Actions m_actions;
    QWidget* m_shapes;
    QVBoxLayout* m_shapeRows;
    SymbolTile* m_add;
    SymbolTile* m_subtract;
    OverlayTile* m_overlay;
    QWidget* m_kindRow;
    std::vector<SymbolTile*> m_kindTiles;
    QWidget* m_settings;
    QVBoxLayout* m_settingsColumn;
};

} // namespace panels

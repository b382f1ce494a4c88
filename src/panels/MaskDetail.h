#pragma once

#include "core/LocalMask.h"
#include "core/Uuid.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace editor {
class EditorModel;
}

namespace panels {

class BrushSettings;
class RadialFeatherRow;
class RowHighlight;
class RowList;
class ShapeRow;
class Tile;

/// The selected mask's block under its row: its shapes, the Add, Subtract and Overlay tiles,
/// the kind tiles while a mode is open, and the settings of the selected shape (the brush's, a
/// radial shape's feather, nothing for a linear one); a thin guide line runs down its leading
/// edge. The panel owns the open mode; the block only reports tile presses. Main thread only;
/// made when a mask is selected, dropped when the selection moves.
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

    Tile& modeTile(Mode mode) const;
    Tile& overlayTile() const { return *m_overlay; }
    /// The kind tiles in kind order; shown only while a mode is open.
    const std::vector<Tile*>& kindTiles() const { return m_kindTiles; }
    QWidget& kindRow() const { return *m_kindRow; }
    /// The shape rows in shape order.
    const std::vector<ShapeRow*>& shapeRows() const { return m_shapeRows; }
    /// The shape rows as one keyboard stop.
    RowList& shapeList() const { return *m_shapes; }
    BrushSettings& brushSettings() const { return *m_brush; }
    RadialFeatherRow& radialFeather() const { return *m_radial; }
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
    RowList* m_shapes;
    QVBoxLayout* m_shapeColumn;
    RowHighlight* m_shapeHighlight;
    std::vector<ShapeRow*> m_shapeRows;
    Tile* m_add;
    Tile* m_subtract;
    Tile* m_overlay;
    QWidget* m_kindRow;
    std::vector<Tile*> m_kindTiles;
    QWidget* m_settings;
    BrushSettings* m_brush;
    RadialFeatherRow* m_radial;
};

} // namespace panels

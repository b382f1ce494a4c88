#pragma once

#include "EditorFakes.h"
#include "WidgetHarness.h"
#include "core/LocalMask.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace panels {
class MaskRow;
class RowHighlight;
class ShapeRow;
}

namespace panels_testing {

/// Mask rows and, under the selected mask, its shape rows, in a column kept in step with a real
/// editor model the way the mask panel keeps them: rows are updated in place while the lists
/// keep their ids, rebuilt (and the old ones deleted later) when they change. Photo "p0"
/// (6000 × 4000) is open in mask mode with `masks` as its edit; virtual time as the column's.
struct MaskListHarness {
    explicit MaskListHarness(std::vector<core::LocalMask> masks);
    ~MaskListHarness();

    void advance(double seconds);
    editor::EditorModel& model() { return *editor.model; }
    const std::vector<core::LocalMask>& masks() { return editor.model->adjust().value().masks; }
    std::size_t undoSteps() { return editor.model->undoStack(editor.at(0).url).size(); }
    panels::MaskRow& maskRow(std::size_t index) { return *maskRows.at(index); }
    panels::ShapeRow& shapeRow(std::size_t index) { return *shapeRows.at(index); }
    /// Shows the column in `appearance` and saves artifacts/<name>.png.
    QImage screenshot(const QString& name, bool dark);

    editor_testing::EditorHarness editor{3};
    std::unique_ptr<QWidget> host;
    QWidget* list = nullptr;       ///< holds the rows; the highlights live here
    QWidget* extras = nullptr;     ///< below the list: whatever a test places there
    panels::RowHighlight* maskHighlight = nullptr;
    panels::RowHighlight* shapeHighlight = nullptr;
    std::optional<core::Uuid> renaming;
    std::vector<panels::MaskRow*> maskRows;
    std::vector<panels::ShapeRow*> shapeRows;

private:
    void sync();
    void rebuild();

    std::vector<core::Uuid> m_maskIds;
    std::vector<core::Uuid> m_shapeIds;
    std::optional<core::Uuid> m_shapesOf;
};

/// A mask named `name` with `shapes` brush shapes.
core::LocalMask maskNamed(const std::string& name, int shapes = 1);

/// The texts of a row's context menu, "—" for a separator.
template <typename Row>
QStringList menuTexts(Row& row)
{
    std::unique_ptr<QMenu> menu(row.makeContextMenu(nullptr));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

/// Triggers the row's context-menu item titled `text`; fails the test when there is none.
template <typename Row>
void choose(Row& row, const QString& text)
{
    std::unique_ptr<QMenu> menu(row.makeContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    FAIL() << "no menu item " << text.toStdString();
}

} // namespace panels_testing

#pragma once

#include "EditorFakes.h"
#include "WidgetHarness.h"
#include "panels/AdjustmentColumn.h"

#include <memory>

namespace panels_testing {

/// An inspector on the editor model's fakes with photo "p0" open, laid out at the column's
/// width and a window's height, on the editor harness's virtual time (the process clock).
struct ColumnHarness {
    ColumnHarness();
    ~ColumnHarness();

    /// Moves virtual time on, running the frames and delayed work that come due, then Qt's
    /// posted events (layout requests).
    void advance(double seconds);
    editor::EditorModel& model() { return *editor.model; }
    const core::Adjustments& edit() { return editor.model->adjust().value(); }
    std::size_t undoSteps() { return editor.model->undoStack(editor.at(0).url).size(); }
    /// Shows the column in `appearance` and saves artifacts/<name>.png.
    QImage screenshot(const QString& name, bool dark);

    editor_testing::EditorHarness editor{3};
    std::unique_ptr<panels::Inspector> inspector;
};

} // namespace panels_testing

#pragma once

#include "library/LibraryStore.h"

#include <QWidget>

namespace controls {
class ToolbarQuietButton;
}

namespace browser {

class ThumbnailSizeTool;

/// "Date Taken", "Date Modified", "Date Created", "File Name", "File Size".
QString sortKeyTitle(core::SortKey key);

/// The sort button's tooltip: "Sort by date taken" and the like, or why the edited view cannot
/// be sorted.
QString sortToolTip(const library::GridToolsState& state);

/// The grid's toolbar group: thumbnail size, sort and filter. It reads only the store's
/// grid-tools slice, so typing a search or loading photos does not touch it. The filter button
/// reads "Filter Photos" or, with a value ticked, "Filters Active", and opens the filter panel
/// below itself. Main thread only.
class GridTools final : public QWidget {
    Q_OBJECT
public:
    explicit GridTools(library::LibraryStore& store, QWidget* parent = nullptr);

    controls::ToolbarQuietButton& sortButton() { return *m_sort; }
    controls::ToolbarQuietButton& filterButton() { return *m_filter; }

private:
    void follow();

    library::LibraryStore& m_store;
    controls::ToolbarQuietButton* m_sort = nullptr;
    controls::ToolbarQuietButton* m_filter = nullptr;
};

} // namespace browser

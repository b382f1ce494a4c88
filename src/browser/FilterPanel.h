#pragma once

#include "library/LibraryStore.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace controls {
class FlatButton;
}

namespace browser {

/// The filter popover's content (320 pt wide): a count of matching photos, one group of check
/// boxes per property (camera, lens, focal length, file type) and "Clear All" and "Done". Each box
/// adds its value to the store's live filter or removes it; the groups, the count and the
/// "Reading photo info…" line follow the store's filter slice. Main thread only.
class FilterPanel final : public QWidget {
    Q_OBJECT
public:
    explicit FilterPanel(library::LibraryStore& store, QWidget* parent = nullptr);

Q_SIGNALS:
    void doneRequested();

private:
    void rebuild();
    void addGroup(const QString& title);
    void addRow(const QString& label, bool checked, std::function<void(library::PhotoFilter&, bool)> apply);

    library::LibraryStore& m_store;
    controls::FlatButton* m_clearAll = nullptr;
    controls::FlatButton* m_done = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_indexing = nullptr;
    QWidget* m_groups = nullptr;
    QVBoxLayout* m_groupColumn = nullptr;
};

} // namespace browser

#pragma once

#include "library/LibraryStore.h"

#include <QLineEdit>

namespace browser {

/// The toolbar's search field (130 × 24 pt, placeholder "Search"): every keystroke goes to the
/// store at once, which narrows the grid only when the query's meaning changed; text the store
/// sets ("Clear Search") comes back into the field. Each rise of the store's focus counter moves
/// the keyboard focus here once, on the next turn of the main queue; a field made while the
/// counter already stands somewhere does not take the focus. Main thread only.
class SearchTool final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchTool(library::LibraryStore& store, QWidget* parent = nullptr);

    /// "Search names and photo info: … (Ctrl+F)", the shortcut from the platform's Find key.
    static QString toolTipText();

private:
    void follow();

    library::LibraryStore& m_store;
    std::int64_t m_focus = 0;
};

} // namespace browser

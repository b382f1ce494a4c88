#pragma once

#include "library/LibraryStore.h"

#include <QLineEdit>

namespace browser {

/// The toolbar's search field (130 × 24 pt, placeholder "Search"): every keystroke goes to the
/// store at once, which narrows the grid only when the query's meaning changed; text the store
/// sets ("Clear Search") comes back into the field. Each rise of the store's focus counter moves
/// the keyboard focus here once, on the next turn of the main queue; a field made while the
/// counter already stands somewhere does not take the focus. Escape in the field does what its
/// clear button does (it empties the search); in an empty field it goes on as any key the field
/// leaves. Main thread only.
class SearchTool final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchTool(library::LibraryStore& store, QWidget* parent = nullptr);

    /// "Search names and photo info: … (Ctrl+F)", the shortcut from the platform's Find key.
    static QString toolTipText();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();

    library::LibraryStore& m_store;
    std::int64_t m_focus = 0;
};

} // namespace browser

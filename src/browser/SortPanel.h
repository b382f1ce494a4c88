#pragma once

#include "library/LibraryStore.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace controls {
class ChoiceGroup;
class TickChoice;
}

namespace browser {

/// The sort popover's content (210 pt wide): "Sort By" with a ticked row per key, and "Order"
/// with two direction rows named for the key ("Oldest First" / "Newest First", "A to Z" / "Z to
/// A", "Smallest First" / "Largest First"). Each section's chosen row sits on a highlight of its
/// own, which slides within the section. A choice moves tick and highlight at once (the
/// displayed order) and then sets the store's order, which acts only when key or direction
/// changed; the rows follow the store's grid-tools slice after that. Main thread only.
class SortPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SortPanel(library::LibraryStore& store, QWidget* parent = nullptr);

    /// The order the ticks show.
    core::SortOrder displayed() const;

private:
    void apply(const std::function<void(core::SortOrder&)>& change);
    void orderChanged();
    void build();
    controls::ChoiceGroup* addGroup();
    /// Ticks the displayed order's rows and names the directions for its key; the ticks move
    /// with their rows' own motion.
    void showDisplayed();

    library::LibraryStore& m_store;
    std::optional<core::SortOrder> m_shown;
    QVBoxLayout* m_rows = nullptr;
    std::vector<controls::TickChoice*> m_keyRows;       ///< in the order of the keys
    std::vector<controls::TickChoice*> m_directionRows; ///< ascending, descending
};

} // namespace browser

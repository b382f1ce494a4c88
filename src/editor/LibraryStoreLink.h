#pragma once

#include "editor/EditorLibrary.h"

#include <QPointer>

namespace library {
class LibraryStore;
}

namespace editor {

/// The editor's view of a `LibraryStore`: each answer is the store's own. When the store is
/// gone every answer is empty and commits are dropped.
///
/// Main thread only.
class LibraryStoreLink final : public EditorLibrary {
public:
    explicit LibraryStoreLink(library::LibraryStore& store) : m_store(&store) {}

    std::optional<core::Adjustments> storedEdit(const Url& photo) const override;
    std::optional<Size> metaSize(const Url& photo) const override;
    void commitEdit(const Url& photo, const core::Adjustments& edit) override;
    void catchUpWithFile(const core::Photo& shown) override;
    std::optional<std::size_t> visibleIndex(const Url& photo) const override;
    std::vector<core::Photo> neighbours(const core::Photo& photo, int direction) const override;
    void setErrorMessage(const std::string& message) override;
    void showWarning(const QString& text) override;

private:
    QPointer<library::LibraryStore> m_store;
};

} // namespace editor


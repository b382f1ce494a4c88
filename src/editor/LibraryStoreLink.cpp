/*
 * Answers the editor's lookups from the library store and passes commits and messages on to it.
 * The store is held through a QPointer, which turns null when the store is destroyed, so each
 * method tests it before use. Results are returned by value and stay valid when the store's own
 * maps change later.
 */
#include "editor/LibraryStoreLink.h"

#include "library/LibraryStore.h"

namespace editor {

std::optional<core::Adjustments> LibraryStoreLink::storedEdit(const Url& photo) const
{
    if (!m_store)
        return std::nullopt;
    // A photo without an entry gives an empty answer, which a caller can tell apart from a stored
    // edit that holds only default values.
    const auto found = m_store->edits().find(photo);
    if (found == m_store->edits().end())
        return std::nullopt;
    return found->second;
}

std::optional<EditorLibrary::Size> LibraryStoreLink::metaSize(const Url& photo) const
{
    if (!m_store)
        return std::nullopt;
    const auto found = m_store->meta().find(photo);
    if (found == m_store->meta().end())
        return std::nullopt;
    return Size{static_cast<double>(found->second.width), static_cast<double>(found->second.height)};
}

void LibraryStoreLink::commitEdit(const Url& photo, const core::Adjustments& edit)
{
    // The store takes commits in batches, so the single edit goes in as a batch of one.
    if (m_store)
        m_store->commitEdit({{photo, edit}});
}

void LibraryStoreLink::catchUpWithFile(const core::Photo& shown)
{
    if (m_store)
        m_store->catchUpWithFiles({shown});
}

std::optional<std::size_t> LibraryStoreLink::visibleIndex(const Url& photo) const
{
    if (!m_store)
        return std::nullopt;
    return m_store->visibleIndex().find(photo);
}

std::vector<core::Photo> LibraryStoreLink::neighbours(const core::Photo& photo, int direction) const
{
    if (!m_store)
        return {};
    return m_store->neighbours(photo.url, direction);
}

void LibraryStoreLink::setErrorMessage(const std::string& message)
{
    if (m_store)
        m_store->setErrorMessage(message);
}

void LibraryStoreLink::showWarning(const QString& text)
{
    if (m_store)
        m_store->notice().show(text, library::Notice::Kind::warning);
}

} // namespace editor

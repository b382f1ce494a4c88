#include "editor/LibraryStoreLink.h"

#include "editor/EditorModel.h"
#include "editor/NeighbourPhotos.h"
#include "library/LibraryStore.h"

#include <algorithm>

namespace editor {

std::optional<core::Adjustments> LibraryStoreLink::storedEdit(const Url& photo) const
{
    if (!m_store)
        return std::nullopt;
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
    if (m_store)
        m_store->commitEdit({{photo, edit}});
}

std::optional<std::size_t> LibraryStoreLink::visibleIndex(const Url& photo) const
{
    if (!m_store)
        return std::nullopt;
    const auto& visible = m_store->visible();
    const auto found = std::ranges::find(visible, photo, &core::Photo::url);
    if (found == visible.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - visible.begin());
}

std::vector<core::Photo> LibraryStoreLink::neighbours(const core::Photo& photo, int direction) const
{
    const auto index = visibleIndex(photo.url);
    if (!index)
        return {};
    const long at = static_cast<long>(*index);
    const long steps[] = {at + direction, at - direction};
    return photosAtIndices(steps, m_store->visible());
}

void LibraryStoreLink::setErrorMessage(const std::string& message)
{
    if (m_store)
        m_store->setErrorMessage(message);
}

} // namespace editor

namespace editor {

void saveEditorBeforeQuit(library::LibraryStore& store, EditorModel& model)
{
    QPointer<EditorModel> weak(&model);
    store.setBeforeQuitSave([weak] {
        if (weak)
            weak->saveEdit();
    });
}

} // namespace editor

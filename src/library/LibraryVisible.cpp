// The visible list: scope order, filter, search, edit-day groups, and the selection it prunes.

#include "library/LibraryStore.h"

#include "library/SearchText.h"
#include "library/grid/NameOrder.h"

#include <algorithm>
#include <utility>

namespace library {

const std::vector<core::Photo>& LibraryStore::scopedOrder()
{
    if (!m_scopedOrder)
        computeScopedOrder();
    return *m_scopedOrder;
}

void LibraryStore::computeScopedOrder()
{
    std::vector<core::Photo> base;
    const auto appendFolder = [&](const Path& folder, auto keep) {
        const auto photos = m_photosByFolder.find(folder);
        if (photos == m_photosByFolder.end())
            return;
        for (const core::Photo& photo : photos->second) {
            if (keep(photo))
                base.push_back(photo);
        }
    };
    const auto everyPhoto = [](const core::Photo&) { return true; };
    switch (m_scope.kind) {
    case Scope::Kind::folder:
        appendFolder(m_scope.folder, everyPhoto);
        break;
    case Scope::Kind::all:
        for (const Path& folder : m_folders)
            appendFolder(folder, everyPhoto);
        break;
    case Scope::Kind::edited:
        for (const Path& folder : m_folders)
            appendFolder(folder, [&](const core::Photo& photo) { return m_edits.contains(photo.url); });
        break;
    case Scope::Kind::favorites:
        for (const Path& folder : m_folders)
            appendFolder(folder, [&](const core::Photo& photo) { return m_favorites.contains(photo.url); });
        break;
    }
    m_filterOptions = filterOptions(base, m_meta, *m_names);
    publish();

    if (m_scope.kind == Scope::Kind::edited) {
        std::stable_sort(base.begin(), base.end(), [&](const core::Photo& a, const core::Photo& b) {
            return editDateOrder(a, b, m_editDates);
        });
        m_scopedOrder = std::move(base);
        return;
    }
    if (!m_nameRanks)
        m_nameRanks = computeNameRanks(m_photosByFolder, *m_names);
    m_scopedOrder = sortedPhotos(base, m_sortOrder, m_meta, *m_nameRanks, *m_names);
}

bool LibraryStore::passesFilter(const core::Photo& photo) const
{
    const auto record = m_meta.find(photo.url);
    return matchesFilter(photo, record == m_meta.end() ? nullptr : &record->second, m_filter);
}

const std::vector<std::string>& LibraryStore::scopedSearchTexts()
{
    const std::vector<core::Photo>& order = scopedOrder();
    if (m_scopedSearchTexts)
        return *m_scopedSearchTexts;
    std::vector<std::string> texts;
    texts.reserve(order.size());
    for (const core::Photo& photo : order) {
        auto text = m_searchIndex.find(photo.url);
        if (text == m_searchIndex.end()) {
            const auto record = m_meta.find(photo.url);
            text = m_searchIndex
                       .emplace(photo.url, photoSearchText(photo, record == m_meta.end() ? nullptr : &record->second))
                       .first;
        }
        texts.push_back(text->second);
    }
    m_scopedSearchTexts = std::move(texts);
    return *m_scopedSearchTexts;
}

void LibraryStore::rebuildVisible()
{
    const std::vector<core::Photo>& order = scopedOrder();
    const bool filtering = m_filter.isActive();
    const SearchQuery query = parseQuery(m_searchText);
    // A keystroke re-runs only this pass: the order and each photo's search text are cached in
    // step with each other, so no photo is looked up by its path here.
    const std::vector<std::string>* texts = query.isEmpty() ? nullptr : &scopedSearchTexts();
    std::vector<core::Photo> photos;
    if (!filtering && texts == nullptr) {
        photos = order;
    } else {
        for (std::size_t i = 0; i < order.size(); ++i) {
            const core::Photo& photo = order[i];
            if (filtering && !passesFilter(photo))
                continue;
            if (texts != nullptr
                && !matchesQuery(
                    (*texts)[i], query, [&] { return m_edits.contains(photo.url); },
                    [&] { return m_favorites.contains(photo.url); }))
                continue;
            photos.push_back(photo);
        }
    }
    m_groups = m_scope.kind == Scope::Kind::edited ? editDayGroups(photos, m_editDates, m_now())
                                                   : std::vector<PhotoGroup>{};
    publish();
    setVisible(std::move(photos));
    pruneSelection();
}

void LibraryStore::setVisible(std::vector<core::Photo> visible)
{
    m_visible = std::move(visible);
    m_visibleIndex.reset();
    ++m_version;
    publish();
}

const PositionIndex& LibraryStore::visibleIndex() const
{
    if (!m_visibleIndex)
        m_visibleIndex.emplace(m_visible);
    return *m_visibleIndex;
}

void LibraryStore::pruneSelection()
{
    PathSet kept;
    if (!m_selection.empty()) {
        const auto& index = visibleIndex();
        for (const auto& photo : m_selection) {
            if (index.contains(photo))
                kept.insert(photo);
        }
    }
    setSelection(std::move(kept));
    if (m_anchor && !m_selection.contains(*m_anchor))
        m_anchor = m_selection.empty() ? std::nullopt : std::optional<Path>(*m_selection.begin());
}

void LibraryStore::setFilter(const PhotoFilter& filter)
{
    const bool differs = !(filter == m_filter);
    m_filter = filter;
    publish();
    if (differs)
        rebuildVisible();
}

void LibraryStore::setSearchText(const QString& text)
{
    const bool differs = !(parseQuery(text) == parseQuery(m_searchText));
    m_searchText = text;
    publish();
    if (differs)
        rebuildVisible();
}

void LibraryStore::setSelection(PathSet selection)
{
    const PathSet previous = std::exchange(m_selection, std::move(selection));
    publish();
    selectionChanged(previous);
}

void LibraryStore::setClipboard(std::optional<core::Adjustments> recipe)
{
    m_clipboard = std::move(recipe);
    publish();
}

void LibraryStore::setExportRequest(std::optional<std::vector<core::Photo>> photos)
{
    m_exportRequest = std::move(photos);
    publish();
}

core::Date LibraryStore::currentDate() const
{
    return core::Date{static_cast<double>(m_now().toMSecsSinceEpoch()) / 1000.0};
}

} // namespace library

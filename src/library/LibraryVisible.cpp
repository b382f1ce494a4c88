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
    // The scope is gathered as addresses into `m_photosByFolder` and each photo copied once, in
    // its sorted place: at 50 000 photos every copy of the list cost the first grid a tenth of a
    // second (an allocation or three per path, and fresh pages to fault in).
    // Each photo's name rank is taken beside it, by its position in its folder's listing.
    const bool ranked = m_scope.kind != Scope::Kind::edited;
    if (ranked && !m_nameRanks)
        m_nameRanks = computeNameRanks(m_photosByFolder, *m_names, m_nameOrders);
    std::vector<const core::Photo*> base;
    std::vector<std::int64_t> ranks;
    const auto appendFolder = [&](const Path& folder, auto keep) {
        const auto photos = m_photosByFolder.find(folder);
        if (photos == m_photosByFolder.end())
            return;
        const std::vector<core::Photo>& listing = *photos->second;
        const std::vector<std::int64_t>* listingRanks = ranked ? m_nameRanks->of(listing) : nullptr;
        base.reserve(base.size() + listing.size());
        if (ranked)
            ranks.reserve(base.capacity());
        for (std::size_t i = 0; i < listing.size(); ++i) {
            if (!keep(listing[i]))
                continue;
            base.push_back(&listing[i]);
            if (ranked)
                ranks.push_back(listingRanks != nullptr ? (*listingRanks)[i] : kUnranked);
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
    // Each photo's record is found once, for the filter's choices and the sort alike.
    const std::vector<const core::PhotoMeta*> records = recordsOf(base, m_meta);
    m_filterOptions = filterOptions(records, *m_names);
    publish();

    if (m_scope.kind == Scope::Kind::edited) {
        std::stable_sort(base.begin(), base.end(), [&](const core::Photo* a, const core::Photo* b) {
            return editDateOrder(*a, *b, m_editDates);
        });
        auto order = std::make_shared<std::vector<core::Photo>>();
        order->reserve(base.size());
        for (const core::Photo* photo : base)
            order->push_back(*photo);
        m_scopedOrder = std::move(order);
        return;
    }
    m_scopedOrder = std::make_shared<const std::vector<core::Photo>>(
        sortedPhotos(base, ranks, m_sortOrder, records, *m_names));
}

const std::vector<const core::PhotoMeta*>& LibraryStore::scopedMeta()
{
    const std::vector<core::Photo>& order = scopedOrder();
    if (m_scopedMeta)
        return *m_scopedMeta;
    // Records of `m_meta` stay where they are until it is replaced, which drops this with the order.
    std::vector<const core::PhotoMeta*> records;
    records.reserve(order.size());
    for (const core::Photo& photo : order) {
        const auto record = m_meta.find(photo.url);
        records.push_back(record == m_meta.end() ? nullptr : &record->second);
    }
    m_scopedMeta = std::move(records);
    return *m_scopedMeta;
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
    // A keystroke or a filter change re-runs only this pass. It walks the scoped order by
    // position, each photo's metadata and search text cached in step with it, so no photo is
    // looked up by its path and none is copied while matching.
    const std::vector<const core::PhotoMeta*>* records = m_filter.isActive() ? &scopedMeta() : nullptr;
    const std::vector<std::string>* texts = m_query.isEmpty() ? nullptr : &scopedSearchTexts();
    std::vector<std::uint32_t>& rows = m_rowsScratch;
    rows.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const core::Photo& photo = order[i];
        if (records != nullptr && !matchesFilter(photo, (*records)[i], m_filter))
            continue;
        if (texts != nullptr
            && !matchesQuery(
                (*texts)[i], m_query, [&] { return m_edits.contains(photo.url); },
                [&] { return m_favorites.contains(photo.url); }))
            continue;
        rows.push_back(static_cast<std::uint32_t>(i));
    }
    showRows(rows);
    m_groups = m_scope.kind == Scope::Kind::edited ? editDayGroups(*m_visible, m_editDates, m_now())
                                                   : std::vector<PhotoGroup>{};
    ++m_version;
    // One announcement for the groups and the list they divide.
    publish();
    pruneSelection();
}

void LibraryStore::showRows(std::vector<std::uint32_t>& rows)
{
    // The same positions of the same order: the list, and its index, stand as they are.
    if (m_visibleRows && *m_visibleRows == rows)
        return;
    // Rows are ascending positions without repeats, so as many rows as photos is every photo:
    // the list shown is the scoped order itself, shared rather than copied (a filter or search
    // being cleared costs nothing at 50 000 photos).
    const std::vector<core::Photo>& order = *m_scopedOrder;
    if (rows.size() == order.size()) {
        m_visible = m_scopedOrder;
    } else {
        auto shown = std::make_shared<std::vector<core::Photo>>();
        shown->reserve(rows.size());
        for (const std::uint32_t row : rows)
            shown->push_back(order[row]);
        m_visible = std::move(shown);
    }
    if (!m_visibleRows)
        m_visibleRows.emplace();
    m_visibleRows->swap(rows);
    m_visibleIndex.reset();
}

const PositionIndex& LibraryStore::visibleIndex() const
{
    if (!m_visibleIndex)
        m_visibleIndex.emplace(*m_visible);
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
    SearchQuery query = parseQuery(text);
    const bool differs = !(query == m_query);
    m_searchText = text;
    m_query = std::move(query);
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

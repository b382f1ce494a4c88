// Copy and paste of adjustments, favourites and the photo context menu.

#include "library/LibraryCommands.h"

#include "core/AdjustmentTable.h"
#include "core/CountPhrase.h"
#include "library/LibraryPaths.h"
#include "library/LibraryStore.h"
#include "platform/Clock.h"

namespace library {

// The count appears from two up: "Revert " and " to Original" with 3 give "Revert 3 Photos to
// Original", while 0 or 1 gives `single`.
QString countedTitle(const QString& single, const QString& prefix, std::size_t count, const QString& suffix)
{
    if (count < 2)
        return single;
    return prefix + core::countPhrase(static_cast<std::int64_t>(count), u"Photo", u"Photos") + suffix;
}

bool isEdited(const core::Adjustments& recipe) { return !recipe.isDefaultEdit(); }

// Starts from the whole clipboard recipe and puts back what belongs to the target's own picture:
// its masks and each field the table places in the crop group. A field added to that group is kept
// without a change here.
core::Adjustments mergedPaste(const core::Adjustments& clipboard, const core::Adjustments& current)
{
    core::Adjustments merged = clipboard;
    for (const core::AdjustmentSpec& row : core::AdjustmentSpec::all()) {
        if (row.group == core::AdjustmentSpec::Group::crop)
            merged.*row.keyPath = current.*row.keyPath;
    }
    merged.masks = current.masks;
    return merged;
}

namespace {

bool isShownInEditor(const EditorAccess* editor, const Path& photo)
{
    if (editor == nullptr)
        return false;
    const auto shown = editor->shownPhoto();
    return shown && shown->url == photo;
}

} // namespace

// For the photo in the editor the live recipe wins, as m_edits may lack its unsaved changes. A
// photo without an entry counts as unedited.
core::Adjustments LibraryStore::currentAdjustments(const Path& photo) const
{
    if (isShownInEditor(m_editor.get(), photo))
        return m_editor->liveAdjustments();
    const auto stored = m_edits.find(photo);
    return stored == m_edits.end() ? core::Adjustments{} : stored->second;
}

void LibraryStore::copyAdjustments(const Path& photo)
{
    setClipboard(currentAdjustments(photo));
    m_notice->show(QStringLiteral("Adjustments copied"));
}

// With an editor open, its live recipe is copied. Otherwise the source is the anchor if it is
// still selected, else the first selected photo in visible order; with neither, clipboard and
// counter stay as they are.
void LibraryStore::copyAdjustmentsCommand()
{
    if (hasEditor()) {
        setClipboard(m_editor->liveAdjustments());
        ++m_copies;
        publish();
        return;
    }
    std::optional<Path> source;
    if (m_anchor && m_selection.contains(*m_anchor))
        source = m_anchor;
    for (auto photo = visible().begin(); !source && photo != visible().end(); ++photo) {
        if (m_selection.contains(photo->url))
            source = photo->url;
    }
    if (!source)
        return;
    copyAdjustments(*source);
    ++m_copies;
    publish();
}

// Splits the targets: the photo shown in the editor is changed through the editor, the others are
// gathered and committed as one batch with a single undo step.
void LibraryStore::pasteAdjustments(const std::vector<Path>& targets)
{
    if (!m_clipboard || targets.empty())
        return;
    std::vector<std::pair<Path, core::Adjustments>> changes;
    changes.reserve(targets.size());
    for (const Path& target : targets) {
        if (isShownInEditor(m_editor.get(), target)) {
            // Merged with the live recipe, so a crop or mask not saved yet survives the paste. The
            // editor records its own undo step, which is why this photo stays out of the batch.
            m_editor->applyAdjustments(mergedPaste(*m_clipboard, m_editor->liveAdjustments()).sanitized());
            continue;
        }
        changes.emplace_back(target, mergedPaste(*m_clipboard, currentAdjustments(target)));
    }
    if (!changes.empty()) {
        // Both maps are copied before the commit changes them: the batch step needs the recipes
        // and dates from before it.
        const auto beforeEdits = m_edits;
        const auto beforeDates = m_editDates;
        commitEdit(changes);
        recordEditBatch(EditBatchHistory::Command::paste, changes, beforeEdits, beforeDates);
    }
    ++m_pastes;
    publish();
    // The counter has gone up by now; only the notice is left out while editing.
    if (m_isEditing && m_editor != nullptr)
        return;
    // Counts every target, the one changed through the editor included.
    m_notice->show(targets.size() == 1 ? QStringLiteral("Adjustments pasted")
                                       : QStringLiteral("Adjustments pasted to ")
                                             + core::countPhrase(std::int64_t(targets.size()), u"photo", u"photos"));
}

void LibraryStore::pasteToTargets()
{
    std::vector<Path> targets;
    for (const auto& photo : targetPhotos())
        targets.push_back(photo.url);
    pasteAdjustments(targets);
}

// Puts the default recipe in place of the whole edit, so unlike a paste it drops crop and masks
// too. The shown photo again goes through the editor.
void LibraryStore::revertToOriginal(const std::vector<Path>& targets)
{
    std::vector<std::pair<Path, core::Adjustments>> changes;
    for (const Path& target : targets) {
        if (isShownInEditor(m_editor.get(), target))
            m_editor->applyAdjustments(core::Adjustments{}.sanitized());
        else
            changes.emplace_back(target, core::Adjustments{});
    }
    // True as well when the shown photo was the sole target: its undo step lies with the editor,
    // so there is no batch to record.
    if (changes.empty())
        return;
    const auto beforeEdits = m_edits;
    const auto beforeDates = m_editDates;
    commitEdit(changes);
    recordEditBatch(EditBatchHistory::Command::revert, changes, beforeEdits, beforeDates);
}

void LibraryStore::toggleFavorites(const std::vector<Path>& photos)
{
    if (photos.empty())
        return;
    // A mixed set becomes all favourites: with 2 of 3 marked, the call marks all 3, and the next
    // call unmarks them.
    const bool allFavorites =
        std::ranges::all_of(photos, [&](const Path& photo) { return m_favorites.contains(photo); });
    m_favoriteToggledAt = platform::processClock().now();
    setFavorite(photos, !allFavorites);
    // While the editor is open the visible list is left as it is, even in the favourites scope,
    // where a photo just unmarked would drop out.
    if (hasEditor())
        return;
    if (m_scope.kind == Scope::Kind::favorites || !m_query.isEmpty())
        rebuildVisible();
}

void LibraryStore::requestInfo(const core::Photo& photo)
{
    // The token rises with each request, so asking twice for the same photo still gives two
    // different requests.
    m_infoRequest = InfoRequest{photo.url, ++m_infoToken};
    publish();
}

void LibraryStore::infoShown()
{
    if (!m_infoRequest)
        return;
    m_infoRequest.reset();
    publish();
}

void LibraryStore::openQuickPreview()
{
    // Does nothing while the editor is open or without a selection.
    if (hasEditor() || m_selection.empty())
        return;
    // Several selected photos are previewed on their own, from the first. A single one opens
    // within the whole visible list at its own position, or at 0 when the list doesn't hold it.
    if (m_selection.size() >= 2) {
        Q_EMIT quickPreviewRequested(targetPhotos(), 0, false);
        return;
    }
    const auto position = visibleIndex().find(*m_selection.begin());
    Q_EMIT quickPreviewRequested(visible(), position ? int(*position) : 0, true);
}

// Selection, anchor and scroll target move together, so that a following copy command takes this
// photo as its source.
void LibraryStore::previewMoved(const core::Photo& photo)
{
    setSelection({photo.url});
    m_anchor = photo.url;
    m_scrollTarget = photo.url;
    publish();
}

std::vector<LibraryMenuItem> LibraryStore::contextMenu(const core::Photo& clicked,
                                                       const std::vector<core::Photo>& targets, bool showsOpen) const
{
    using Action = LibraryMenuItem::Action;
    const std::size_t count = targets.size();
    // all_of is true for an empty list, so without the first test a menu with no targets would
    // offer "Remove from Favorites".
    const bool allFavorites =
        !targets.empty() && std::ranges::all_of(targets, [&](const core::Photo& p) { return m_favorites.contains(p.url); });
    // Goes through currentAdjustments, so an unsaved edit in the editor also enables Revert.
    const bool anyEdited =
        std::ranges::any_of(targets, [&](const core::Photo& p) { return isEdited(currentAdjustments(p.url)); });
    std::vector<LibraryMenuItem> items;
    if (showsOpen)
        items.push_back({Action::open, m_isEditing ? QStringLiteral("Open") : QStringLiteral("Edit")});
    items.push_back({Action::info, QStringLiteral("Get Info")});
    items.push_back({Action::favorite, allFavorites ? QStringLiteral("Remove from Favorites")
                                                    : countedTitle(QStringLiteral("Favorite"), QStringLiteral("Favorite "),
                                                                   count)});
    items.push_back({});
    // The clipboard holds one recipe, so copying is offered for exactly one target.
    if (count == 1)
        items.push_back({Action::copy, QStringLiteral("Copy Adjustments")});
    items.push_back({Action::paste,
                     countedTitle(QStringLiteral("Paste Adjustments"), QStringLiteral("Paste Adjustments to "), count),
                     m_clipboard.has_value()});
    items.push_back({Action::revert,
                     countedTitle(QStringLiteral("Revert to Original"), QStringLiteral("Revert "), count,
                                  QStringLiteral(" to Original")),
                     anyEdited});
    items.push_back({});
    items.push_back({Action::exportPhotos, countedTitle(QStringLiteral("Export…"), QStringLiteral("Export "), count,
                                                        QStringLiteral("…"))});
    items.push_back({Action::reveal, QStringLiteral("Show in File Manager")});
    items.push_back({});
    items.push_back({Action::trash, countedTitle(QStringLiteral("Move to Trash…"), QStringLiteral("Move "), count,
                                                 QStringLiteral(" to Trash…"))});
    (void)clicked;
    return items;
}

void LibraryStore::revealInFileManager(const std::vector<core::Photo>& photos) const
{
    std::vector<Path> files;
    for (const core::Photo& photo : photos)
        files.push_back(photo.url);
    // The qualifier is needed: inside the class the bare name finds this method, not the free
    // function that takes paths.
    library::revealInFileManager(files, m_reveal);
}

QString LibraryStore::gridSubtitleText() const
{
    const std::size_t count = visible().size();
    QString text = core::countPhrase(static_cast<std::int64_t>(count), u"Photo", u"Photos");
    if (m_selection.size() >= 2)
        text += QStringLiteral(" · %1 selected").arg(m_selection.size());
    if (!m_indexingFolders.empty())
        text += QStringLiteral(" · reading photo info…");
    return text;
}

// The selected photos in visible order, whatever order they were selected in; a selected photo
// outside the visible list is left out.
std::vector<core::Photo> LibraryStore::targetPhotos() const
{
    std::vector<core::Photo> targets;
    for (const core::Photo& photo : visible()) {
        if (m_selection.contains(photo.url))
            targets.push_back(photo);
    }
    // The editor's photo stands in only when no visible photo is selected, so a selection wins
    // even while editing.
    if (targets.empty() && m_isEditing && m_editor != nullptr) {
        if (auto shown = m_editor->shownPhoto())
            targets.push_back(*shown);
    }
    return targets;
}

} // namespace library

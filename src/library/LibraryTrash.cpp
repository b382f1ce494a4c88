// Moving photos to the freedesktop Trash, or deleting them, and dropping them from the library.

#include "library/LibraryStore.h"

#include "core/CountPhrase.h"
#include "library/detail/ReportLimits.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "platform/Trash.h"

#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <system_error>

namespace library {

namespace {

using TrashFailures = std::vector<std::pair<core::Photo, std::string>>;

QString fileNameOf(const core::Photo& photo) { return QString::fromStdString(photo.url.filename().string()); }

/// Moves or deletes one file; the failure's text, or nothing.
std::optional<std::string> trashOne(const core::Photo& photo, bool deleteImmediately)
{
    if (!deleteImmediately) {
        auto moved = platform::moveToTrash(photo.url, platform::homeTrashFolder());
        if (moved)
            return std::nullopt;
        return moved.error();
    }
    std::error_code error;
    if (std::filesystem::remove(photo.url, error))
        return std::nullopt;
    return error ? error.message() : std::string("The file doesn't exist.");
}

/// Whether the file is gone; false when that cannot be told (an unreadable folder).
bool isGone(const core::Photo& photo)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(photo.url, error);
    return status.type() == std::filesystem::file_type::not_found;
}

/// The question after a failed move. It names every failure, but offers immediate deletion only
/// for files that deletion can take: not for one already gone, nor for one whose folder refuses
/// (a read-only drive, a folder the user may not change).
TrashFailure moveFailure(const TrashFailures& failures)
{
    TrashFailure failure;
    for (const auto& [photo, message] : failures) {
        if (platform::canRemoveAtOnce(photo.url))
            failure.photos.push_back(photo);
    }
    failure.message = failures.size() == 1
                          ? QStringLiteral("“%1” can't be moved to the Trash.").arg(fileNameOf(failures.front().first))
                          : core::countPhrase(std::int64_t(failures.size()), u"photo", u"photos")
                                + QStringLiteral(" can't be moved to the Trash.");
    failure.informativeText = QString::fromStdString(failures.front().second);
    if (!failure.photos.empty())
        failure.informativeText += QStringLiteral("\n\nDelete immediately instead? This can't be undone.");
    return failure;
}

} // namespace

bool LibraryStore::trashPhotos(const std::vector<core::Photo>& photos, bool deleteImmediately)
{
    // A photo of a run still going is skipped: the first run decides its fate, and a second run
    // would only fail on the moved file and offer to delete what is already in the Trash.
    std::vector<core::Photo> batch;
    for (const core::Photo& photo : photos) {
        if (m_trashing.insert(photo.url).second)
            batch.push_back(photo);
    }
    if (batch.empty())
        return false;
    platform::globalQueue(platform::QualityOfService::userInitiated)
        .async([batch, deleteImmediately, self = QPointer<LibraryStore>(this)] {
            PathSet moved;
            TrashFailures failures;
            for (const core::Photo& photo : batch) {
                if (auto failure = trashOne(photo, deleteImmediately))
                    failures.emplace_back(photo, std::move(*failure));
                else
                    moved.insert(photo.url);
            }
            platform::mainQueue().async([self, batch, moved, failures, deleteImmediately] {
                if (!self)
                    return;
                for (const core::Photo& photo : batch)
                    self->m_trashing.erase(photo.url);
                self->finishTrash(moved, failures, deleteImmediately);
            });
        });
    return true;
}

void LibraryStore::finishTrash(const PathSet& moved, const TrashFailures& failures, bool deleteImmediately)
{
    // A file gone since the photo was listed has left its folder all the same: it leaves the
    // grid like a moved one.
    PathSet gone = moved;
    for (const auto& failure : failures) {
        if (isGone(failure.first))
            gone.insert(failure.first.url);
    }
    removeTrashedPhotos(gone);
    if (!failures.empty() && !deleteImmediately) {
        Q_EMIT trashFailed(moveFailure(failures));
    } else if (!failures.empty()) {
        std::string text = "Couldn't delete:\n";
        for (std::size_t i = 0; i < failures.size() && i < kMaxMessageLines; ++i)
            text += (i == 0 ? "" : "\n") + failures[i].first.url.filename().string() + ": " + failures[i].second;
        setErrorMessage(text);
    }
    Q_EMIT trashFinished();
}

void LibraryStore::removeTrashedPhotos(const PathSet& moved)
{
    if (moved.empty())
        return;
    const std::optional<core::Photo> nextInEditor = editorPhotoAfterTrash(moved);
    const auto shown = hasEditor() ? m_editor->shownPhoto() : std::nullopt;
    const bool shownWasTrashed = shown && moved.contains(shown->url);
    const auto trashed = [&](const core::Photo& photo) { return moved.contains(photo.url); };
    for (auto& [folder, photos] : m_photosByFolder) {
        if (std::none_of(photos->begin(), photos->end(), trashed))
            continue;
        auto kept = std::make_shared<std::vector<core::Photo>>();
        std::copy_if(photos->begin(), photos->end(), std::back_inserter(*kept), std::not_fn(trashed));
        photos = std::move(kept);
    }
    photosByFolderChanged();
    for (const auto& photo : moved) {
        m_searchIndex.erase(photo);
        m_unsaved.erase(photo);
    }
    auto edits = m_edits;
    std::erase_if(edits, [&](const auto& entry) { return moved.contains(entry.first); });
    setEdits(std::move(edits));
    std::vector<Path> favorites;
    for (const auto& photo : moved) {
        if (m_favorites.contains(photo))
            favorites.push_back(photo);
    }
    if (!favorites.empty())
        toggleFavorites(favorites);
    PathSet selection = m_selection;
    std::erase_if(selection, [&](const Path& photo) { return moved.contains(photo); });
    setSelection(std::move(selection));
    rebuildVisible();
    if (!shownWasTrashed)
        return;
    m_editor->forgetShownPhoto();
    if (nextInEditor)
        openInEditor(*nextInEditor);
    else
        closeEditor();
}

std::optional<core::Photo> LibraryStore::editorPhotoAfterTrash(const PathSet& moved) const
{
    if (!hasEditor())
        return std::nullopt;
    const auto shown = m_editor->shownPhoto();
    if (!shown || !moved.contains(shown->url))
        return std::nullopt;
    const auto position = visibleIndex().find(shown->url);
    if (!position)
        return std::nullopt;
    for (std::size_t i = *position + 1; i < visible().size(); ++i) {
        if (!moved.contains(visible()[i].url))
            return visible()[i];
    }
    for (std::size_t i = *position; i-- > 0;) {
        if (!moved.contains(visible()[i].url))
            return visible()[i];
    }
    return std::nullopt;
}

} // namespace library

/*
 * Loads a folder in two background phases. The first lists it while the cache file is decoded,
 * reads edits and favourites on the sidecar queue and sorts the photos into cached and still to
 * read; its outcome splits into a half for the merge and a half that feeds the second phase. The
 * second reads the remaining metadata and builds the search texts. The ledger is filled inside the
 * queue's job, and cancellation is checked between the steps.
 */
#include "library/loading/FolderLoad.h"

#include "library/SearchText.h"
#include "library/loading/FolderListing.h"
#include "platform/SerialQueue.h"

#include <tbb/parallel_invoke.h>
#include <tbb/task_group.h>

namespace library {

namespace {

using core::isCancelled;

std::string folderName(const std::filesystem::path& folder) { return folder.filename().string(); }

/// The edit files and favourites of a loaded folder; runs on the sidecar queue.
void readFolderSidecars(FolderLoadResult& result, const LoadServices& services)
{
    // Checked again here because the load may have been cancelled while this job waited in the
    // queue.
    if (isCancelled(result.cancellation))
        return;
    if (auto edits = services.sidecar.readFolder(result.folder)) {
        // The ledger reads the edits before the next line moves them into the result.
        services.ledger->readFolder(result.folder, *edits);
        result.sidecars = std::move(*edits);
    } else
        result.folderError = "Couldn't read edits in " + folderName(result.folder) + ": " + edits.error().message;

    // Favourites are read even when the edits failed: one unreadable file doesn't cost the other.
    auto favorites = services.favoritesFile.read(result.folder);
    if (favorites) {
        services.ledger->favorites.insert_or_assign(result.folder, *favorites);
        result.folderFavorites = std::move(*favorites);
        return;
    }
    const std::string text = "Couldn't read favorites in " + folderName(result.folder) + ": " + favorites.error().message;
    // When both reads failed, both messages are kept, one per line.
    result.folderError = result.folderError ? *result.folderError + "\n" + text : text;
}

} // namespace

// The two layers of optional tell three cases apart: outer empty means not known, inner empty
// means known to have no file or no date, and a date is the file's own.
std::optional<std::optional<core::Date>> SidecarLedger::knownEditFile(const std::filesystem::path& photo) const
{
    if (const auto found = editFiles.find(photo); found != editFiles.end())
        return found->second;
    if (readFolders.contains(photo.parent_path()))
        return std::optional<core::Date>();
    return std::nullopt;
}

void SidecarLedger::readFolder(const std::filesystem::path& folder, const core::Sidecar::FolderEdits& edits)
{
    // Entries of this folder go first; one left over from a deleted edit file would otherwise
    // still report its old date.
    std::erase_if(editFiles, [&](const auto& entry) { return std::filesystem::path(entry.first).parent_path() == folder; });
    for (const auto& [photo, recipe] : edits.edits) {
        const auto date = edits.editDates.find(photo);
        editFiles.insert_or_assign(photo, date == edits.editDates.end() ? std::nullopt : std::optional(date->second));
    }
    readFolders.insert(folder);
}

std::optional<FirstPhase> runFirstPhase(const FolderLoadRequest& request, const LoadServices& services)
{
    if (isCancelled(request.cancellation))
        return std::nullopt;
    FirstPhase phase;
    FolderLoadResult& result = phase.merge;
    result.folder = request.folder;
    result.cancellation = request.cancellation;
    result.editRevisions = request.editRevisions;
    result.favoriteRevisionAtStart = request.favoriteRevisionAtStart;

    // The cache file is decoded while the folder is listed: with a warm cache the decoding is
    // the longest part of the first phase.
    std::optional<FolderListing> listing;
    // Shared because the second phase looks records up in the same decoded entries after this
    // function has returned.
    auto entries = std::make_shared<MetadataCacheEntries>();
    tbb::parallel_invoke(
        [&] { listing = listFolder(request.folder, services.expectation(request.expectedDevice)); },
        [&] { *entries = readMetadataCacheEntries(services.metadataCacheFolder, request.folder); });
    // A failed listing isn't a failed phase: the result goes back with null photos, and neither
    // sidecars nor a volume are read.
    if (listing) {
        result.photos = std::make_shared<const std::vector<core::Photo>>(std::move(listing->photos));
        result.device = listing->device;
        result.volume = services.volumeAt(request.folder);
    }
    if (isCancelled(request.cancellation))
        return std::nullopt;
    // The photos' name keys are made on the other cores meanwhile, sparing the main thread the
    // collation of every name when it ranks them (a tenth of a second at 50 000 photos).
    tbb::task_group names;
    if (result.photos) {
        names.run([&] { result.nameOrder = makeListingNameOrder(result.photos); });
        // Blocks until the queue has run the job, so the references stay good. The job and the
        // name task write different members of the result and need no lock between them.
        services.io->sync([&] { readFolderSidecars(result, services); });
    }
    static const std::vector<core::Photo> none;
    CachedMetadata cached;
    // No early return on cancellation here: the name task may still be writing into the phase,
    // which has to outlive it.
    if (!isCancelled(request.cancellation))
        cached = splitByCache(*entries, result.photos ? *result.photos : none);
    // From here on nothing else touches the phase, so it can be moved from and returned.
    names.wait();
    if (isCancelled(request.cancellation))
        return std::nullopt;
    result.cachedMeta = std::move(cached.valid);
    // The photos pointer is copied, not moved, since both halves hold the same list.
    phase.metadata = {request.folder, request.cancellation, result.photos, std::move(entries), std::move(cached.toRead)};
    return phase;
}

FolderMetadataResult runSecondPhase(const MetadataPhaseInput& input, const LoadServices& services)
{
    FolderMetadataResult result;
    result.folder = input.folder;
    result.cancellation = input.cancellation;
    if (!input.photos)
        return result;
    // With nothing to read, the cache file isn't rewritten and no map of records is built.
    if (input.toRead.empty()) {
        // Every record is a valid cached one: found in the decoded file, by the rule the split used.
        const MetadataCacheEntries& entries = *input.cacheEntries;
        result.searchTexts = buildSearchTexts(
            *input.photos, [&](const core::Photo& photo) { return validCachedRecord(entries, photo); },
            input.cancellation);
        return result;
    }
    MetaByPhoto cached = splitByCache(*input.cacheEntries, *input.photos).valid;
    MetaByPhoto all = readMissingMetadataFiles(services.metadataCacheFolder, input.folder, std::move(cached),
                                               input.toRead, input.cancellation);
    result.searchTexts = buildSearchTexts(
        *input.photos,
        [&](const core::Photo& photo) {
            // The pointer leads into the map, which stays unchanged until all texts are built.
            const auto record = all.find(photo.url);
            return record == all.end() ? nullptr : &record->second;
        },
        input.cancellation);
    // Taken out only after the search texts, whose lookups need these records in the map. A photo
    // whose read gave no record yields an empty node and is skipped.
    for (const core::Photo& photo : input.toRead) {
        if (auto record = all.extract(photo.url))
            result.records.insert(std::move(record));
    }
    return result;
}

PathMap<std::string> buildSearchTexts(const std::vector<core::Photo>& photos, const RecordLookup& recordOf,
                                      const std::shared_ptr<core::Cancellation>& cancellation)
{
    PathMap<std::string> texts;
    for (const core::Photo& photo : photos) {
        // Asked before each photo, so a cancelled load of a large folder stops soon.
        if (isCancelled(cancellation))
            return {};
        texts.emplace(photo.url, photoSearchText(photo, recordOf(photo)));
    }
    return texts;
}

} // namespace library

/*
 * Sets the store up from its `Setup` and the saved settings, and holds the setters through which
 * its published fields change. A setter assigns its field, drops the cached orders that depended
 * on it and emits `changed()`, on which the slices queue a re-read. The setters for edits, dates,
 * favourites and metadata leave the visible list alone, while those for scope and sort order
 * rebuild it. Errors pass through a queue that shows one at a time, and a delayed item that renews
 * itself refreshes the grid after each midnight.
 */
#include "library/LibraryStore.h"

#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryPaths.h"
#include "library/detail/LibraryLog.h"
#include "library/detail/LibrarySliceSet.h"
#include "library/grid/NameOrder.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "platform/MemoryPressure.h"
#include "platform/MountWatcher.h"
#include "platform/SerialQueue.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace library {

namespace {

constexpr double kDefaultThumbSize = 220;
constexpr std::int64_t kMaxSessionBudgetBytes = 256LL * 1024 * 1024;

/// Seconds from `now` until just after the next local midnight.
double secondsUntilNextDay(const QDateTime& now)
{
    // At 23:59:50 this gives 10 + 0.5 = 10.5 seconds. At 23:59:59.9 it would give 0.6, which is
    // raised to 1.
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // A little past midnight, so that the day has surely changed when the work runs.
    return std::max(1.0, static_cast<double>(now.msecsTo(midnight)) / 1000.0 + 0.5);
}

} // namespace

std::int64_t sessionCacheBudget(std::uint64_t physicalMemoryBytes)
{
    // 8 GiB of memory gives 128 MiB; from 16 GiB up the limit of 256 MiB applies. Dividing before
    // the cast keeps the value within the signed range.
    return std::min<std::int64_t>(static_cast<std::int64_t>(physicalMemoryBytes / 64), kMaxSessionBudgetBytes);
}

LibraryStore::Setup LibraryStore::Setup::standard()
{
    Setup setup;
    setup.settings = &core::appDefaults();
    setup.metadataCacheFolder = defaultMetadataCacheFolder();
    setup.physicalMemoryBytes = platform::physicalMemoryBytes();
    setup.expectation = [](std::optional<dev_t> device) { return currentExpectation(device); };
    setup.volumeOf = [](const Path& folder) { return platform::volumeIdentityOf(folder); };
    return setup;
}

// `setup.settings` must not be null and must outlive the store, which keeps a reference to it.
LibraryStore::LibraryStore(Setup setup, QObject* parent)
    : QObject(parent)
    , m_settings(*setup.settings)
    , m_notice(std::make_unique<Notice>())
    , m_now(setup.now)
    , m_reveal(setup.reveal)
    , m_names(std::make_unique<NameOrder>())
    , m_makeSessions(setup.makeSessions)
    , m_throttleForEditing(setup.throttleForEditing)
    , m_estimatedCanvas(setup.estimatedCanvas)
{
    m_services.io = platform::SerialQueue::make("vellomarine.sidecars", platform::QualityOfService::utility);
    m_services.sidecar = setup.sidecar;
    m_services.favoritesFile = FavoritesFile(setup.sidecar);
    m_services.metadataCacheFolder = setup.metadataCacheFolder;
    m_services.expectation = setup.expectation;
    m_services.volumeOf = setup.volumeOf;
    m_sessionBudgetBytes = sessionCacheBudget(setup.physicalMemoryBytes);

    // The settings come before the folders, so the saved sort order and view settings are in place
    // when the first load starts.
    readSettings();
    std::vector<Path> folders;
    for (const std::string& path : m_settings.stringList("folders").value_or(std::vector<std::string>{})) {
        // An empty entry (an edited settings file) names no folder: it is left out.
        if (path.empty()) {
            qCWarning(lcLibrary, "an empty stored folder path was left out");
            continue;
        }
        folders.push_back(folderForm(path));
    }
    setFoldersList(std::move(folders));
    // The loop walks `m_folders` itself, so `reloadFolder` must not add or remove folders while it
    // runs.
    for (const Path& folder : m_folders)
        reloadFolder(folder);

    if (setup.watchMounts) {
        m_mountWatcher = std::make_unique<platform::MountWatcher>(
            [self = QPointer<LibraryStore>(this)](const platform::MountPoints& mounted,
                                                  const platform::MountPoints& unmounted) {
                if (self)
                    self->onMountTableChanged(mounted, unmounted);
            });
    }
    scheduleDayChange();
}

LibraryStore::~LibraryStore()
{
    // A day-change item that still runs after this finds its `QPointer` empty and does nothing.
    for (auto& [folder, cancellation] : m_folderLoads)
        cancellation->cancel();
    if (m_dayChange)
        m_dayChange->cancel();
    cancelPrewarm();
}

void LibraryStore::readSettings()
{
    // Fields are assigned directly, not through the setters, so nothing is written back or
    // announced. A setting that is absent leaves the field's default.
    if (const auto size = m_settings.number("thumbSize"))
        m_thumbSize = *size;
    if (const auto shown = m_settings.boolean("showsFilmstrip"))
        m_showsFilmstrip = *shown;
    if (const auto text = m_settings.string("appearance"))
        m_appearance = appearanceFromRawValue(*text).value_or(AppearanceMode::system);
    if (const auto data = m_settings.data("sortOrder")) {
        // Parsing is told not to throw: damaged data gives a discarded value, and when no order
        // can be made from it the default stays.
        const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
        if (auto order = core::sortOrderFromJson(json))
            m_sortOrder = *order;
    }
}

// Directly connected listeners run inside this call, so the field must be assigned first. Slices
// only queue a refresh here and read once the setter is done.
void LibraryStore::publish() { Q_EMIT changed(); }

void LibraryStore::setFoldersList(std::vector<Path> folders)
{
    m_folders = std::move(folders);
    dropScopedOrder();
    publish();
}

void LibraryStore::setEdits(PathMap<core::Adjustments> edits)
{
    m_edits = std::move(edits);
    ++m_version;
    // Edits decide which photos are listed only in the Edited scope; the other scopes keep their
    // cached order.
    if (m_scope.kind == Scope::Kind::edited)
        dropScopedOrder();
    publish();
}

void LibraryStore::setEditDates(PathMap<core::Date> dates)
{
    m_editDates = std::move(dates);
    // The Edited scope is sorted by these dates. `m_version` is not raised for them.
    if (m_scope.kind == Scope::Kind::edited)
        dropScopedOrder();
    publish();
}

void LibraryStore::setFavorites(PathSet favorites)
{
    m_favorites = std::move(favorites);
    ++m_version;
    if (m_scope.kind == Scope::Kind::favorites)
        dropScopedOrder();
    publish();
}

void LibraryStore::setMeta(MetaByPhoto meta)
{
    m_meta = std::move(meta);
    ++m_version;
    // `m_scopedMeta` holds plain pointers into the map just replaced, so it has to go in every
    // scope before anything reads it again.
    dropScopedOrder();
    publish();
}

void LibraryStore::photosByFolderChanged()
{
    ++m_version;
    dropScopedOrder();
    m_nameRanks.reset();
    // A name order is kept only while the listing it was made from is still the one held:
    // replacing one folder's listing drops that folder's order and leaves the others. Nothing is
    // published here; that is left to the caller.
    std::erase_if(m_nameOrders, [&](const auto& entry) {
        const auto photos = m_photosByFolder.find(entry.first);
        return photos == m_photosByFolder.end() || photos->second != entry.second->listing;
    });
}

void LibraryStore::dropNameOrdersWhenLoaded()
{
    if (!m_pendingLoads.empty() || m_nameOrders.empty())
        return;
    // Freed on another thread: 100 000 keys freed one by one cost the main thread a hundredth
    // of a second.
    auto orders = std::make_shared<PathMap<std::shared_ptr<const ListingNameOrder>>>(std::move(m_nameOrders));
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    m_nameOrders.clear();
    platform::globalQueue(platform::QualityOfService::utility).async([orders] { orders->clear(); });
}

void LibraryStore::setErrorMessage(std::optional<std::string> message)
{
    // With A shown, B waits and a second B is ignored. Clearing A brings B, and clearing B leaves
    // nothing shown. Clearing when nothing is shown emits no signal.
    if (!message) {
        if (!m_errorMessage)
            return;
        m_errorMessage.reset();
        if (!m_waitingErrors.empty()) {
            m_errorMessage = std::move(m_waitingErrors.front());
            m_waitingErrors.pop_front();
        }
    } else if (!m_errorMessage) {
        m_errorMessage = std::move(message);
    } else {
        // The shown error stays until the user has seen it.
        if (*m_errorMessage != *message && std::ranges::find(m_waitingErrors, *message) == m_waitingErrors.end())
            m_waitingErrors.push_back(std::move(*message));
        return;
    }
    publish();
}

void LibraryStore::setScope(const Scope& scope)
{
    // The photo bar is the scope's photos: another scope is another grid to look at.
    if (scope != m_scope && hasEditor())
        closeEditor();
    // The editor has closed by now, while the old scope was still set. The old value is kept
    // because the steps below run only for a real change.
    const Scope previous = m_scope;
    m_scope = scope;
    publish();
    if (scope != previous) {
        // The cached order has to go before `rebuildVisible`, which would otherwise work from the
        // old scope's photos.
        dropScopedOrder();
        setSelection({});
        m_anchor.reset();
        rebuildVisible();
    }
    // Choosing the folder shown already is how a user asks to see it as it is now.
    checkShownFiles();
}

void LibraryStore::setSortOrder(const core::SortOrder& order)
{
    const core::SortOrder previous = m_sortOrder;
    m_sortOrder = order;
    publish();
    if (order == previous)
        return;
    dropScopedOrder();
    // Stored as the bytes of the JSON text, which `readSettings` parses at the next start. An
    // unchanged order is published but not written again.
    const std::string text = core::toJson(order).dump();
    m_settings.setData("sortOrder", std::vector<std::uint8_t>(text.begin(), text.end()));
    rebuildVisible();
}

void LibraryStore::setThumbSize(double points)
{
    m_thumbSize = points;
    publish();
    m_settings.setNumber("thumbSize", points);
}

void LibraryStore::setShowsFilmstrip(bool shown)
{
    m_showsFilmstrip = shown;
    publish();
    m_settings.setBoolean("showsFilmstrip", shown);
}

void LibraryStore::setAppearance(AppearanceMode mode)
{
    m_appearance = mode;
    publish();
    // Stored as the text `readSettings` turns back into a mode; text it does not recognise becomes
    // the system appearance.
    m_settings.setString("appearance", std::string(rawValue(mode)));
    Q_EMIT appearanceChanged(mode);
}

void LibraryStore::scheduleDayChange()
{
    // One delayed item at a time, rescheduled when it runs: no repeating timer.
    m_dayChange = platform::mainQueue().after(secondsUntilNextDay(m_now()), [self = QPointer<LibraryStore>(this)] {
        if (!self)
            return;
        // The list and its day groups are rebuilt before the signal, so listeners to `dayChanged`
        // find the new ones. The next delay is then computed from the clock afresh.
        self->rebuildVisible();
        Q_EMIT self->dayChanged();
        self->scheduleDayChange();
    });
}

} // namespace library

/*
 * Steps the held queue by hand and builds a library store on a temporary folder with in-memory
 * settings.
 */
#include "PageHarness.h"

#include "core/settings/SettingsStore.h"

namespace profile_testing {

bool HeldQueue::runNext()
{
    if (m_work.empty())
        return false;
    // Taken off the queue before it runs, so work that queues more work finds the deque
    // consistent.
    auto work = std::move(m_work.front());
    m_work.pop_front();
    work();
    return true;
}

QuietLibrary::QuietLibrary() : m_settings(core::SettingsStore::makeInMemory("profile-page-library"))
{
    std::filesystem::create_directories(m_folder.path() / "sandbox");
    std::filesystem::create_directories(m_folder.path() / "cache");
    library::LibraryStore::Setup setup;
    setup.settings = m_settings.get();
    setup.sidecar = core::Sidecar(m_folder.path() / "sandbox");
    setup.metadataCacheFolder = m_folder.path() / "cache";
    setup.physicalMemoryBytes = 8ULL << 30;
    setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    setup.watchMounts = false;
    setup.throttleForEditing = [](bool) {};
    m_store = std::make_unique<library::LibraryStore>(setup);
}

// Members go in reverse order: the store first, then the settings and folder it was set up with.
QuietLibrary::~QuietLibrary() = default;

} // namespace profile_testing

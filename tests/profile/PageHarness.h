#pragma once

#include "library/LibraryStore.h"
#include "platform/DispatchQueue.h"
#include "profile/page/ProfilePage.h"
#include "profile/stats/ProfileStats.h"
#include "profile/stats/StatsInput.h"
#include "support/TempFolder.h"

#include <deque>
#include <functional>
#include <memory>

namespace profile_testing {

using profile::ProfileInput;
using profile::ProfileStats;

/// A background queue that keeps its work until the test runs it, on the test's thread: the
/// test decides when a computation ends.
class HeldQueue final : public platform::DispatchQueue {
public:
    HeldQueue() : platform::DispatchQueue("vellomarine.test.held") {}
    using platform::DispatchQueue::async;
    void async(std::function<void()> work) override { m_work.push_back(std::move(work)); }
    std::size_t pending() const { return m_work.size(); }
    /// Runs the oldest held item; false when there is none.
    bool runNext();

private:
    std::deque<std::function<void()>> m_work;
};

/// A library store on a temporary folder that watches nothing, for models that only need one
/// to read from.
class QuietLibrary {
public:
    QuietLibrary();
    ~QuietLibrary();
    library::LibraryStore& store() { return *m_store; }

private:
    testing_support::TempFolder m_folder;
    std::shared_ptr<core::SettingsStore> m_settings;
    std::unique_ptr<library::LibraryStore> m_store;
};

/// A page whose input is a counter (each opening's `libraryPhotos` is one more than the last)
/// and whose figures copy it, computed on a held queue.
struct CountingPage {
    HeldQueue queue;
    std::int64_t openings = 0;
    std::function<ProfileStats(const ProfileInput&)> compute = [](const ProfileInput& input) {
        ProfileStats stats;
        stats.libraryPhotos = input.libraryPhotos;
        return stats;
    };
    std::unique_ptr<profile::ProfilePage> page = std::make_unique<profile::ProfilePage>(profile::ProfilePage::Services{
        .collect = [this](const library::LibraryStore&) {
            ProfileInput input;
            input.libraryPhotos = ++openings;
            return input;
        },
        .compute = [this](const ProfileInput& input) { return compute(input); },
        .background = &queue,
    });
};

} // namespace profile_testing

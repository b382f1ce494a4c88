#include "platform/MountWatcher.h"

#include "platform/MainQueue.h"
#include "support/FreshChild.h"
#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kCannotMount = 77;

// The child's mount point.
std::filesystem::path g_point;

/// Ends the child with `status`, taking its mount point along: a test leaves nothing behind.
[[noreturn]] void leave(int status)
{
    ::umount2(g_point.c_str(), MNT_DETACH);
    ::rmdir(g_point.c_str());
    ::_exit(status);
}

/// In a forked child with its own private mount namespace: mounts a tmpfs, then unmounts it, and exits
/// 0 once the watcher has reported both, 1 when it reports anything else or nothing in time.
[[noreturn]] void runWatcherChild()
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWNS) != 0)
        ::_exit(kCannotMount);
    // Other tests mount drives of their own meanwhile; shared mounts would carry them in here.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(kCannotMount);
    std::string pattern = (std::filesystem::temp_directory_path() / "vellomarine-mount-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ::_exit(kCannotMount);
    g_point = pattern;
    const std::filesystem::path& point = g_point;

    int argc = 1;
    char name[] = "mount-watcher-child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    platform::mainQueue().bindToEventLoop();
    int step = 0;
    // Mounts of other tests can still leave this namespace: removing a mount point's folder
    // detaches what is mounted on it from every namespace. So the child judges only what the
    // watcher says of its own mount point, and a report of nothing else is no failure.
    platform::MountWatcher watcher([&](const platform::MountPoints& mounted, const platform::MountPoints& unmounted) {
        const bool cameIn = mounted.contains(point);
        const bool wentOut = unmounted.contains(point);
        if (!cameIn && !wentOut)
            return;
        if (step == 0 && cameIn && !wentOut) {
            step = 1;
            ::umount2(point.c_str(), MNT_DETACH);
        } else if (step == 1 && wentOut && !cameIn) {
            leave(0);
        } else {
            leave(1);
        }
    });
    QTimer::singleShot(50, [&] {
        if (::mount("none", point.c_str(), "tmpfs", 0, nullptr) != 0)
            leave(kCannotMount);
    });
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, [] { leave(1); });
    application.exec();
    leave(1);
}

} // namespace

TEST(MountWatcher, ReportsAMountAndItsUnmount)
{
    if (std::getenv("VELLOMARINE_MOUNT_WATCHER_CHILD") != nullptr)
        runWatcherChild();
    const int status = testing_support::runTestInFreshChild(
        "VELLOMARINE_MOUNT_WATCHER_CHILD", "MountWatcher.ReportsAMountAndItsUnmount", kCannotMount);
    if (status == kCannotMount)
        GTEST_SKIP() << "this machine lets no test process mount a file system";
    EXPECT_EQ(status, 0);
}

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

namespace {

constexpr int kCannotMount = 77;

/// In a forked child with its own private mount namespace: mounts a tmpfs, then unmounts it, and exits
/// 0 once the watcher has reported both, 1 when it reports anything else or nothing in time.
[[noreturn]] void runWatcherChild()
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWNS) != 0)
        ::_exit(kCannotMount);
    // Other tests mount drives of their own meanwhile; shared mounts would carry them in here,
    // and the watcher would rightly report them. The test hears only its own.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(kCannotMount);
    char pattern[] = "/tmp/vellomarine-mount-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        ::_exit(kCannotMount);
    const std::filesystem::path point = pattern;

    int argc = 1;
    char name[] = "mount-watcher-child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    platform::mainQueue().bindToEventLoop();
    int step = 0;
    platform::MountWatcher watcher([&](const platform::MountPoints& mounted, const platform::MountPoints& unmounted) {
        if (step == 0 && mounted.contains(point) && unmounted.empty()) {
            step = 1;
            ::umount2(point.c_str(), MNT_DETACH);
        } else if (step == 1 && unmounted.contains(point) && mounted.empty()) {
            ::rmdir(point.c_str());
            ::_exit(0);
        } else {
            ::_exit(1);
        }
    });
    QTimer::singleShot(50, [&] {
        if (::mount("none", point.c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(kCannotMount);
    });
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, [] { ::_exit(1); });
    application.exec();
    ::_exit(1);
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

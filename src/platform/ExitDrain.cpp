#include "platform/ExitDrain.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Drains {
    std::mutex mutex;
    std::vector<std::function<void()>> pending; // guarded by mutex
};

Drains& drains()
{
    // Never destroyed: drains run from exit, among static destructors.
    static auto* const instance = new Drains;
    return *instance;
}

void runDrains()
{
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard lock(drains().mutex);
        taken.swap(drains().pending);
    }
    for (auto drain = taken.rbegin(); drain != taken.rend(); ++drain)
        (*drain)();
}

} // namespace

void drainBeforeTeardown(std::function<void()> drain)
{
    {
        std::lock_guard lock(drains().mutex);
        drains().pending.push_back(std::move(drain));
    }
    // Registered anew for every drain, so that exit runs them before the teardown of whatever
    // their owner started first (the threading library, Qt's thread pool, made here if need be).
    // Drains already run leave nothing for the later calls.
    (void)QThreadPool::globalInstance();
    std::atexit(&runDrains);
    // The application's destructor calls its post routines before it stops Qt's thread pool.
    qRemovePostRoutine(&runDrains);
    qAddPostRoutine(&runDrains);
}

} // namespace platform

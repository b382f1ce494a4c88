#include "platform/BackgroundWork.h"

#include "platform/detail/DelayedScheduler.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

struct Ledger {
    std::mutex mutex;
    std::condition_variable idle;
    long outstanding = 0; // guarded by mutex
    bool finished = false; // guarded by mutex
};

Ledger& ledger()
{
    // Never destroyed: workers report to it until the very end.
    static auto* const instance = new Ledger;
    return *instance;
}

} // namespace

bool finishBackgroundWork(std::chrono::milliseconds bound)
{
    // Timers first: a delayed item must not arrive once the queues are closed, nor keep them busy.
    detail::DelayedScheduler::shared().stop();
    Ledger& books = ledger();
    std::unique_lock lock(books.mutex);
    // Admissions take the same lock, so nothing slips in between the last item's end and closing.
    const bool idle = books.idle.wait_for(lock, bound, [&] { return books.outstanding == 0; });
    books.finished = true;
    return idle;
}

bool waitForBackgroundIdle(std::chrono::milliseconds bound)
{
    Ledger& books = ledger();
    std::unique_lock lock(books.mutex);
    return books.idle.wait_for(lock, bound, [&] { return books.outstanding == 0; });
}

int endAfterBackgroundWork(int status, std::chrono::milliseconds bound)
{
    if (finishBackgroundWork(bound))
        return status;
    std::fprintf(stderr, "background work still running %lld ms after the end; exiting without teardown\n",
                 static_cast<long long>(bound.count()));
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace detail {

bool admitBackgroundWork()
{
    Ledger& books = ledger();
    std::lock_guard lock(books.mutex);
    if (books.finished)
        return false;
    ++books.outstanding;
    return true;
}

void backgroundWorkDone()
{
    Ledger& books = ledger();
    {
        std::lock_guard lock(books.mutex);
        --books.outstanding;
    }
    books.idle.notify_all();
}

} // namespace detail

} // namespace platform

#include "support/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

/// Opens and closes the FIFO's writing end once. Succeeds only while someone has the reading
/// end open or is waiting to open it; that reader then sees an end of file.
bool releaseReader(const std::filesystem::path& fifo)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool blockedOnFifo(const std::filesystem::path& fifo, const std::function<void()>& action)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool steppedIn = false;

    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, 2s, [&] { return done; }))
            return;
        // The action is stuck: keep releasing it (it may open the FIFO more than once).
        while (!done) {
            lock.unlock();
            steppedIn = releaseReader(fifo) || steppedIn;
            lock.lock();
            finished.wait_for(lock, 10ms, [&] { return done; });
        }
    });
    std::exception_ptr failure;
    try {
        action();
    } catch (...) {
        failure = std::current_exception(); // passed on once the watchdog is gone
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    if (failure)
        std::rethrow_exception(failure);
    return steppedIn;
}

void makeFifo(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
}

} // namespace testing_support

#include "support/FifoWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

bool isFifo(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

/// Notes every open of a FIFO. A non-blocking open may come and go between two looks at the FIFO,
/// so the kernel is asked to tell each one.
class OpenRecorder {
public:
    explicit OpenRecorder(const std::filesystem::path& fifo)
    {
        if (!isFifo(fifo))
            return;
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0 || ::inotify_add_watch(m_fd, fifo.c_str(), IN_OPEN) < 0)
            ADD_FAILURE() << fifo << ": cannot watch for opens: " << std::strerror(errno);
    }
    ~OpenRecorder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenRecorder(const OpenRecorder&) = delete;
    OpenRecorder& operator=(const OpenRecorder&) = delete;

    /// Whether the FIFO was opened since this recorder was made. The watchdog's own opens count
    /// too, but it succeeds only while a reader has the FIFO open or waits for it.
    bool sawOpen() const
    {
        alignas(inotify_event) std::array<char, 4096> events;
        return m_fd >= 0 && ::read(m_fd, events.data(), events.size()) > 0;
    }

private:
    int m_fd = -1;
};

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

/// Runs `action`; returns whether a watchdog had to release it from waiting on `fifo`.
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

} // namespace

FifoUse watchFifo(const std::filesystem::path& fifo, const std::function<void()>& action)
{
    const OpenRecorder opens(fifo);
    FifoUse use;
    use.blocked = blockedOnFifo(fifo, action);
    use.opened = opens.sawOpen() || use.blocked;
    return use;
}

void makeFifo(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
}

} // namespace testing_support

#include "support/FifoWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testing_support {

bool callOpensFifo(const std::filesystem::path& fifo, const std::function<void()>& call)
{
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO at " + fifo.string());
    std::atomic<bool> finished = false;
    std::atomic<bool> opened = false;
    // A non-blocking open for writing succeeds only while a reader has the FIFO open; it also
    // wakes a reader that waits for a writer.
    std::thread watcher([&] {
        while (!finished) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    call();
    finished = true;
    watcher.join();
    return opened;
}

} // namespace testing_support

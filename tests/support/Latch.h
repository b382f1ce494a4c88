#pragma once

#include <condition_variable>
#include <mutex>

namespace testing_support {

/// Holds worker threads back until the test lets them go, at the latest when it goes away (so a
/// worker is never left waiting on a latch that no longer exists). Thread-safe.
class Latch {
public:
    ~Latch() { open(); }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace testing_support

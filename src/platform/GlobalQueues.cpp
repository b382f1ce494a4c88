#include "platform/GlobalQueues.h"

#include "platform/BackgroundWork.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

const char* labelOf(QualityOfService qos)
{
    switch (qos) {
    case QualityOfService::userInteractive:
        return "vellomarine.global-interactive";
    case QualityOfService::userInitiated:
        return "vellomarine.global-initiated";
    case QualityOfService::utility:
        return "vellomarine.global-utility";
    case QualityOfService::background:
        return "vellomarine.global-background";
    }
    return "vellomarine.global";
}

// Work here may block (a thumbnail job at the decode budget, a render at the render gate) while
// what it waits for is queued behind it, and the thumbnails' fast lane keeps eight jobs running:
// a queue runs that many side by side on any machine, more with more cores.
constexpr unsigned kMinimumThreads = 8;

class ConcurrentQueue final : public DispatchQueue {
public:
    explicit ConcurrentQueue(QualityOfService qos)
        : DispatchQueue(labelOf(qos))
        , m_qos(qos)
    {
        const unsigned threads = std::max(kMinimumThreads, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i) {
            std::thread([this] {
                configureCurrentThread(label().c_str(), m_qos);
                run();
            }).detach();
        }
    }

    using DispatchQueue::async;
    void async(std::function<void()> work) override
    {
        if (!detail::admitBackgroundWork())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(work));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_work.empty(); });
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            runAsCurrent(work);
            work = nullptr; // what it captured goes before the item counts as done
            detail::backgroundWorkDone();
        }
    }

    const QualityOfService m_qos;
    // m_mutex guards m_work.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
};

} // namespace

DispatchQueue& globalQueue(QualityOfService qos)
{
    // Leaked on purpose: their detached threads outlive static destruction.
    static std::array<std::once_flag, 4> once;
    static std::array<std::shared_ptr<ConcurrentQueue>*, 4> queues{};
    const auto index = static_cast<std::size_t>(qos);
    std::call_once(once[index], [&] {
        queues[index] = new std::shared_ptr<ConcurrentQueue>(std::make_shared<ConcurrentQueue>(qos));
    });
    return **queues[index];
}

} // namespace platform

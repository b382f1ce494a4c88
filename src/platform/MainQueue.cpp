#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

namespace platform {

MainQueue& mainQueue()
{
    // Leaked on purpose: background threads may still post while the process exits.
    static auto* queue = new std::shared_ptr<MainQueue>(new MainQueue);
    return **queue;
}

void MainQueue::async(std::function<void()> work)
{
    // Posting under the lock keeps the order across the switch to the event loop.
    std::lock_guard lock(m_mutex);
    if (m_bound)
        post(std::move(work));
    else
        m_pending.push_back(std::move(work));
}

void MainQueue::post(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // the application is gone: the process is ending
    QMetaObject::invokeMethod(
        app, [this, work = std::move(work)] { runAsCurrent(work); }, Qt::QueuedConnection);
}

void MainQueue::bindToEventLoop()
{
    Q_ASSERT_X(QCoreApplication::instance(), "MainQueue::bindToEventLoop", "no application yet");
    std::lock_guard lock(m_mutex);
    m_bound = true;
    for (auto& work : m_pending)
        post(std::move(work));
    m_pending.clear();
}

void MainQueue::unbindFromEventLoop()
{
    std::lock_guard lock(m_mutex);
    m_bound = false;
}

std::size_t MainQueue::drain()
{
    std::size_t count = 0;
    while (runNext())
        ++count;
    return count;
}

bool MainQueue::runNext()
{
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        Q_ASSERT_X(!m_bound, "MainQueue::runNext", "the event loop runs bound work");
        if (m_pending.empty())
            return false;
        work = std::move(m_pending.front());
        m_pending.pop_front();
    }
    runAsCurrent(work);
    return true;
}

} // namespace platform

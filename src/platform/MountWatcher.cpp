#include "platform/MountWatcher.h"

#include "platform/MainQueue.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

MountWatcher::MountWatcher(Report report, QObject* parent)
    : QObject(parent)
    , m_report(std::move(report))
    , m_known(currentMountPoints())
{
    m_descriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    // QSocketNotifier's exception type waits for POLLPRI, the kernel's mark of a changed table.
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &MountWatcher::onTableMarked);
}

MountWatcher::~MountWatcher()
{
    *m_alive = false;
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void MountWatcher::onTableMarked()
{
    // The mark stays until the file is read again from its start.
    char buffer[4096];
    ::lseek(m_descriptor, 0, SEEK_SET);
    while (::read(m_descriptor, buffer, sizeof buffer) > 0) {
    }
    if (m_comparisonPending)
        return; // postpone mode: the pending comparison sees this change too
    m_comparisonPending = true;
    std::weak_ptr<bool> alive = m_alive;
    mainQueue().after(kDebounceSeconds, [this, alive] {
        if (alive.lock() && *alive.lock())
            compareTables();
    });
}

void MountWatcher::compareTables()
{
    m_comparisonPending = false;
    MountPoints now = currentMountPoints();
    MountPoints mounted;
    MountPoints unmounted;
    for (const auto& point : now) {
        if (!m_known.contains(point))
            mounted.insert(point);
    }
    for (const auto& point : m_known) {
        if (!now.contains(point))
            unmounted.insert(point);
    }
    m_known = std::move(now);
    if (!mounted.empty() || !unmounted.empty())
        m_report(mounted, unmounted);
}

} // namespace platform

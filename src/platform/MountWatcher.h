#pragma once

#include "platform/MountTable.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

/// Tells when volumes are mounted or unmounted: the stand-in for the workspace's mount and
/// unmount notifications. The kernel marks /proc/self/mountinfo with POLLPRI on every change of
/// the mount table; the watcher then waits `kDebounceSeconds` (a burst of changes, as a desktop
/// mounting a card's partitions, is one report), reads the table again and reports the mount
/// points that appeared and those that went.
///
/// Main thread only: created, reporting and destroyed there. When /proc is not readable the
/// watcher stays silent.
class MountWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDebounceSeconds = 0.3;

    using Report = std::function<void(const MountPoints& mounted, const MountPoints& unmounted)>;

    explicit MountWatcher(Report report, QObject* parent = nullptr);
    ~MountWatcher() override;

private:
    void onTableMarked();
    void compareTables();

    Report m_report;
    MountPoints m_known;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_comparisonPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform

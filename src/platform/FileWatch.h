#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace platform {

class WorkItem;

/// Tells its owner that one file may have changed on disk: written over in place, replaced by a
/// rename, removed or made anew. The file and its folder are both watched (inotify through
/// `QFileSystemWatcher`): a file replaced by a rename loses its own watch, and only its folder
/// sees the new one arrive. A burst of events (a copy writes in many pieces) is answered once,
/// `kSettleSeconds` after the last of them, on the main queue's clock; the answer is a hint to
/// look, never a claim that something changed (the folder's other files raise it too).
///
/// Main thread only. The callback never runs after `clear()` or the watch's destruction.
class FileWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSettleSeconds = 0.3;

    explicit FileWatch(std::function<void()> changed, QObject* parent = nullptr);
    ~FileWatch() override;

    /// Watches `file` (and its folder) instead of what was watched before. Watching the same
    /// file again renews a file watch a rename dropped.
    void watch(const std::filesystem::path& file);
    /// Stops watching; a pending answer is dropped.
    void clear();
    const std::optional<std::filesystem::path>& watched() const { return m_file; }

private:
    void stirred();

    std::function<void()> m_changed;
    QFileSystemWatcher* m_watcher = nullptr;
    std::optional<std::filesystem::path> m_file;
    std::shared_ptr<WorkItem> m_settle;
};

} // namespace platform

#pragma once

#include "core/Cancellation.h"
#include "export/ExportItem.h"
#include "export/ExportLog.h"
#include "export/ExportRun.h"
#include "export/ExportSettings.h"
#include "export/UsageSignals.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace exporting {

/// The one export runner of the process: takes the photos to export with their recipes, writes
/// them into the destination folder in the background, at most two at a time, and publishes the
/// progress and the result of the run.
///
/// One run at a time: a start while running is ignored. A run always ends in exactly one finish
/// (after its last photo, after a cancellation found before it began, or after a destination
/// folder that cannot be created), which sets `running` to false, fills in the result and then
/// calls the stop completions. `done`, `written`, `total`, `failures`, `runFailure`,
/// `wasCancelled`, `finishedFolder`, `finishedFolderExists` and `elapsed` describe the last run
/// until the next start resets them.
///
/// A destination folder that cannot be created fails the whole run: no photo is tried, every one
/// counts as done and failed, and the one message saying why is both `runFailure` and the only
/// entry of `failures`. Only written photos reach the usage signal and the export log.
///
/// Cancelling sets the current run's `cancellation`; photos not yet started are skipped, photos in
/// flight stop at their next check (they count neither as done nor as failed) or complete.
///
/// Thread contract: main thread only. The run works on copies of what it needs and reports back
/// through the main queue; reports that arrive after the exporter is gone, or that belong to
/// another run than the current one, are dropped. Owned by the application (a `QObject` parent or a
/// `std::unique_ptr`); it may be destroyed while a run is going on, which then ends unobserved.
class Exporter final : public QObject {
    Q_OBJECT

public:
    /// `log` and `usage` receive the finish of each run; null gives the no-op defaults.
    explicit Exporter(std::shared_ptr<ExportLog> log = nullptr, std::shared_ptr<UsageSignals> usage = nullptr,
                      QObject* parent = nullptr);
    ~Exporter() override;

    bool running() const { return m_running; }
    /// Photos finished so far in the run, written or failed.
    int done() const { return m_done; }
    /// Photos written so far in the run.
    int written() const { return m_written; }
    int total() const { return m_total; }
    /// One message per failed photo, in the order they finished; the one `runFailure` when the
    /// run failed as a whole.
    const QStringList& failures() const { return m_failures; }
    /// Why no photo of the run could be tried ("Couldn't create …: Not a directory."); empty when
    /// the photos were tried. Changes only while running, before `failures`.
    const QString& runFailure() const { return m_runFailure; }
    /// The last run was cancelled before every photo was done.
    bool wasCancelled() const { return m_wasCancelled; }
    /// The destination folder of the last finished run as an absolute path; empty for none.
    const QString& finishedFolder() const { return m_finishedFolder; }
    /// The finished folder was a folder when its run ended: false when it could not be created or
    /// went away meanwhile. Set before `finishedFolder`, so its observers read the new value.
    bool finishedFolderExists() const { return m_finishedFolderExists; }
    /// Process-clock seconds at which the current or last run started.
    double startedAt() const { return m_startedAt; }
    /// Duration in seconds of the last finished run; 0 while running.
    double elapsed() const { return m_elapsed; }
    /// The flag of the current run, a new one per run. Setting it, from any thread, stops the run.
    std::shared_ptr<core::Cancellation> cancellation() const { return m_cancellation; }

    /// Starts exporting `items` with `settings` into the settings' destination folder. Files at
    /// `protectedPaths` (resolved paths, see `resolvedPath`) are never replaced, nor are the items'
    /// own files. Does nothing while a run is going on or when `items` is empty.
    void start(std::vector<ExportItem> items, const ExportSettings& settings, std::set<std::string> protectedPaths);
    /// Cancels the current run; harmless when idle or already cancelled.
    void cancel();
    /// Calls `completion` once when the current run has finished, after `running` has become
    /// false; at once when no run is going on. To wait for the end of a run, add the completion,
    /// then cancel.
    void addStopCompletion(std::function<void()> completion);
    /// Forgets the finished folder (the result has been dismissed).
    void clearFinishedFolder();

    /// Replaces the call that renders and writes one photo (`admitAndExport`); for tests. Takes
    /// effect at the next start.
    void setPhotoWriter(PhotoWriter writer);

Q_SIGNALS:
    void runningChanged(bool running);
    void doneChanged(int done);
    void totalChanged(int total);
    void failuresChanged(const QStringList& failures);
    void wasCancelledChanged(bool wasCancelled);
    void finishedFolderChanged(const QString& finishedFolder);

private:
    ExportRunReports reportsFor(const std::shared_ptr<core::Cancellation>& run, std::filesystem::path destination);
    void onPhotoFinished(const ExportPhotoResult& result);
    void onFolderFailed(const std::string& message);
    void finishExport(const std::shared_ptr<core::Cancellation>& run, const std::filesystem::path& destination,
                      bool destinationExists);

    void setRunning(bool running);
    void setDone(int done);
    void setTotal(int total);
    void setFailures(QStringList failures);
    void setWasCancelled(bool wasCancelled);
    void setFinishedFolder(QString finishedFolder);

    std::shared_ptr<ExportLog> m_log;
    std::shared_ptr<UsageSignals> m_usage;
    PhotoWriter m_writer;

    bool m_running = false;
    int m_done = 0;
    int m_written = 0;
    int m_total = 0;
    QStringList m_failures;
    QString m_runFailure;
    bool m_wasCancelled = false;
    QString m_finishedFolder;
    bool m_finishedFolderExists = false;
    double m_startedAt = 0;
    double m_elapsed = 0;
    std::shared_ptr<core::Cancellation> m_cancellation = core::Cancellation::make();
    std::vector<std::function<void()>> m_stopCompletions;

    // Reports of the run hold it weakly; last, so it is released before anything they would touch.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace exporting

#include "export/Exporter.h"

#include "pipeline/admission/RenderWork.h"
#include "platform/Clock.h"
#include "platform/GlobalQueues.h"

#include <string>
#include <utility>

namespace exporting {
namespace {

constexpr const char* kExportedSignal = "Vellomarine.exported";
constexpr const char* kPhotosParameter = "Export.photos";

} // namespace

Exporter::Exporter(std::shared_ptr<ExportLog> log, std::shared_ptr<UsageSignals> usage, QObject* parent)
    : QObject(parent)
    , m_log(log ? std::move(log) : std::make_shared<NoExportLog>())
    , m_usage(usage ? std::move(usage) : std::make_shared<NoUsageSignals>())
    , m_writer(admitAndExport)
{
}

Exporter::~Exporter()
{
    // Nobody is left to see the results: photos not yet started are not worth writing.
    m_cancellation->cancel();
}

void Exporter::start(std::vector<ExportItem> items, const ExportSettings& settings, std::set<std::string> protectedPaths)
{
    if (m_running || items.empty())
        return;
    setDone(0);
    m_written = 0;
    setTotal(static_cast<int>(items.size()));
    m_runFailure.clear();
    setFailures({});
    setFinishedFolder({});
    setWasCancelled(false);
    m_cancellation = core::Cancellation::make();

    ExportRunRequest request{
        .items = std::move(items),
        .settings = settings,
        .protectedPaths = std::move(protectedPaths),
        .destination = destinationFolder(settings.destination),
        .longEdge = settings.targetLongEdge(),
        .quality = settings.qualityFraction(),
        .cancellation = m_cancellation,
        .writer = m_writer,
    };
    m_startedAt = platform::processClock().now();
    m_elapsed = 0;
    setRunning(true);

    ExportRunReports reports = reportsFor(m_cancellation, request.destination);
    platform::globalQueue(platform::QualityOfService::userInitiated)
        .async([request = std::move(request), reports = std::move(reports)]() mutable {
            runExport(std::move(request), std::move(reports));
        });
}

ExportRunReports Exporter::reportsFor(const std::shared_ptr<core::Cancellation>& run, std::filesystem::path destination)
{
    // Each report runs on the main thread. It is dropped when the exporter is gone; the run's own
    // flag tags it, so a report of any other run than the current one is dropped too.
    const std::weak_ptr<const bool> alive = m_alive;
    const auto isCurrent = [this, alive, run] { return alive.lock() && m_cancellation == run; };
    return ExportRunReports{
        .photoFinished = [this, isCurrent](const ExportPhotoResult& result) {
            if (isCurrent())
                onPhotoFinished(result);
        },
        .folderFailed = [this, isCurrent](const std::string& message) {
            if (isCurrent())
                onFolderFailed(message);
        },
        .finished = [this, isCurrent, run, destination = std::move(destination)](bool destinationExists) {
            if (isCurrent())
                finishExport(run, destination, destinationExists);
        },
    };
}

void Exporter::cancel()
{
    m_cancellation->cancel();
    // A photo waiting for its turn at the render gate tests the cancellation once woken.
    pipeline::RenderWork::shared().broadcast();
}

void Exporter::addStopCompletion(std::function<void()> completion)
{
    // Idle, no finish would ever come to call it: a quit waiting on it would wait forever.
    if (!m_running) {
        completion();
        return;
    }
    m_stopCompletions.push_back(std::move(completion));
}

void Exporter::clearFinishedFolder()
{
    setFinishedFolder({});
}

void Exporter::setPhotoWriter(PhotoWriter writer)
{
    m_writer = writer ? std::move(writer) : PhotoWriter(admitAndExport);
}

void Exporter::onPhotoFinished(const ExportPhotoResult& result)
{
    if (result.counted && !result.failure)
        ++m_written;
    if (result.counted)
        setDone(m_done + 1);
    if (result.failure)
        setFailures(m_failures + QStringList{QString::fromStdString(*result.failure)});
}

void Exporter::onFolderFailed(const std::string& message)
{
    // No photo could be tried: each one failed, for the one reason told once.
    m_runFailure = QString::fromStdString(message);
    setFailures({m_runFailure});
    setDone(m_total);
}

void Exporter::finishExport(const std::shared_ptr<core::Cancellation>& run, const std::filesystem::path& destination,
                            bool destinationExists)
{
    const bool cancelled = run->isCancelled();
    setWasCancelled(cancelled && m_done < m_total);
    m_elapsed = platform::processClock().now() - m_startedAt;
    setRunning(false);

    if (m_written >= 1) {
        m_usage->sendUsageSignal(kExportedSignal, static_cast<double>(m_written),
                                 {{kPhotosParameter, std::to_string(m_written)}});
    }
    m_log->appendExportLog(m_written, core::Date{platform::wallSeconds()});
    m_finishedFolderExists = destinationExists;
    setFinishedFolder(QString::fromStdString(destination.string()));

    // Taken first: a completion may start the next run, which must begin with an empty list.
    const auto completions = std::exchange(m_stopCompletions, {});
    for (const auto& completion : completions)
        completion();
}

void Exporter::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged(m_running);
}

void Exporter::setDone(int done)
{
    if (m_done == done)
        return;
    m_done = done;
    Q_EMIT doneChanged(m_done);
}

void Exporter::setTotal(int total)
{
    if (m_total == total)
        return;
    m_total = total;
    Q_EMIT totalChanged(m_total);
}

void Exporter::setFailures(QStringList failures)
{
    if (m_failures == failures)
        return;
    m_failures = std::move(failures);
    Q_EMIT failuresChanged(m_failures);
}

void Exporter::setWasCancelled(bool wasCancelled)
{
    if (m_wasCancelled == wasCancelled)
        return;
    m_wasCancelled = wasCancelled;
    Q_EMIT wasCancelledChanged(m_wasCancelled);
}

void Exporter::setFinishedFolder(QString finishedFolder)
{
    if (m_finishedFolder == finishedFolder)
        return;
    m_finishedFolder = std::move(finishedFolder);
    Q_EMIT finishedFolderChanged(m_finishedFolder);
}

} // namespace exporting

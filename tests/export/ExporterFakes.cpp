/*
 * Drains the main queue for tests and fakes the photo writer. Each write stores its request under
 * the mutex, raises the counters, then blocks until the test releases a permit. The function from
 * writer() captures `this`, so the GatedWriter must outlive it.
 */
#include "ExporterFakes.h"

#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <chrono>
#include <thread>

namespace exporter_testing {

bool pumpUntil(const std::function<bool()>& condition)
{
    return testing_support::drainUntil(condition);
}

void pumpBriefly()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
        platform::mainQueue().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

exporting::PhotoWriter GatedWriter::writer()
{
    return [this](const exporting::PhotoExport& request) { return write(request); };
}

std::map<std::filesystem::path, exporting::ExportTarget> GatedWriter::targets() const
{
    std::map<std::filesystem::path, exporting::ExportTarget> targets;
    for (const auto& [source, request] : requests())
        targets[source] = {request.job.output, request.job.replace};
    return targets;
}

std::map<std::filesystem::path, exporting::PhotoExport> GatedWriter::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::expected<void, exporting::ExportFailure> GatedWriter::write(const exporting::PhotoExport& request)
{
    {
        std::lock_guard lock(m_mutex);
        m_requests[request.photo.url] = request;
    }
    const int inFlight = ++m_inFlight;
    ++m_calls;
    int seen = m_maxInFlight.load();
    // A failed exchange reloads `seen`, so the loop retries only while this count is higher: of 3
    // and 4 arriving together, 4 remains.
    while (inFlight > seen && !m_maxInFlight.compare_exchange_weak(seen, inFlight)) {
    }
    m_permits.acquire();
    --m_inFlight;
    // Asked only after the permit, so a cancellation made while the call was blocked is still
    // reported.
    const bool cancelled = request.job.isCancelled && request.job.isCancelled();
    ++m_returned;
    if (cancelled)
        return std::unexpected(exporting::ExportFailure::cancelled());
    return {};
}

} // namespace exporter_testing

/*
 * Records timings in bounded lists behind one mutex and matches input changes to the frames that
 * show them. markInput gives each change a rising revision and queues it as pending;
 * recordPresentation later takes the token back, measures the delay and removes every pending
 * change the frame covers. Frames, RAW stages and labelled notes are simply appended.
 * Perf::shared() picks between a process-wide instance and a replacement held in an atomic
 * pointer.
 */
#include "core/Perf.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core {
namespace {

constexpr std::size_t kMaxSamples = 2048;
constexpr std::size_t kTrimmedSamples = 1024;
// Inputs closer than this to the previous presentation count as continuous input.
constexpr double kContinuousInputSeconds = 0.1;

// Cutting in blocks means the 2049th sample leaves 1025, and the next cut is 1024 samples away.
void trim(std::deque<double>& samples)
{
    if (samples.size() > kMaxSamples)
        samples.erase(samples.begin(), samples.begin() + kTrimmedSamples);
}

/// Trims two lists that are appended together, when the first overflows.
void trimTogether(std::deque<double>& leading, std::deque<double>& follower)
{
    if (leading.size() <= kMaxSamples)
        return;
    // Both lists lose the same number from the front, so equal indices still belong to the same
    // event.
    leading.erase(leading.begin(), leading.begin() + kTrimmedSamples);
    follower.erase(follower.begin(), follower.begin() + static_cast<long>(std::min(kTrimmedSamples, follower.size())));
}

// snprintf cuts the result at 127 characters. The format must take exactly two doubles.
std::string formatted(const char* format, double a, double b)
{
    char line[128];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

std::vector<double> toVector(const std::deque<double>& samples)
{
    return {samples.begin(), samples.end()};
}

std::atomic<Perf*> g_override{nullptr};

} // namespace

Perf& Perf::shared()
{
    // Looked up on each call, so a replacement takes effect even after the static recorder exists.
    // The acquire pairs with the release in ScopedPerfOverride.
    if (Perf* replacement = g_override.load(std::memory_order_acquire))
        return *replacement;
    // The environment is read once, on the first call that finds no replacement; later changes to
    // the variable have no effect.
    static Perf perf(isEnabledBy(std::getenv("VELLOMARINE_PERF")));
    return perf;
}

// Remembering the earlier pointer lets guards nest, provided they are destroyed in reverse order.
ScopedPerfOverride::ScopedPerfOverride(Perf& replacement)
    : m_previous(g_override.exchange(&replacement, std::memory_order_acq_rel))
{
}

ScopedPerfOverride::~ScopedPerfOverride()
{
    g_override.store(m_previous, std::memory_order_release);
}

bool Perf::isEnabledBy(const char* value)
{
    return value && std::strcmp(value, "1") == 0;
}

Perf::Perf(bool enabled, LineSink sink)
    : m_enabled(enabled)
    , m_log(enabled)
    , m_sink(std::move(sink))
{
}

void Perf::print(std::string_view line) const
{
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Perf::note(std::string_view label, double seconds)
{
    if (!m_enabled)
        return;
    std::lock_guard lock(m_mutex);
    // The map's transparent comparison finds the label without building a string; one is made only
    // for a new label.
    auto found = m_notes.find(label);
    if (found == m_notes.end())
        found = m_notes.emplace(std::string(label), std::deque<double>{}).first;
    found->second.push_back(seconds);
    trim(found->second);
}

Perf::Input Perf::markInput(double time)
{
    if (!m_enabled)
        return {};
    std::lock_guard lock(m_mutex);
    // Revisions start at 1, so the default token returned while disabled, with revision 0, can
    // never count as a new presentation.
    ++m_revision;
    ++m_inputCount;
    m_pending.push_back({m_revision, time});
    if (m_pending.size() > kMaxSamples)
        m_pending.pop_front();
    return {m_epoch, m_revision};
}

void Perf::recordFrame(double encodeSeconds, double gpuSeconds, std::optional<double> latencySeconds)
{
    if (!m_enabled)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_gpus.push_back(gpuSeconds);
        m_encodes.push_back(encodeSeconds);
        if (latencySeconds)
            m_latencies.push_back(*latencySeconds);
        trimTogether(m_gpus, m_encodes);
        trim(m_latencies);
    }
    if (m_log) {
        // A missing latency is printed as 0.0 ms but is not added to the samples.
        print(formatted("[perf] encode %.1f ms latency %.1f ms", encodeSeconds * 1000,
                        latencySeconds.value_or(0) * 1000));
    }
}

void Perf::recordRawStage(double gpuSeconds, double totalSeconds)
{
    if (!m_enabled)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_raw.push_back(gpuSeconds);
        trim(m_raw);
    }
    if (m_log)
        print(formatted("[perf] raw stage engine %.1f ms, total %.1f ms", gpuSeconds * 1000, totalSeconds * 1000));
}

void Perf::recordPresentation(std::optional<Input> token, double time)
{
    if (!m_enabled || !token)
        return;
    std::lock_guard lock(m_mutex);
    // A token at or below the last presented revision is ignored, so showing the same frame twice
    // counts once.
    if (token->epoch != m_epoch || token->revision <= m_presentedRevision || m_pending.empty())
        return;
    // Searching from the back finds the latest change this frame covers, as revisions rise through
    // the queue. With revisions 1, 2 and 3 marked at 1.00, 1.02 and 1.05 s, token 2 presented at
    // 1.06 s records 0.04 s here and 0.06 s of feedback from the oldest; revision 3 stays pending.
    const auto newest = std::find_if(m_pending.rbegin(), m_pending.rend(),
                                     [&](const Pending& p) { return p.revision <= token->revision; });
    if (newest == m_pending.rend())
        return;
    const Pending& oldest = m_pending.front();
    m_presentations.push_back(std::max(0.0, time - newest->time));
    m_feedback.push_back(std::max(0.0, time - oldest.time));
    // Pauses are left out: after a presentation at 5.00 s, input at 5.08 s yields a gap sample,
    // input at 6.00 s does not.
    if (m_lastPresentation && oldest.time <= *m_lastPresentation + kContinuousInputSeconds)
        m_gaps.push_back(std::max(0.0, time - *m_lastPresentation));

    m_lastPresentation = time;
    m_presentedRevision = token->revision;
    ++m_presentedCount;
    // Must come after the samples are taken, because `newest` and `oldest` refer into this queue.
    std::erase_if(m_pending, [&](const Pending& p) { return p.revision <= token->revision; });
    trimTogether(m_presentations, m_feedback);
    trim(m_gaps);
}

// One lock spans the whole copy, so the lists and counters belong to the same moment.
Perf::Samples Perf::samples() const
{
    std::lock_guard lock(m_mutex);
    Samples copy;
    copy.encodes = toVector(m_encodes);
    copy.latencies = toVector(m_latencies);
    copy.raw = toVector(m_raw);
    copy.presentations = toVector(m_presentations);
    copy.feedback = toVector(m_feedback);
    copy.gaps = toVector(m_gaps);
    copy.gpus = toVector(m_gpus);
    for (const auto& [label, values] : m_notes)
        copy.notes.emplace(label, toVector(values));
    for (const auto& pending : m_pending)
        copy.pendingRevisions.push_back(pending.revision);
    copy.presentedRevision = m_presentedRevision;
    copy.inputCount = m_inputCount;
    copy.presentedCount = m_presentedCount;
    return copy;
}

} // namespace core

/*
 * Decides when background renders may run, so that they yield to urgent work and user input and
 * stay within a memory budget. A job enters through admit, which blocks, or tryStart, which does
 * not; both add its estimate to shared totals, and finish must later subtract the same estimate.
 * One mutex, owned by the condition, guards these totals and the timing state. Events that may
 * free a job wake all waiters, which then test the conditions again for themselves.
 */
#include "pipeline/admission/RenderWork.h"

#include "platform/Clock.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcRenderWork, "vellomarine.renderwork")

namespace pipeline {
namespace {

// Waiters also wake at this interval because elapsed time, a cancellation or a promotion does not
// signal the condition by itself.
constexpr double kWaitSliceSeconds = 0.05;
constexpr double kQuietSeconds = 0.12;
constexpr double kQuietWhileEditingSeconds = 0.6;
constexpr std::int64_t kMaxByteCap = 3ll << 30;
// Earlier than any clock reading; stands in until the first input or urgent end is recorded.
constexpr double kNever = -std::numeric_limits<double>::infinity();

using platform::now;

// An empty test counts as "no", so callers can leave one out.
bool asks(const RenderWork::Test& test)
{
    return test && test();
}

} // namespace

// Sets the flag under its own lock and wakes nobody: a waiting job notices at its next slice, or
// sooner after a broadcast.
void RenderWork::Priority::promote()
{
    std::lock_guard lock(m_lock);
    m_promoted = true;
}

bool RenderWork::Priority::isPromoted() const
{
    std::lock_guard lock(m_lock);
    return m_promoted;
}

RenderWork::RenderWork(std::uint64_t memoryBytes,
                       std::shared_ptr<platform::MemoryPressureSource> source,
                       double surfaceLifetimeSeconds)
    : m_memory(memoryBytes)
    , m_surfaceLifetime(surfaceLifetimeSeconds)
    , m_pressureSource(std::move(source))
    , m_lastInput(kNever)
    , m_urgentEnded(kNever)
{
    Q_ASSERT_X(memoryBytes > 0, "RenderWork", "the physical memory must be known");
}

std::int64_t RenderWork::byteCap() const
{
    // A quarter of memory, at most 3 GiB: 8 GiB of memory gives 2 GiB, while 16 GiB gives 3 rather
    // than 4.
    return std::min(static_cast<std::int64_t>(m_memory / 4), kMaxByteCap);
}

std::int64_t RenderWork::hardCap() const
{
    // Our choice: a render estimated at more than half the machine would push everything else
    // out of memory before it could finish.
    return static_cast<std::int64_t>(m_memory / 2);
}

bool RenderWork::isQuietAt(double now) const
{
    const double required = m_editing ? kQuietWhileEditingSeconds : kQuietSeconds;
    return platform::hasElapsed(m_lastInput, required, now);
}

// The caller must hold the mutex. With a 2 GiB cap, a 1 GiB job waits while a 1.5 GiB one runs,
// yet a 3 GiB job may start when nothing else is running.
bool RenderWork::canStart(std::int64_t estimateBytes, double now) const
{
    const std::int64_t limit = (m_editing || m_pressure) ? 1 : 2;
    if (m_urgent != 0 || m_jobs >= limit)
        return false;
    // A lone job is never held back for its size: it would otherwise wait forever.
    if (m_jobs > 0 && m_bytes + estimateBytes > byteCap())
        return false;
    if (!isQuietAt(now))
        return false;
    // After endUrgent, jobs wait out this further period even if input has been quiet.
    return platform::hasElapsed(m_urgentEnded, m_surfaceLifetime, now);
}

void RenderWork::count(std::int64_t estimateBytes)
{
    m_jobs += 1;
    m_bytes += estimateBytes;
}

// Promotion skips every test in canStart, including the job limit and the byte cap, but not the
// hard cap. Success obliges the caller to call finish; a refusal counts nothing.
std::expected<void, RenderWork::Refusal> RenderWork::admit(std::int64_t estimateBytes,
                                                           const Test& isCancelled,
                                                           const Test& isPromoted)
{
    // A negative estimate would lower the running total. The finish method clamps the same way, so
    // the two stay matched.
    estimateBytes = std::max<std::int64_t>(estimateBytes, 0);
    if (exceedsHardCap(estimateBytes)) {
        qCWarning(lcRenderWork, "refusing a render estimated at %lld bytes: above the %lld-byte cap "
                  "(half of %llu bytes of memory)", static_cast<long long>(estimateBytes),
                  static_cast<long long>(hardCap()), static_cast<unsigned long long>(m_memory));
        return std::unexpected(Refusal::tooLarge);
    }
    std::unique_lock lock(m_condition.mutex());
    // The tests run with the mutex held, so a slow one delays every other caller, including those
    // reporting input.
    if (!canStart(estimateBytes, now()) && !asks(isPromoted)) {
        if (asks(isCancelled))
            return std::unexpected(Refusal::cancelled);
        m_waiting += 1;
        for (;;) {
            m_condition.waitUntil(lock, now() + kWaitSliceSeconds);
            if (canStart(estimateBytes, now()) || asks(isPromoted))
                break;
            if (asks(isCancelled)) {
                m_waiting -= 1;
                return std::unexpected(Refusal::cancelled);
            }
        }
        m_waiting -= 1;
    }
    // A cancellation that arrives just as the job is admitted still wins: nothing is counted.
    if (asks(isCancelled))
        return std::unexpected(Refusal::cancelled);
    count(estimateBytes);
    return {};
}

bool RenderWork::tryStart(std::int64_t estimateBytes)
{
    estimateBytes = std::max<std::int64_t>(estimateBytes, 0);
    if (exceedsHardCap(estimateBytes))
        return false;
    std::lock_guard lock(m_condition.mutex());
    // Memory pressure rules out a start here altogether, whereas admit still lets one job through
    // at a time.
    if (m_pressure || !canStart(estimateBytes, now()))
        return false;
    count(estimateBytes);
    return true;
}

void RenderWork::finish(std::int64_t estimateBytes)
{
    estimateBytes = std::max<std::int64_t>(estimateBytes, 0);
    {
        std::lock_guard lock(m_condition.mutex());
        Q_ASSERT_X(m_jobs > 0 && m_bytes >= estimateBytes, "RenderWork::finish",
                   "finish without a matching admission");
        // The assertion is absent from release builds, where these floors keep the totals from
        // going negative.
        m_jobs = std::max<std::int64_t>(m_jobs - 1, 0);
        m_bytes = std::max<std::int64_t>(m_bytes - estimateBytes, 0);
    }
    // Sent after the mutex is released, so woken threads need not wait for this one. All are woken
    // because a freed share may suit one estimate and not another.
    m_condition.broadcast();
}

// Waits for urgent work to end and input to settle, regardless of running jobs and bytes. It
// reserves nothing, so no finish follows; false means cancelled.
bool RenderWork::waitQuiet(const Test& isCancelled)
{
    std::unique_lock lock(m_condition.mutex());
    m_waiting += 1;
    while (m_urgent >= 1 || !isQuietAt(now())) {
        if (asks(isCancelled)) {
            m_waiting -= 1;
            return false;
        }
        m_condition.waitUntil(lock, now() + kWaitSliceSeconds);
    }
    m_waiting -= 1;
    return !asks(isCancelled);
}

void RenderWork::beginUrgent()
{
    // Counted, so urgent pieces may overlap. Jobs already running are not interrupted, and no
    // waiter needs waking because this can only hold jobs back.
    std::lock_guard lock(m_condition.mutex());
    m_urgent += 1;
}

// The caller must hold the mutex.
void RenderWork::releaseUrgent()
{
    Q_ASSERT_X(m_urgent > 0, "RenderWork", "urgent work ended without beginning");
    m_urgent = std::max<std::int64_t>(m_urgent - 1, 0);
}

void RenderWork::endUrgent()
{
    {
        std::lock_guard lock(m_condition.mutex());
        releaseUrgent();
        // Stamped at each end, even while other urgent work continues, so the delay runs from the
        // latest one.
        m_urgentEnded = now();
    }
    m_condition.broadcast();
}

void RenderWork::endUrgentWithoutSurfaceLifetime()
{
    {
        std::lock_guard lock(m_condition.mutex());
        releaseUrgent();
    }
    m_condition.broadcast();
}

void RenderWork::noteInput()
{
    noteInput(now());
}

// The time must come from the same clock as platform::now(), since the two are compared.
void RenderWork::noteInput(double clockSeconds)
{
    // No broadcast: input only ever holds jobs back.
    std::lock_guard lock(m_condition.mutex());
    m_lastInput = clockSeconds;
}

void RenderWork::setEditing(bool editing)
{
    {
        std::lock_guard lock(m_condition.mutex());
        m_editing = editing;
    }
    // Leaving editing can free waiters at once: the limit rises from one job to two, and the quiet
    // time drops from 0.6 to 0.12 seconds.
    m_condition.broadcast();
}

void RenderWork::broadcast()
{
    // Taking the mutex orders the broadcast after a waiter's last test of its promotion.
    std::lock_guard lock(m_condition.mutex());
    m_condition.broadcast();
}

// A snapshot that reserves nothing and may be outdated on return. Under memory pressure it can say
// yes where tryStart refuses.
bool RenderWork::canStartNow(std::int64_t estimateBytes) const
{
    std::lock_guard lock(m_condition.mutex());
    return !exceedsHardCap(estimateBytes) && canStart(std::max<std::int64_t>(estimateBytes, 0), now());
}

bool RenderWork::isQuiet() const
{
    std::lock_guard lock(m_condition.mutex());
    return m_urgent < 1 && isQuietAt(now());
}

RenderWork::Counters RenderWork::counters() const
{
    std::lock_guard lock(m_condition.mutex());
    return Counters{m_jobs, m_bytes, m_urgent, m_waiting};
}

std::optional<core::ExportError> userError(RenderWork::Refusal refusal)
{
    // A cancellation is no failure, so it yields no error to show.
    if (refusal == RenderWork::Refusal::tooLarge)
        return core::ExportError::renderFailed;
    return std::nullopt;
}

} // namespace pipeline

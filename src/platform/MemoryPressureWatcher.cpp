#include "platform/MemoryPressureWatcher.h"

#include "platform/BackgroundWork.h"
#include "platform/MemoryPressureReadings.h"
#include "platform/QualityOfService.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

Q_LOGGING_CATEGORY(lcMemoryPressure, "vellomarine.memorypressure")

namespace platform {
namespace {

constexpr const char* kPsiPath = "/proc/pressure/memory";
constexpr const char* kMemInfoPath = "/proc/meminfo";

// Our trigger: wake when tasks stalled on memory for 150 ms within a 2 s window (7.5 %). The
// kernel lets unprivileged processes set triggers only with windows in whole multiples of 2 s.
constexpr char kPsiTrigger[] = "some 150000 2000000";
constexpr int kRecheckMilliseconds = 2000;

std::optional<std::string> readSmallFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

/// A trigger descriptor, or -1 where the kernel has no pressure-stall file or refuses triggers.
int openPsiTrigger()
{
    const int fd = ::open(kPsiPath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The kernel expects the terminating NUL as part of the write.
    if (::write(fd, kPsiTrigger, sizeof kPsiTrigger) < 0) {
        qCInfo(lcMemoryPressure, "%s refuses the trigger \"%s\": %s; polling %s", kPsiPath,
               kPsiTrigger, std::strerror(errno), kMemInfoPath);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct MemoryPressureWatcher::Watch {
    int stopFd = -1;
    int triggerFd = -1;
    Handler handler;
    std::atomic<bool> stopping{false};

    ~Watch()
    {
        if (triggerFd >= 0)
            ::close(triggerFd);
        if (stopFd >= 0)
            ::close(stopFd);
    }

    void run();
    /// Waits for the trigger, the next re-check or stop; false once stopped.
    bool waitForReason(MemoryPressureLevel level, bool& triggered);
    std::optional<MemoryPressureLevel> read(MemoryPressureLevel level, bool triggered);
};

bool MemoryPressureWatcher::Watch::waitForReason(MemoryPressureLevel level, bool& triggered)
{
    triggered = false;
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {triggerFd, POLLPRI, 0}};
    const bool watchesTrigger = triggerFd >= 0;
    // Without pressure a trigger wakes us; while pressure lasts, or without a trigger, re-read.
    const int timeout = watchesTrigger && level == MemoryPressureLevel::normal ? -1 : kRecheckMilliseconds;
    const int ready = ::poll(fds, watchesTrigger ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
        qCWarning(lcMemoryPressure, "poll failed: %s; memory pressure is no longer watched",
                  std::strerror(errno));
        return false;
    }
    if (stopping.load() || (fds[0].revents & POLLIN))
        return false;
    if (watchesTrigger && (fds[1].revents & (POLLERR | POLLNVAL))) {
        qCInfo(lcMemoryPressure, "the pressure trigger went away; polling %s", kMemInfoPath);
        ::close(triggerFd);
        triggerFd = -1;
        return true;
    }
    triggered = watchesTrigger && (fds[1].revents & POLLPRI);
    return true;
}

std::optional<MemoryPressureLevel> MemoryPressureWatcher::Watch::read(MemoryPressureLevel level,
                                                                      bool triggered)
{
    if (triggerFd >= 0) {
        const auto text = readSmallFile(kPsiPath);
        const auto sample = text ? parsePsi(*text) : std::nullopt;
        return sample ? std::optional(nextPsiLevel(*sample, level, triggered)) : std::nullopt;
    }
    const auto text = readSmallFile(kMemInfoPath);
    const auto info = text ? parseMemInfo(*text) : std::nullopt;
    return info ? std::optional(nextMemInfoLevel(*info, level)) : std::nullopt;
}

void MemoryPressureWatcher::Watch::run()
{
    configureCurrentThread("vellomarine.memory-pressure", QualityOfService::utility);
    if (triggerFd < 0 && !readSmallFile(kMemInfoPath).and_then(
                             [](const std::string& text) { return parseMemInfo(text); })) {
        qCWarning(lcMemoryPressure, "neither %s nor MemAvailable in %s can be read; memory "
                  "pressure is not watched", kPsiPath, kMemInfoPath);
        return;
    }
    MemoryPressureLevel level = MemoryPressureLevel::normal;
    bool triggered = false;
    while (waitForReason(level, triggered)) {
        const auto next = read(level, triggered);
        if (!next || *next == level)
            continue;
        // A change is handled as background work: none once the process's has finished.
        if (!detail::admitBackgroundWork())
            return;
        qCInfo(lcMemoryPressure, "memory pressure: %s -> %s", levelName(level), levelName(*next));
        level = *next;
        handler(level);
        detail::backgroundWorkDone();
    }
}

MemoryPressureWatcher::MemoryPressureWatcher() : m_watch(std::make_shared<Watch>())
{
    m_watch->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MemoryPressureWatcher::~MemoryPressureWatcher()
{
    m_watch->stopping.store(true);
    if (m_watch->stopFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_watch->stopFd, &one, sizeof one);
    }
    if (!m_thread.joinable())
        return;
    // The handler may drop the last owner of this watcher on its own thread: the thread then
    // holds the watch alive and ends by itself.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void MemoryPressureWatcher::start(Handler handler)
{
    Q_ASSERT_X(!m_thread.joinable(), "MemoryPressureWatcher::start", "started twice");
    if (m_watch->stopFd < 0) {
        qCWarning(lcMemoryPressure, "no eventfd: %s; memory pressure is not watched",
                  std::strerror(errno));
        return;
    }
    m_watch->handler = std::move(handler);
    m_watch->triggerFd = openPsiTrigger();
    qCDebug(lcMemoryPressure, "watching memory pressure through %s",
            m_watch->triggerFd >= 0 ? kPsiPath : kMemInfoPath);
    m_thread = std::thread([watch = m_watch] { watch->run(); });
}

} // namespace platform

/*
 * Keeps a fixed table of file paths that a handler for terminating signals unlinks before the
 * process ends. The constructor installs the handlers on first use, then claims a slot and
 * publishes its path; the destructor gives the slot back. Threads and handler meet only in each
 * slot's atomic state, so the handler needs no lock.
 */
#include "export/LiveTempFile.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace exporting {
namespace {

// At most two photos of a run and one command-line render write at a time; the rest is headroom.
constexpr int kSlotCount = 32;

// A slot goes from kFree to kClaimed to kLive and back. The handler skips kClaimed, so it never
// unlinks a half-copied path.
enum SlotState : int { kFree, kClaimed, kLive };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads slot states without locks");

std::array<Slot, kSlotCount> g_slots;
constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, kTerminatingSignals.size()> g_previous{};

void removeLiveFiles()
{
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kLive)
            ::unlink(slot.path);
    }
}

// Only async-signal-safe calls: unlink, sigaction, raise.
void onTerminatingSignal(int signal, siginfo_t* info, void* context)
{
    // The interrupted code may be about to read errno, which unlink can overwrite.
    const int savedErrno = errno;
    removeLiveFiles();
    for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i) {
        if (kTerminatingSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previous[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        } else {
            // The default action, delivered as soon as this handler returns and unblocks it.
            ::sigaction(signal, &previous, nullptr);
            ::raise(signal);
        }
    }
    errno = savedErrno;
}

void installHandlers()
{
    for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i) {
        struct sigaction previous {};
        if (::sigaction(kTerminatingSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue; // e.g. SIGHUP under nohup: the process was meant to outlive it
        // Stored before our handler goes in: a signal may arrive right after that, and the handler
        // reads this entry.
        g_previous[i] = previous;
        struct sigaction ours {};
        ours.sa_sigaction = onTerminatingSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        ::sigaction(kTerminatingSignals[i], &ours, nullptr);
    }
}

int claimSlot(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    // The terminator needs a byte too: with a PATH_MAX of 4096, 4095 bytes fit and 4096 give -1.
    if (text.size() >= PATH_MAX)
        return -1;
    for (int index = 0; index < kSlotCount; ++index) {
        Slot& slot = g_slots[static_cast<std::size_t>(index)];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire))
            continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        // Release order makes the copied path visible to a handler that loads kLive with acquire.
        slot.state.store(kLive, std::memory_order_release);
        return index;
    }
    return -1;
}

} // namespace

LiveTempFile::LiveTempFile(const std::filesystem::path& path)
{
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    m_slot = claimSlot(path);
}

LiveTempFile::~LiveTempFile()
{
    // The old path can stay in the slot, as the next claim overwrites it before going live.
    if (m_slot >= 0)
        g_slots[static_cast<std::size_t>(m_slot)].state.store(kFree, std::memory_order_release);
}

} // namespace exporting

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace controls {

/// Per-frame callbacks of the controls, run on the main queue. Callbacks returning false are
/// dropped; with none left the ticks stop, so idle controls cost no frames.
///
/// Ticks come from the main-thread timer at 60 Hz (the main queue's `after`, which reads the
/// process clock, so tests move frames with virtual time); a canvas with a display clock may
/// drive `tick()` itself instead. Main thread only.
class FrameScheduler {
public:
    using Callback = std::function<bool()>;
    static constexpr double kFallbackTickSeconds = 1.0 / 60.0;

    /// The shared scheduler of the main thread, created on first use.
    static FrameScheduler& shared();

    /// Stores (or replaces) `callback` under `id` and starts ticking.
    void request(std::uint64_t id, Callback callback);
    void remove(std::uint64_t id);
    bool contains(std::uint64_t id) const { return m_callbacks.contains(id); }
    std::size_t size() const { return m_callbacks.size(); }

    /// Runs every callback once; a callback may request or remove entries while it runs.
    void tick();

    /// A fresh id for `request`.
    static std::uint64_t makeId();

private:
    void scheduleTick();

    std::map<std::uint64_t, Callback> m_callbacks;
    bool m_tickPending = false;
};

} // namespace controls

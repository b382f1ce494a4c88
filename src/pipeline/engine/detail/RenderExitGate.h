#pragma once

#include <condition_variable>
#include <mutex>

namespace pipeline::detail {

/// Keeps renders away from oneTBB's teardown when the process ends. Every render runs while it
/// holds a `Pass`; `close` stops giving passes and waits for the ones out. The gate of
/// `shared()` closes by itself before the threading library (or Qt) is torn down, so a render
/// still running on a worker thread at exit ends first instead of crashing the exit.
///
/// Thread safety: any thread.
class RenderExitGate {
public:
    /// The engine's gate; the first call registers its closing with the process end.
    static RenderExitGate& shared();

    /// Held for the length of one render. Throws RenderTaskError once the gate is closed.
    class Pass {
    public:
        explicit Pass(RenderExitGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        RenderExitGate& m_gate;
    };

    /// Gives no more passes and waits (at most `seconds`) until every pass out is returned.
    /// Returns whether they all were.
    bool close(double seconds);
    bool isClosed() const;

private:
    mutable std::mutex m_mutex; // guards m_closed and m_passesOut
    std::condition_variable m_returned;
    bool m_closed = false;
    int m_passesOut = 0;
};

} // namespace pipeline::detail

#include "pipeline/engine/detail/RenderExitGate.h"

#include "pipeline/engine/RenderContext.h"
#include "platform/ExitDrain.h"

#include <chrono>

namespace pipeline::detail {
namespace {

// A render of a full photo takes well under this on a loaded machine; past it, exit goes on.
constexpr double kExitWaitSeconds = 5;

} // namespace

RenderExitGate& RenderExitGate::shared()
{
    // Never destroyed: renders on worker threads may ask for passes until the very end.
    static RenderExitGate* const gate = [] {
        auto* made = new RenderExitGate;
        platform::drainBeforeTeardown([made] { (void)made->close(kExitWaitSeconds); });
        return made;
    }();
    return *gate;
}

RenderExitGate::Pass::Pass(RenderExitGate& gate)
    : m_gate(gate)
{
    std::lock_guard lock(gate.m_mutex);
    if (gate.m_closed)
        throw RenderTaskError("the process is ending: no more renders");
    ++gate.m_passesOut;
}

RenderExitGate::Pass::~Pass()
{
    {
        std::lock_guard lock(m_gate.m_mutex);
        --m_gate.m_passesOut;
    }
    m_gate.m_returned.notify_all();
}

bool RenderExitGate::close(double seconds)
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    return m_returned.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_passesOut == 0; });
}

bool RenderExitGate::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace pipeline::detail

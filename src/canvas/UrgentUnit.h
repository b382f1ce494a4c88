#pragma once

#include "pipeline/admission/RenderWork.h"

#include <memory>
#include <mutex>

namespace canvas {

/// One unit of urgent work held in the render gate from construction until `end` or
/// destruction, whichever comes first, so that background jobs never stay blocked behind work
/// that returned early, was dropped unrun or threw. `surfaceLifetime` also holds them back for
/// the gate's quiet time after the end (work that leaves a new picture on screen).
///
/// Thread contract: `end` from any thread, at most once effective. Shared between the closures
/// that carry the work from queue to queue.
class UrgentUnit {
public:
    static std::shared_ptr<UrgentUnit> begin(pipeline::RenderWork& gate, bool surfaceLifetime)
    {
        return std::shared_ptr<UrgentUnit>(new UrgentUnit(gate, surfaceLifetime));
    }
    ~UrgentUnit() { end(); }
    UrgentUnit(const UrgentUnit&) = delete;
    UrgentUnit& operator=(const UrgentUnit&) = delete;

    void end()
    {
        std::call_once(m_ended, [this] {
            if (m_surfaceLifetime)
                m_gate.endUrgent();
            else
                m_gate.endUrgentWithoutSurfaceLifetime();
        });
    }

private:
    UrgentUnit(pipeline::RenderWork& gate, bool surfaceLifetime)
        : m_gate(gate), m_surfaceLifetime(surfaceLifetime)
    {
        m_gate.beginUrgent();
    }

    pipeline::RenderWork& m_gate;
    const bool m_surfaceLifetime;
    std::once_flag m_ended;
};

} // namespace canvas

// The render gate's creation and its memory-pressure side: the flag, the brush raster cache
// emptier and the notification.

#include "pipeline/admission/RenderWork.h"
#include "pipeline/masks/BrushRaster.h"

#include "platform/NotificationCenter.h"

namespace pipeline {

RenderWork& RenderWork::shared()
{
    // Leaked on purpose: background jobs may still finish while the process exits.
    static auto* gate = [] {
        auto* shared = new std::shared_ptr<RenderWork>(
            make(platform::physicalMemoryBytes(), platform::makeSystemMemoryPressureSource()));
        // Brush rasters are the one pipeline cache the gate empties itself when pressure begins.
        (*shared)->setBrushRasterEmptier([] { BrushRaster::shared().removeAll(); });
        return shared;
    }();
    return **gate;
}

std::shared_ptr<RenderWork> RenderWork::make(std::uint64_t memoryBytes,
                                             std::shared_ptr<platform::MemoryPressureSource> pressureSource,
                                             double surfaceLifetimeSeconds)
{
    std::shared_ptr<RenderWork> gate(
        new RenderWork(memoryBytes, pressureSource, surfaceLifetimeSeconds));
    if (pressureSource) {
        // Weakly held: the source lives inside the gate and must not keep it alive.
        pressureSource->start([weakGate = std::weak_ptr(gate)](platform::MemoryPressureLevel level) {
            if (auto gate = weakGate.lock())
                gate->handlePressureEvent(level);
        });
    }
    return gate;
}

void RenderWork::handlePressureEvent(platform::MemoryPressureLevel level)
{
    pressureChanged(level != platform::MemoryPressureLevel::normal);
}

bool RenderWork::isUnderPressure() const
{
    std::lock_guard lock(m_condition.mutex());
    return m_pressure;
}

void RenderWork::pressureChanged(bool underPressure)
{
    bool changed = false;
    {
        std::lock_guard lock(m_condition.mutex());
        changed = m_pressure != underPressure;
        m_pressure = underPressure;
    }
    // Waiters test again: the job limit has moved.
    m_condition.broadcast();

    if (underPressure) {
        std::function<void()> emptier;
        {
            std::lock_guard lock(m_emptierMutex);
            emptier = m_brushRasterEmptier;
        }
        if (emptier)
            emptier();
    }
    // Posted after the flag is stored, so observers read the new direction.
    if (changed)
        platform::NotificationCenter::defaultCenter().post(kRenderMemoryPressureNotification);
}

void RenderWork::setBrushRasterEmptier(std::function<void()> emptier)
{
    std::lock_guard lock(m_emptierMutex);
    m_brushRasterEmptier = std::move(emptier);
}

} // namespace pipeline

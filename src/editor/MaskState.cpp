/*
 * Keeps the mask selection, overlay and brush values, sending each write through one helper that
 * compares, assigns and then emits. Brush writes also go on to the settings store, while the
 * selection, the overlay state and the eraser live in memory only. Until attachSettings has
 * supplied a store, brush changes are not saved.
 */
#include "editor/MaskState.h"

#include "core/settings/SettingsStore.h"

#include <cmath>

namespace editor {

namespace {

constexpr std::string_view kBrushSizeKey = "brushSize";
constexpr std::string_view kBrushFeatherKey = "brushFeather";
constexpr std::string_view kBrushFlowKey = "brushFlow";

// The field is assigned before the signal goes out, so a slot sees the new value through the
// getter. T is deduced from both `field` and `value`, so their types must match exactly.
template <typename T, typename Signal>
void publish(MaskState* state, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(state->*signal)();
}

} // namespace

void MaskState::attachSettings(std::shared_ptr<core::SettingsStore> settings)
{
    // The store is replaced first because storedBrushValue reads from it. The values go through
    // publish rather than the setters, so loading them does not write them back.
    m_settings = std::move(settings);
    publish(this, m_brushSize, storedBrushValue(kBrushSizeKey, kDefaultBrushSize), &MaskState::brushSizeChanged);
    publish(this, m_brushFeather, storedBrushValue(kBrushFeatherKey, kDefaultBrushFeather),
            &MaskState::brushFeatherChanged);
    publish(this, m_brushFlow, storedBrushValue(kBrushFlowKey, kDefaultBrushFlow), &MaskState::brushFlowChanged);
}

double MaskState::storedBrushValue(std::string_view key, double fallback) const
{
    const std::optional<double> stored = m_settings ? m_settings->number(key) : std::nullopt;
    // A NaN or infinite size would poison every stroke painted with it.
    return stored && std::isfinite(*stored) ? *stored : fallback;
}

void MaskState::storeBrushValue(std::string_view key, double value)
{
    if (m_settings)
        m_settings->setNumber(key, value);
}

void MaskState::setSelected(std::optional<core::Uuid> mask)
{
    publish(this, m_selected, std::move(mask), &MaskState::selectedChanged);
}

void MaskState::setComponent(std::optional<core::Uuid> shape)
{
    publish(this, m_component, std::move(shape), &MaskState::componentChanged);
}

void MaskState::setOverlayHidden(std::unordered_set<core::Uuid> hidden)
{
    publish(this, m_overlayHidden, std::move(hidden), &MaskState::overlayHiddenChanged);
}

void MaskState::setOverlayAll(bool all)
{
    publish(this, m_overlayAll, all, &MaskState::overlayAllChanged);
}

void MaskState::setOverlayPaused(bool paused)
{
    publish(this, m_overlayPaused, paused, &MaskState::overlayPausedChanged);
}

// The size is stored even when publish found no change: setting 35 on a fresh state emits nothing
// but still writes 35 to the settings.
void MaskState::setBrushSize(double size)
{
    publish(this, m_brushSize, size, &MaskState::brushSizeChanged);
    storeBrushValue(kBrushSizeKey, size);
}

void MaskState::setBrushFeather(double feather)
{
    publish(this, m_brushFeather, feather, &MaskState::brushFeatherChanged);
    storeBrushValue(kBrushFeatherKey, feather);
}

void MaskState::setBrushFlow(double flow)
{
    publish(this, m_brushFlow, flow, &MaskState::brushFlowChanged);
    storeBrushValue(kBrushFlowKey, flow);
}

void MaskState::setErasing(bool erasing)
{
    publish(this, m_erasing, erasing, &MaskState::erasingChanged);
}

} // namespace editor

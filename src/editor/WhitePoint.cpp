// The eyedropper's white-point pick: sampled by the canvas, applied here.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorLibrary.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace editor {

void EditorModel::pickWhitePoint(double x, double y)
{
    QPointer<EditorModel> weak(this);
    const std::optional<core::Photo> photo = m_photo;
    const std::uint64_t generation = m_loadGeneration;
    m_renderer->pickWhitePoint(x, y, [weak, photo, generation](double temperature, double tint, bool failed) {
        if (weak)
            weak->applyWhitePoint(temperature, tint, failed, photo, generation);
    });
}

void EditorModel::applyWhitePoint(double temperatureShift, double tintShift, bool failed,
                                  const std::optional<core::Photo>& photo, std::uint64_t loadGeneration)
{
    // A pick for a photo or load no longer shown is dropped silently.
    if (photo != m_photo || loadGeneration != m_loadGeneration)
        return;
    // A failed pick, or one without numbers, keeps the eyedropper armed for another try. On a
    // RAW photo it failed on the patch itself; the old balance staying put would look like a
    // pick that did nothing, so the user is told.
    if (failed || !std::isfinite(temperatureShift) || !std::isfinite(tintShift)) {
        if (m_photo && m_photo->isRaw) {
            if (const auto held = library())
                held->showWarning(tr("That spot is too dark or too bright to measure. Try a mid grey."));
        }
        return;
    }
    recordUndo();
    core::Adjustments edit = m_adjust.value();
    // The pick replaces the white balance; it does not add to it.
    edit.temperature = std::clamp(temperatureShift, -150.0, 150.0);
    edit.tint = std::clamp(tintShift, -100.0, 100.0);
    m_adjust.setValue(std::move(edit));
    m_status.setEyedropper(false);
}

} // namespace editor

/*
 * Each setter stores the new value before it emits, so a slot that reads the getter back already
 * sees it. A slot that calls the same setter with that value returns at the comparison instead of
 * looping.
 */
#include "editor/EditorStatus.h"

namespace editor {

void EditorStatus::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged(value);
}

void EditorStatus::setFailed(bool value)
{
    if (m_failed == value)
        return;
    m_failed = value;
    Q_EMIT failedChanged(value);
}

void EditorStatus::setShowOriginal(bool value)
{
    if (m_showOriginal == value)
        return;
    m_showOriginal = value;
    Q_EMIT showOriginalChanged(value);
}

void EditorStatus::setShowClipping(bool value)
{
    if (m_showClipping == value)
        return;
    m_showClipping = value;
    Q_EMIT showClippingChanged(value);
}

void EditorStatus::setAssessment(bool value)
{
    if (m_assessment == value)
        return;
    m_assessment = value;
    Q_EMIT assessmentChanged(value);
}

void EditorStatus::setEyedropper(bool value)
{
    if (m_eyedropper == value)
        return;
    m_eyedropper = value;
    Q_EMIT eyedropperChanged(value);
}

void EditorStatus::setCropping(bool value)
{
    if (m_cropping == value)
        return;
    m_cropping = value;
    Q_EMIT croppingChanged(value);
}

void EditorStatus::setMasking(bool value)
{
    if (m_masking == value)
        return;
    m_masking = value;
    Q_EMIT maskingChanged(value);
}

// The signal carries no value, so listeners read imageSize() back. Setting {0, 0} on a fresh
// object emits nothing.
void EditorStatus::setImageSize(const Size& size)
{
    if (m_imageSize == size)
        return;
    m_imageSize = size;
    Q_EMIT imageSizeChanged();
}

// Two empty optionals compare equal, so clearing an unknown temperature again is silent, while
// going from empty to a value, even 0, publishes.
void EditorStatus::setAsShotKelvin(std::optional<double> kelvin)
{
    if (m_asShotKelvin == kelvin)
        return;
    m_asShotKelvin = kelvin;
    Q_EMIT asShotKelvinChanged();
}

} // namespace editor

#pragma once

#include <QObject>

#include <array>
#include <optional>

namespace editor {

/// The editor's flags: loading, failure, the open photo's pixel size and as-shot temperature,
/// and the display and tool modes the views toggle. Each setter publishes only a real change.
///
/// Main thread only; owned by the editor model. `assessment` starts from the value given at
/// construction (the stored "colourAssessment" setting); every other field starts fresh.
class EditorStatus final : public QObject {
    Q_OBJECT
public:
    using Size = std::array<double, 2>; ///< width, height in pixels

    explicit EditorStatus(bool assessment = false) : m_assessment(assessment) {}

    bool isLoading() const { return m_isLoading; }
    void setLoading(bool value);
    bool failed() const { return m_failed; }
    void setFailed(bool value);
    const Size& imageSize() const { return m_imageSize; }
    void setImageSize(const Size& size);
    std::optional<double> asShotKelvin() const { return m_asShotKelvin; }
    void setAsShotKelvin(std::optional<double> kelvin);
    bool showOriginal() const { return m_showOriginal; }
    void setShowOriginal(bool value);
    bool showClipping() const { return m_showClipping; }
    void setShowClipping(bool value);
    bool assessment() const { return m_assessment; }
    void setAssessment(bool value);
    bool eyedropper() const { return m_eyedropper; }
    void setEyedropper(bool value);
    bool cropping() const { return m_cropping; }
    void setCropping(bool value);
    bool masking() const { return m_masking; }
    void setMasking(bool value);

Q_SIGNALS:
    void isLoadingChanged(bool loading);
    void failedChanged(bool failed);
    void imageSizeChanged();
    void asShotKelvinChanged();
    void showOriginalChanged(bool shown);
    void showClippingChanged(bool shown);
    void assessmentChanged(bool on);
    void eyedropperChanged(bool armed);
    void croppingChanged(bool on);
    void maskingChanged(bool on);

private:
    bool m_isLoading = true;
    bool m_failed = false;
    Size m_imageSize{0, 0};
    std::optional<double> m_asShotKelvin;
    bool m_showOriginal = false;
    bool m_showClipping = false;
    bool m_assessment = false;
    bool m_eyedropper = false;
    bool m_cropping = false;
    bool m_masking = false;
};

} // namespace editor

#pragma once

#include "editor_views/OpacityFade.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace controls {
class QuietSlider;
class TouchButton;
}
namespace editor {
class EditorStatus;
class ViewportModel;
}

namespace editor_views {

/// The zoom capsule over the canvas: zoom out, a slider on the logarithmic zoom position
/// between fit and 400 %, zoom in, and a label button that reads the zoom ("Fit" or "141%") and
/// toggles between 100 % and fit. It writes nothing itself: positions go to the viewport, which
/// asks the canvas and publishes back what the canvas holds.
///
/// It fades out (0.15 s) and takes no clicks while a crop is edited or before the photo's size
/// is known.
///
/// Main thread only; the viewport and status belong to the editor model, which outlives it.
class ZoomControl final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStep = 0.125;

    /// `animateZoom` runs the canvas's animated zoom to a scale (none: fit).
    ZoomControl(editor::ViewportModel& viewport, editor::EditorStatus& status,
                std::function<void(std::optional<double>)> animateZoom, QWidget* parent = nullptr);
    ~ZoomControl() override;

    /// Moves the zoom position `steps` steps of `kStep`, onto their grid, within 0…1.
    void step(int steps);
    /// The label's text: "Fit" while fitted, else the rounded percentage.
    static QString labelText(std::optional<double> zoom);

    controls::QuietSlider& slider() { return *m_slider; }
    controls::TouchButton& zoomOutButton() { return *m_zoomOut; }
    controls::TouchButton& zoomInButton() { return *m_zoomIn; }
    controls::TouchButton& labelButton() { return *m_label; }
    bool isOffered() const { return m_fade->isShown(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLayout();
    void onViewportChanged();
    void onAvailabilityChanged();
    void onLabelClicked();

    editor::ViewportModel& m_viewport;
    editor::EditorStatus& m_status;
    std::function<void(std::optional<double>)> m_animateZoom;
    controls::TouchButton* m_zoomOut = nullptr;
    controls::QuietSlider* m_slider = nullptr;
    controls::TouchButton* m_zoomIn = nullptr;
    controls::TouchButton* m_label = nullptr;
    std::unique_ptr<OpacityFade> m_fade;
    bool m_syncing = false;
};

} // namespace editor_views

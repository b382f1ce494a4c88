#pragma once

#include "editor_views/OpacityFade.h"

#include <QObject>

#include <memory>
#include <vector>

namespace editor {
class ViewportModel;
}

namespace editor_views {

/// Gets the editor's header out of the way while the photo is zoomed in: every widget handed to
/// it (all of the header but the tools row) fades out over 0.28 s and is then hidden; back at
/// fit they are shown and fade in. Zooming in and out within one fade leaves them visible.
///
/// Widgets outside the screen (the window's toolbar items) can join; while the screen is not
/// shown the fade lets go, and everything it holds is visible at full opacity.
///
/// Main thread only; owned by the editor screen. Widgets that go away first are skipped.
class HeaderFade final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSeconds = 0.28;

    HeaderFade(editor::ViewportModel& viewport, const std::vector<QWidget*>& faded, QObject* parent = nullptr);
    ~HeaderFade() override;

    bool isZoomed() const { return m_zoomed; }
    /// Fades `widget` with the header from now on.
    void add(QWidget& widget);
    /// Active, the fade follows the zoom (taking its current state at once); inactive, every
    /// widget is shown at full opacity and zoom changes are ignored.
    void setActive(bool active);

private:
    void onZoomChanged();

    editor::ViewportModel& m_viewport;
    std::vector<std::unique_ptr<OpacityFade>> m_fades;
    bool m_zoomed = false;
    bool m_active = true;
};

} // namespace editor_views

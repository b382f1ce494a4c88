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
/// Main thread only; owned by the editor screen with the widgets it fades.
class HeaderFade final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSeconds = 0.28;

    HeaderFade(editor::ViewportModel& viewport, const std::vector<QWidget*>& faded, QObject* parent = nullptr);
    ~HeaderFade() override;

    bool isZoomed() const { return m_zoomed; }

private:
    void onZoomChanged();

    editor::ViewportModel& m_viewport;
    std::vector<std::unique_ptr<OpacityFade>> m_fades;
    bool m_zoomed = false;
};

} // namespace editor_views

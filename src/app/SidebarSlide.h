#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QSplitter;

namespace browser {
class PhotoGridView;
}
namespace canvas {
class CanvasView;
}

namespace app {

/// The program's own slide of the main window's sidebar: each frame the splitter's first handle
/// moves one step along an ease-out (1 − (1 − t)³) over 0.55 s (at once with reduce motion),
/// while the sidebar's rows keep one layout width (`layoutWidth`) instead of reflowing per frame.
///
/// A slide out remembers the width it started from (only when it starts from rest, so reversing
/// keeps the full width as the target); a slide in goes back to that width, or 210 pt when none
/// was ever remembered. Toggling during a slide reverses it from where the handle is. At the end
/// of a slide out the column is collapsed and `setColumnsHidden(true)` is called; a slide in
/// calls `setColumnsHidden(false)` when it starts.
///
/// Beside the sidebar only the handle moves per frame. Each photo grid shown in the detail
/// column (not frozen under the editor) is held for the slide: it takes its final width once, at
/// the start, its cells gliding there over the slide, and any size it is offered meanwhile waits
/// for the end. Each editor canvas shown there with a photo keeps one frame, widened once at the
/// start, until the end. A reversal carries the held grids and canvases into the new slide.
///
/// Main thread only; owned by the root view, works on its splitter (index 0 is the sidebar).
class SidebarSlide final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDurationSeconds = 0.55;
    static constexpr double kDefaultWidthPoints = 210;

    explicit SidebarSlide(QSplitter& splitter, QObject* parent = nullptr);
    ~SidebarSlide() override;

    /// Installed by the root view: brings its column state in line without animation.
    void setColumnsHidden(std::function<void(bool)> setter) { m_setColumnsHidden = std::move(setter); }

    /// Starts a slide to hidden or shown; false when the sidebar already is (or is going) there.
    bool slide(bool hidden);
    /// Out when shown or being shown, in otherwise.
    void toggle();

    bool isRunning() const { return m_running; }
    std::optional<bool> targetShown() const { return m_running ? std::optional(!m_hidden) : std::nullopt; }
    std::optional<int> layoutWidth() const { return m_layoutWidth; }
    std::optional<int> rememberedWidth() const { return m_remembered; }
    /// The sidebar's current width in pixels.
    int sidebarWidth() const;

Q_SIGNALS:
    /// The width the rows keep while sliding; none at rest.
    void layoutWidthChanged(std::optional<int> width);
    void finished(bool hidden);

private:
    bool step();
    void moveHandle(int width);
    void finish();
    void holdCanvases();
    void holdGrids();

    QPointer<QSplitter> m_splitter;
    std::function<void(bool)> m_setColumnsHidden;
    std::uint64_t m_frameId;
    bool m_running = false;
    bool m_hidden = false;
    double m_start = 0;
    double m_duration = 0;
    int m_from = 0;
    int m_to = 0;
    std::optional<int> m_remembered;
    std::optional<int> m_layoutWidth;
    std::vector<QPointer<canvas::CanvasView>> m_canvases;
    std::vector<QPointer<browser::PhotoGridView>> m_grids;
    /// The detail column's width that the held grids' widths were last computed for.
    int m_gridBase = 0;
};

} // namespace app

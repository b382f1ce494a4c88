#pragma once

#include "core/Rect.h"
#include "editor/CropOverlayPainter.h"
#include "editor/CropState.h"
#include "editor/EditGesture.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace platform {
class WorkItem;
}

namespace editor {

class EditorModel;

/// What the crop overlay's toolbar does and shows, apart from its widgets: the aspect menu,
/// the orientation toggle, the straighten slider and value, and Reset, Cancel and Done. The
/// view builds a fresh one each time crop mode shows it. Main thread only; the editor model
/// outlives it.
class CropOverlay final : public QObject {
    Q_OBJECT
public:
    static constexpr double kMenuCloseDelay = 0.18;
    static constexpr const char* kDoneTooltip = "Keep the crop (Enter)";
    static constexpr const char* kAspectTooltip = "Aspect ratio";
    static constexpr const char* kStraightenTooltip = "Straighten (double-click the value to reset)";

    explicit CropOverlay(EditorModel& editor, QObject* parent = nullptr);
    ~CropOverlay() override;

    /// The photo's crop rectangle in image pixels, fitted to the straightened image.
    core::Rect currentCropRect() const;
    /// The frame to paint into a `viewSize` overlay under `topInset`, with `dimOpacity`.
    CropOverlayScene scene(QSizeF viewSize, double topInset, double dimOpacity) const;

    // ---- Aspect menu -----------------------------------------------------------------------
    bool choosingRatio() const { return m_choosingRatio; }
    /// The menu closed by other means (a press outside it, Escape) also ends the choosing.
    void setChoosingRatio(bool choosing);
    void toggleAspectMenu();
    /// One undo step; the aspect follows the crop's present orientation; the menu closes
    /// 0.18 s later so the new tick shows first.
    void chooseAspect(CropState::Aspect aspect);
    /// The largest crop of the enforced ratio near the current crop's centre; free changes nothing.
    void applyAspect();

    // ---- Orientation -----------------------------------------------------------------------
    /// Flips portrait: a ratio is re-applied; a free crop turns about its centre, clipped to the
    /// image. Records no step of its own.
    void toggleOrientation();
    std::string orientationSymbol() const;
    std::string orientationTooltip() const;

    // ---- Straighten ------------------------------------------------------------------------
    /// The slider's setter: every value of one gesture starts from the crop it began with; a
    /// gesture the history moved under sets nothing more.
    void setStraighten(double angle);
    void beginStraighten();
    void endStraighten();
    /// The value beside the slider: "+7.2°".
    std::string straightenText() const;

    // ---- Buttons ---------------------------------------------------------------------------
    bool resetEnabled() const;
    void reset();
    void cancel();
    void done();

Q_SIGNALS:
    void choosingRatioChanged();

private:
    EditorModel& m_editor;
    EditGesture m_straightening;
    std::optional<core::Rect> m_straightenStart;
    bool m_choosingRatio = false;
    std::shared_ptr<platform::WorkItem> m_menuClose;
};

} // namespace editor

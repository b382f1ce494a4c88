#pragma once

#include "editor_views/EditorActions.h"
#include "editor_views/PhotoBar.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace canvas {
class Canvas;
class CanvasView;
}
namespace controls {
class AnimatedValue;
}
namespace editor {
class EditorModel;
}
namespace library {
class LibraryStore;
}

namespace editor_views {

class CropBar;
class EditorTools;
class HeaderFade;
class LeadingTools;
class ShotInfoView;
class StatusOverlay;
class WhiteBalanceLoupe;
class ZoomControl;

/// The editor screen: the canvas column on the left and the 292 pt inspector column on the
/// right, with a 0.5 pt divider between them.
///
/// The canvas reaches under the header band at the top of the screen, which holds the leading
/// tools (back, hold to compare, info) and the shot line over the canvas and the tools
/// row over the inspector. Over the canvas (which carries the crop and mask tools' overlays)
/// float, bottom to top: the shot line (in the header band, centred, shown only while the column
/// is at least 980 pt wide; it takes no clicks), the status captions, the zoom
/// control (12 pt from the right and bottom edges, 78 pt higher while the photo bar shows), the
/// photo bar and, in crop mode, the crop bar 10 pt below the header band. The header band and
/// the photo bar are handed to the canvas as insets, so the
/// fitted photo never hides under either: the first show sends both (the bottom one without
/// animation), a change of the band's height sends the top again and a change of the photo
/// bar's visibility sends the bottom, animated over the bar's own 0.32 s slide. The right inset
/// is always 0.
///
/// The inspector column is an empty card until `setInspector` gives it its content.
///
/// Main thread only. The editor model, the library and the canvas outlive it.
class EditorScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInspectorWidth = 292;
    static constexpr double kSeparatorWidth = 0.5;
    static constexpr double kShotLineMinimum = 980;
    static constexpr double kHeaderHeight = 40;
    static constexpr double kZoomMargin = 12;
    static constexpr double kLeadingMargin = 10;

    EditorScreen(editor::EditorModel& editor, library::LibraryStore& library, std::shared_ptr<canvas::Canvas> canvas,
                 EditorActions actions, PhotoBar::ThumbnailMaker thumbnails = {}, QWidget* parent = nullptr);
    ~EditorScreen() override;

    /// Places `inspector` as the inspector column's content (below the tools row), replacing
    /// and deleting any earlier one. Null leaves the column empty.
    void setInspector(QWidget* inspector);
    QWidget* inspector() const { return m_inspector; }

    /// Fades `widget` (a window toolbar item) with the header while the photo is zoomed in; it
    /// is back, visible, whenever the screen is not shown.
    void fadeWithHeader(QWidget& widget);

    /// The height of the band at the top of the canvas column that the header covers, in points.
    double headerBand() const { return m_headerBand; }
    void setHeaderBand(double points);

    editor::EditorModel& editor() { return m_editor; }
    QWidget& canvasColumn() { return *m_column; }
    canvas::CanvasView& canvasView() { return *m_canvasView; }
    ShotInfoView& shotLine() { return *m_shotLine; }
    QWidget& shotLineBand() { return *m_shotLineBand; }
    LeadingTools& leadingTools() { return *m_leading; }
    /// Where the photo information popover points: the info button, or, while the zoom fade
    /// has hidden it, an empty widget (taking no clicks) in its place.
    QWidget* infoAnchor();
    EditorTools& tools() { return *m_tools; }
    ZoomControl& zoomControl() { return *m_zoom; }
    StatusOverlay& statusOverlay() { return *m_status; }
    PhotoBar& photoBar() { return *m_photoBar; }
    CropBar& cropBar() { return *m_cropBar; }
    HeaderFade& headerFade() { return *m_fade; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout(EditorActions actions, PhotoBar::ThumbnailMaker thumbnails);
    void buildInspectorColumn(EditorActions actions);
    void layoutColumn();
    void layoutZoomControl();
    void onFirstShow();
    void onPhotoBarChanged();
    double photoBarInset() const;

    editor::EditorModel& m_editor;
    library::LibraryStore& m_library;
    std::shared_ptr<canvas::Canvas> m_canvas;
    QWidget* m_column = nullptr;
    QWidget* m_inspectorColumn = nullptr;
    QPointer<QWidget> m_inspector;
    canvas::CanvasView* m_canvasView = nullptr;
    WhiteBalanceLoupe* m_loupe = nullptr; ///< owned by the canvas view

    QWidget* m_shotLineBand = nullptr;
    ShotInfoView* m_shotLine = nullptr;
    LeadingTools* m_leading = nullptr;
    StatusOverlay* m_status = nullptr;
    ZoomControl* m_zoom = nullptr;
    PhotoBar* m_photoBar = nullptr;
    CropBar* m_cropBar = nullptr;
    EditorTools* m_tools = nullptr;
    HeaderFade* m_fade = nullptr;
    QWidget* m_infoPlace = nullptr; ///< stands in for the hidden info button as the popover's anchor
    std::unique_ptr<controls::AnimatedValue> m_barLift; ///< 0…78 pt: how far the bar lifts the overlays
    double m_headerBand = kHeaderHeight;
    std::optional<double> m_sentTop; ///< the top inset last sent to the canvas
    bool m_shown = false;
    bool m_barShown = false;
};

} // namespace editor_views

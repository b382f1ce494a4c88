#pragma once

#include "editor_views/OpacityFade.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QMouseEvent;

namespace controls {
class ExportButton;
class FlatButton;
class PopoverPresenter;
class QuietSlider;
class ToolbarQuietButton;
}
namespace editor {
class CropOverlay;
class EditorModel;
}

namespace editor_views {

class AspectButton;
class AspectMenu;
class StraightenValue;

/// Crop mode's toolbar, floating centred over the canvas 10 pt below the header: the aspect
/// button with its menu of aspects, the orientation toggle, the straighten slider (−45…45°) with
/// its value (a double-click on the value straightens back to 0), then Reset (disabled while the
/// photo has no crop and no straighten), Cancel and Done. A capsule card, 14 pt of padding at the
/// sides and 8 pt above and below, 12 pt between items.
///
/// It fades in when the editor enters crop mode and out when crop mode ends; while fading out it
/// takes no clicks. Each crop session gets a fresh `editor::CropOverlay` (the menu closed, no
/// slider gesture), which carries out what the controls ask.
///
/// While crop mode is on its controls are Tab stops, the first after the canvas: Space and
/// Return click a button, the aspect button's Down opens its menu too, and the straighten
/// slider takes the arrows. Return and Escape elsewhere in the bar are the library's keys
/// (keep, cancel). Out of crop mode, fading out included, no control takes
/// the keys, and keys it held when crop mode ended go to the window's home for them.
///
/// Main thread only; a child of the editor's canvas column. The editor model outlives it.
class CropBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpacing = 12;
    static constexpr double kSidePadding = 14;
    static constexpr double kVerticalPadding = 8;
    static constexpr double kGapBelowHeader = 10;
    static constexpr double kSliderWidth = 170;
    static constexpr double kDividerHeight = 18;

    explicit CropBar(editor::EditorModel& editor, QWidget* parent = nullptr);
    ~CropBar() override;

    /// Centres the bar in `area` (its parent's coordinates), `topInset` + 10 pt from its top.
    void place(const QRect& area, double topInsetPoints);

    /// The current crop session's controls model (the last one after a session ended).
    editor::CropOverlay& overlay() { return *m_overlay; }
    /// Whether the bar is shown or on its way in (crop mode is on).
    bool isOffered() const { return m_fade->isShown(); }

    AspectButton& aspectButton() { return *m_aspect; }
    controls::ToolbarQuietButton& orientationButton() { return *m_orientation; }
    controls::QuietSlider& straightenSlider() { return *m_slider; }
    StraightenValue& straightenValue() { return *m_value; }
    controls::FlatButton& resetButton() { return *m_reset; }
    controls::FlatButton& cancelButton() { return *m_cancel; }
    controls::ExportButton& doneButton() { return *m_done; }
    /// The aspect menu's popover, made at the first opening (when the bar surely sits in its
    /// window); null before.
    controls::PopoverPresenter* aspectPopover() const;
    /// The aspect menu while the popover holds one.
    AspectMenu* aspectMenu() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// One control of the row; `overhangPoints` is how far its widget reaches past the shape the
    /// user sees (the Done button's glow), which the spacing does not count.
    struct Item {
        QWidget* widget;
        double overhangPoints = 0;
    };

    void buildLayout();
    void connectModels();
    void layoutItems();
    QSizeF visibleSize(const Item& item) const;
    void startSession();
    void onCroppingChanged();
    void onEditChanged();
    void onAspectChanged();
    void onPortraitChanged();
    void onChoosingRatioChanged();
    void onSliderMoved(double angle);
    void onSliderEditing(bool editing);
    /// The controls the keys reach in crop mode, in Tab order.
    std::vector<QWidget*> keyStops() const;
    /// Lets the controls take the keys (crop mode) or not; keys held in the bar go home.
    void offerKeys(bool offered);
    QWidget* makeAspectMenu();

    editor::EditorModel& m_editor;
    std::unique_ptr<editor::CropOverlay> m_overlay;
    std::vector<Item> m_items;
    /// How each of `keyStops` takes the keys while they are offered.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> m_stopPolicies;
    AspectButton* m_aspect = nullptr;
    controls::ToolbarQuietButton* m_orientation = nullptr;
    controls::QuietSlider* m_slider = nullptr;
    StraightenValue* m_value = nullptr;
    controls::FlatButton* m_reset = nullptr;
    controls::FlatButton* m_cancel = nullptr;
    controls::ExportButton* m_done = nullptr;
    QPointer<controls::PopoverPresenter> m_aspectPopover;
    QPointer<AspectMenu> m_menu;
    std::unique_ptr<OpacityFade> m_fade;
    const QMouseEvent* m_aspectRelease = nullptr; ///< the release being handled by the aspect button
    std::optional<QRect> m_area;
    double m_topInset = 0;
    bool m_syncingSlider = false;
};

} // namespace editor_views

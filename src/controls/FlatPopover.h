#pragma once

#include "controls/AnimatedValue.h"
#include "controls/ModalFocus.h"
#include "controls/PopoverPlacement.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace controls {

/// Where popovers of `window` may lie, in its coordinates: the window below its menu bar and
/// its top toolbar.
QRectF popoverArea(const QWidget& window);

/// The application's popover: a borderless rounded panel (`cardFill`, hairline border, shadow)
/// laid over the anchor's window — an overlay child of it, since Wayland cannot place child
/// windows — below, above or beside an anchor widget.
///
/// While shown it closes on a press outside it (the press still reaches its target), on Escape
/// (swallowed) and when the application goes inactive (without the fade). The content, or its
/// first Tab stop when a key opened the panel, takes the keyboard focus while the panel is up
/// (the content is the panel's home for the keys, `setKeyHome`), and the panel is modal to the
/// keyboard (`ModalFocus`: Tab stays inside, no key reaches the window beneath); closing gives
/// the focus back to the widget that had it before (the button whose key opened it). Up and
/// Down move between the panel's rows as Shift+Tab and Tab do, without going round at either
/// end, wherever the keys are on a part that has no arrows of its own (a choice row, a check
/// box, a button, or the content itself, from which Down goes to the first row and Up to the
/// last); a slider, a text field or a control that says it keeps the arrows
/// (`kKeepsArrowKeysProperty`) keeps them.
/// `consumeDismissingClick` lets a button acting on release ignore the click whose press just
/// closed the popover. A show during the 0.1 s fade-out keeps the panel up. Main thread only.
class FlatPopover : public QWidget {
    Q_OBJECT
public:
    explicit FlatPopover(QWidget* parent = nullptr);
    ~FlatPopover() override;

    /// Takes ownership of `content`; a shown popover re-fits to it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    /// Where the keys go as the panel shows.
    enum class KeysGo {
        toContent,   ///< onto the content (the pointer opened it): Tab walks on from there
        toFirstStop, ///< onto its first Tab stop (a key opened it), else onto the content
    };

    /// Shows next to `anchor`. Nothing without content, without an anchor in a window or with an
    /// empty content size; a second show re-fits and re-anchors without animation. The keys go
    /// to the first stop when a key's click opens it (`isClickingByKey`), else to the content.
    void showAt(QWidget* anchor, PopoverEdge edge = PopoverEdge::below);
    void showAt(QWidget* anchor, PopoverEdge edge, KeysGo keys);
    void close(bool animated);
    bool isShown() const { return m_shown; }

    /// Re-fits a shown panel to its content's size hint and anchor.
    void updateFrame();
    /// The panel rectangle (without the shadow margin) in the window's coordinates, if any: the
    /// content's size, no taller than `popoverArea` less 8 pt above and below unless the
    /// content's minimum needs more, placed inside that area.
    std::optional<QRectF> frameForContent() const;

    /// True when `release` is the release of the very press that last closed the popover from
    /// outside: same window, under 1.5 s later and under 8 pt away. Forgets the press either way.
    bool consumeDismissingClick(const QMouseEvent& release);

    std::function<void()> onClose;

protected:
    /// A shown panel re-fits when its content's size hint changes (the content's
    /// `updateGeometry` reaches the panel as a layout request).
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct DismissingPress {
        QPointer<QWidget> window;
        QPointF windowPosition;
        double time = 0;
    };

    void placeAt(const QRectF& panel);
    /// Fades the panel to `opacity` through an effect, or drops the effect once it is shown in full.
    void applyOpacity(double opacity);
    void finishClose(int generation);
    bool isInside(QObject* object) const;
    /// Up or Down on its way to the panel's part that holds the keys, when that part has no
    /// arrows of its own: the keys move to the row above or below. True when the key is taken.
    bool stepsBetweenRows(QObject* watched, const QKeyEvent& key);
    /// Gives the window its keys back and returns the focus the content took to the widget that
    /// had it before, if that can still take it and nothing outside the panel has taken it since.
    void giveFocusBack();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_content;
    ModalFocus m_modal{*this, [this] { close(true); }};
    PopoverEdge m_edge = PopoverEdge::below;
    int m_generation = 0;
    bool m_shown = false;
    /// Whether the anchor held the keys as the panel opened: they go back to it on closing.
    bool m_keysFromAnchor = false;
    double m_slide = 0;
    std::optional<DismissingPress> m_closedByPress;
    AnimatedValue m_opacity;
    AnimatedValue m_offset;
    int m_fadingGeneration = -1;
};

} // namespace controls

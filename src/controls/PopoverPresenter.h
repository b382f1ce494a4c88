#pragma once

#include "controls/FlatPopover.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QToolBar;

namespace controls {

/// Gives popover content the neutral control look: `neutralTint` as the highlight (tint and
/// accent) of `content` and its children. Main thread.
void applyNeutralControlStyle(QWidget& content);

/// A popover driven by a presented flag (the design's anchor binding): `setPresented(true)` shows
/// it at the anchor on the next turn of the main queue (if still presented then);
/// `setPresented(false)` closes it; a popover the user closes turns the flag off. A flag turned on
/// by the very click that just closed the popover is turned off again on the next turn. The
/// content is rebuilt by `content` on every show. A flag a key's click turns on shows a panel
/// that takes the keys into its first stop. Main thread only; owned by the anchor widget.
class PopoverPresenter : public QObject {
    Q_OBJECT
public:
    PopoverPresenter(QWidget& anchor, PopoverEdge edge, std::function<QWidget*()> content);
    ~PopoverPresenter() override;

    bool isPresented() const { return m_presented; }
    /// `release`: the mouse release that triggers this change, if it comes from one.
    void setPresented(bool presented, const QMouseEvent* release = nullptr);
    FlatPopover& popover() { return *m_popover; }

private:
    QPointer<QWidget> m_anchor;
    PopoverEdge m_edge;
    std::function<QWidget*()> m_content;
    QPointer<FlatPopover> m_popover;
    bool m_presented = false;
};

/// The three toolbar popovers (photo information, filter panel, sort panel), each anchored to
/// the toolbar button that opened it. Main thread only; live for the process.
class ToolbarPopover {
public:
    static ToolbarPopover& info();
    static ToolbarPopover& filter();
    static ToolbarPopover& shared();

    /// Closes the open popover; otherwise, unless `release` is the release of the press that
    /// just closed it, builds the content and shows it below the toolbar button named by one of
    /// `labels`. Nothing without such a button.
    void toggle(const QStringList& labels, const std::function<QWidget*()>& content,
                const QMouseEvent* release = nullptr);
    /// The same with the anchor given: for buttons no toolbar label leads to (the editor's header,
    /// the grid's tool group, which the toolbar holds as one unlabelled item). Only closes an
    /// open popover when `anchor` is null.
    void toggleAt(QWidget* anchor, const std::function<QWidget*()>& content, const QMouseEvent* release = nullptr);
    FlatPopover* popover() const { return m_popover; }
    /// Builds the content ahead of the first opening, when the pointer enters the button: while
    /// the popover has never held content it is made in `window` with the content set and laid
    /// out, so the first click opens a ready panel. Nothing once it has content.
    void prepare(QWidget* window, const std::function<QWidget*()>& content);

private:
    ToolbarPopover() = default;
    QPointer<FlatPopover> m_popover;
};

/// The widget of the first toolbar action, in toolbar order, whose text is one of `labels`, in
/// the active window (else the first visible window with a toolbar); for "Info", the action
/// named "editor-header" serves as a fallback. None without a match.
QWidget* toolbarAnchorView(const QStringList& labels);

} // namespace controls

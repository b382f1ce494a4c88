#pragma once

#include "controls/PopoverPlacement.h"

#include <QPointer>
#include <QRectF>

#include <cstddef>
#include <optional>

class QWidget;

namespace controls {
class FlatPopover;
}

namespace browser {

/// The information popover of one photo in a painted photo view (the grid, the editor's strip):
/// an empty widget laid over the photo's cell, taking no clicks, anchors a `FlatPopover` at one
/// edge of it. The content gets the neutral control look. Main thread only; owned by the view,
/// whose `host` widget holds the anchor.
class CellInfoPopover {
public:
    CellInfoPopover(QWidget& host, controls::PopoverEdge edge);
    ~CellInfoPopover();
    CellInfoPopover(const CellInfoPopover&) = delete;
    CellInfoPopover& operator=(const CellInfoPopover&) = delete;

    /// Closes the open popover, then shows `content` (taken over) pointing at `cell` (host
    /// coordinates), the cell of item `item`. The popover stays closed while the host is hidden.
    void show(std::size_t item, const QRectF& cell, QWidget* content);
    void close();
    /// The item the open popover points at.
    std::optional<std::size_t> item() const { return m_item; }
    /// Moves the anchor onto the item's cell where it lies now.
    void follow(const QRectF& cell);
    /// The popover on screen, if any.
    controls::FlatPopover* shown() const;

private:
    QWidget& m_host;
    controls::PopoverEdge m_edge;
    QWidget* m_anchor = nullptr;
    std::optional<std::size_t> m_item;
    QPointer<controls::FlatPopover> m_popover;
};

} // namespace browser

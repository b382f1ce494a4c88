/*
 * Keeps at most one popover open for a photo cell by pinning it to an empty child widget of the
 * host. Showing another closes the old one and moves that same anchor, following shifts the anchor
 * as the cell moves, and the item is forgotten however the popover closes.
 */
#include "browser/CellInfoPopover.h"

#include "controls/FlatPopover.h"
#include "controls/PopoverPresenter.h"

#include <QWidget>

#include <memory>

namespace browser {

CellInfoPopover::CellInfoPopover(QWidget& host, controls::PopoverEdge edge)
    : m_host(host)
    , m_edge(edge)
{
}

CellInfoPopover::~CellInfoPopover()
{
    // The popover lives in the window, which may outlast the view.
    close();
}

void CellInfoPopover::show(std::size_t item, const QRectF& cell, QWidget* content)
{
    std::unique_ptr<QWidget> owned(content);
    close();
    // Without content the call amounts to a close.
    if (!owned)
        return;
    if (!m_anchor) {
        m_anchor = new QWidget(&m_host);
        m_anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set only after close(), which clears it.
    m_item = item;
    m_anchor->setGeometry(cell.toAlignedRect());
    m_anchor->show();
    controls::applyNeutralControlStyle(*owned);
    m_popover = new controls::FlatPopover(m_host.window());
    m_popover->onClose = [this] { m_item.reset(); };
    m_popover->setContent(owned.release());
    m_popover->showAt(m_anchor, m_edge);
}

void CellInfoPopover::close()
{
    if (m_popover) {
        // Dropped first, so that a close reported late by the old popover cannot clear the item of
        // the one replacing it.
        m_popover->onClose = nullptr;
        m_popover->close(false);
        m_popover->deleteLater();
    }
    m_popover = nullptr;
    m_item.reset();
}

void CellInfoPopover::follow(const QRectF& cell)
{
    if (!m_anchor || !m_item)
        return;
    m_anchor->setGeometry(cell.toAlignedRect());
    if (m_popover && m_popover->isShown())
        m_popover->updateFrame();
}

controls::FlatPopover* CellInfoPopover::shown() const
{
    return m_popover && m_popover->isShown() ? m_popover.data() : nullptr;
}

} // namespace browser

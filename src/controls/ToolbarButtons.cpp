/*
 * Builds toolbar buttons whose face is a child icon widget over a painted background. Each
 * concrete button creates its icon, passes it to host() and wires two separate paths: a click runs
 * the command, and a slice's valueChanged signal drives the icon. The copy and paste icons thus
 * follow the library's counters and not the click, while the export bolt reacts to both its click
 * and its targets.
 */
#include "controls/ToolbarButtons.h"

#include "controls/BoltIcon.h"
#include "controls/CopyPasteIcons.h"
#include "controls/Effects.h"
#include "controls/Points.h"
#include "library/LibrarySlice.h"

#include <QHBoxLayout>
#include <QPainter>

namespace controls {

IconToolbarButton::IconToolbarButton(const QString& title, QWidget* parent) : ToolbarQuietButton({}, {}, parent)
{
    // The base constructor gets two empty arguments, so the title is kept only here.
    setAccessibleName(title);
}

void IconToolbarButton::host(QWidget* icon)
{
    // Without this the child icon, lying over the button's middle, would take the presses meant
    // for the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    const int margin = qRound(points(3));
    layout->setContentsMargins(margin, margin, margin, margin);
    // Adding the icon to the layout makes it a child of the button, which then owns it; the icons
    // are created without a parent.
    layout->addWidget(icon, 0, Qt::AlignCenter);
}

QSize IconToolbarButton::sizeHint() const
{
    return QSizeF(points(30), points(28)).toSize();
}

// Paints only the background; the icon is a child widget and draws itself on top afterwards.
void IconToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, QRectF(rect()).adjusted(1, 1, -1, -1));
}

// Uses the same inset as paintEvent(), so the ring follows the painted background; change both
// together.
QPainterPath IconToolbarButton::focusRingOutline() const { return ringAround(QRectF(rect()).adjusted(1, 1, -1, -1)); }

ExportToolbarButton::ExportToolbarButton(library::LibrarySlice<library::PathSet>& targets,
                                         std::function<void()> action, QWidget* parent)
    : IconToolbarButton(tr("Export"), parent), m_icon(new BoltIcon(0, 0, true, exportTint()))
{
    host(m_icon);
    connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        // The strike starts before the request, within the same press.
        m_icon->setStrikes(++m_strikes);
        // Calling an empty std::function would throw, so a button without an action just strikes.
        if (action)
            action();
    });
    connect(&targets, &library::LibrarySliceSignals::valueChanged, this, [this, &targets] {
        if (!targets.value().empty())
            m_icon->setFlickers(++m_flickers);
    });
}

CopyToolbarButton::CopyToolbarButton(library::LibraryStore& lib, library::LibrarySlice<std::int64_t>& copies,
                                     QWidget* parent)
    : IconToolbarButton(tr("Copy Adjustments"), parent), m_icon(new CopyIcon(copies.value()))
{
    host(m_icon);
    connect(this, &QAbstractButton::clicked, &lib, [&lib] { lib.copyAdjustmentsCommand(); });
    connect(&copies, &library::LibrarySliceSignals::valueChanged, this,
            [this, &copies] { m_icon->setCount(copies.value()); });
}

PasteToolbarButton::PasteToolbarButton(library::LibraryStore& lib, library::LibrarySlice<std::int64_t>& pastes,
                                       QWidget* parent)
    : IconToolbarButton(tr("Paste Adjustments"), parent), m_icon(new PasteIcon(pastes.value()))
{
    host(m_icon);
    connect(this, &QAbstractButton::clicked, &lib, [&lib] { lib.pasteToTargets(); });
    connect(&pastes, &library::LibrarySliceSignals::valueChanged, this,
            [this, &pastes] { m_icon->setCount(pastes.value()); });
}

} // namespace controls

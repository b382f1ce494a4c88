/*
 * Slides the splitter's first column open or shut. Starting a slide fixes its end points, holds
 * the canvases and photo grids beside the sidebar, and registers a frame callback. Each frame
 * works out the handle's place from the clock, and the one that reaches the end releases what was
 * held and announces the result. Turning back midway starts again from the current width with the
 * same held views.
 */
#include "app/SidebarSlide.h"

#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "controls/FrameScheduler.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "platform/Clock.h"

#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

SidebarSlide::SidebarSlide(QSplitter& splitter, QObject* parent)
    : QObject(parent)
    , m_splitter(&splitter)
    , m_frameId(controls::FrameScheduler::makeId())
{
}

// The frame callback captures this object, so it must be gone before the object is.
SidebarSlide::~SidebarSlide() { controls::FrameScheduler::shared().remove(m_frameId); }

int SidebarSlide::sidebarWidth() const
{
    if (!m_splitter || m_splitter->count() < 2)
        return 0;
    return m_splitter->sizes().value(0);
}

bool SidebarSlide::slide(bool hidden)
{
    if (!m_splitter || m_splitter->count() < 2)
        return false;
    QWidget* sidebar = m_splitter->widget(0);
    const bool collapsed = sidebar->isHidden() || sidebarWidth() == 0;
    // At rest the splitter itself is asked, so a column at width 0 counts as collapsed even if it
    // was never hidden. During a slide only the target counts.
    if (!m_running && hidden == collapsed)
        return false;
    if (m_running && m_hidden == hidden)
        return false;

    const int defaultWidth = qRound(controls::points(kDefaultWidthPoints));
    if (!collapsed && !m_running)
        m_remembered = sidebarWidth();
    // Turning back a slide out at 80 of 210 runs from 80 to 210, again over the full duration.
    m_from = collapsed ? 0 : sidebarWidth();
    m_to = hidden ? 0 : m_remembered.value_or(defaultWidth);
    m_duration = controls::reduceMotion() ? 0.0 : kDurationSeconds;
    // Held before the column opens, so that opening it resizes nothing beside it.
    holdCanvases();
    holdGrids();
    m_start = platform::processClock().now();
    m_hidden = hidden;
    m_running = true;

    // The larger width wins, so rows in that reversal stay laid out at 210 rather than 80.
    m_layoutWidth = collapsed ? m_remembered.value_or(defaultWidth) : std::max(m_remembered.value_or(0), sidebarWidth());
    Q_EMIT layoutWidthChanged(m_layoutWidth);
    // An explicit minimum would deny the column the narrow widths in between.
    sidebar->setMinimumWidth(0);
    if (collapsed) {
        if (m_setColumnsHidden)
            m_setColumnsHidden(false);
        sidebar->show();
        moveHandle(0);
    }
    controls::FrameScheduler::shared().request(m_frameId, [this] { return step(); });
    return true;
}

void SidebarSlide::holdCanvases()
{
    QWidget* detail = m_splitter->widget(1);
    // After a reversal the list is still filled; the same canvases are then given the new
    // difference.
    if (m_canvases.empty()) {
        // The canvas view is no Q_OBJECT: qobject_cast would take any widget for one.
        for (QWidget* widget : detail->findChildren<QWidget*>()) {
            auto* view = dynamic_cast<canvas::CanvasView*>(widget);
            const editor::EditorModel* editor = view ? view->editor() : nullptr;
            if (editor && editor->photo() && view->isVisibleTo(m_splitter->window()))
                m_canvases.emplace_back(view);
        }
    }
    // Positive when the detail column gains room: 210 on the way out, −210 on the way in.
    for (const QPointer<canvas::CanvasView>& view : m_canvases)
        if (view)
            view->beginSidebarResize(m_from - m_to);
}

void SidebarSlide::holdGrids()
{
    QWidget* detail = m_splitter->widget(1);
    if (m_grids.empty()) {
        m_gridBase = detail->width();
        for (browser::PhotoGridView* grid : detail->findChildren<browser::PhotoGridView*>())
            if (!grid->isFrozen() && grid->isVisibleTo(m_splitter->window()))
                m_grids.emplace_back(grid);
    }
    // The detail column's width at the end: all of the splitter once the sidebar is collapsed
    // (its handle goes with it), else what the sidebar and the handle leave.
    const int whole = m_splitter->contentsRect().width();
    // With 1000 in all, a sidebar of 210 and a handle of 1, the detail column ends at 789, or at
    // 1000 once collapsed.
    const int detailAtEnd = m_to > 0 ? whole - m_to - m_splitter->handleWidth() : whole;
    for (const QPointer<browser::PhotoGridView>& grid : m_grids) {
        if (!grid)
            continue;
        grid->setHeld(true);
        grid->glideNextResize(m_duration);
        // Its final width at once; its place shows it as the handle moves.
        grid->resize(std::max(1, grid->width() + detailAtEnd - m_gridBase), grid->height());
    }
    // The grids already have their final widths while the column is still moving, so a reversal
    // must count from here: 1000 + 789 − 1000 = 789.
    m_gridBase = detailAtEnd;
}

void SidebarSlide::toggle()
{
    if (!m_splitter || m_splitter->count() < 2)
        return;
    // Midway the target decides, not the width: a sidebar on its way out counts as hidden and
    // comes back.
    const bool shown = m_running ? !m_hidden : !(m_splitter->widget(0)->isHidden() || sidebarWidth() == 0);
    slide(shown);
}

void SidebarSlide::moveHandle(int width)
{
    QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    m_splitter->setSizes({width, std::max(0, total - width)});
}

bool SidebarSlide::step()
{
    if (!m_running || !m_splitter)
        return false;
    const double t = platform::progressOf(m_start, m_duration, platform::processClock().now());
    // Halfway through the time, 1 − 0.5³ = 0.875 of the way is done: opening to 210, the handle
    // stands at 184.
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    moveHandle(qRound(m_from + (m_to - m_from) * eased));
    if (t < 1.0)
        return true;
    finish();
    return false;
}

void SidebarSlide::finish()
{
    // Cleared first, so that whatever is called from here on finds the slide at rest.
    m_running = false;
    if (m_hidden) {
        m_splitter->widget(0)->hide();
        if (m_setColumnsHidden)
            m_setColumnsHidden(true);
    }
    m_layoutWidth.reset();
    Q_EMIT layoutWidthChanged(std::nullopt);
    // The exchange empties the member before the loop, so the next slide collects its views anew.
    for (const QPointer<canvas::CanvasView>& view : std::exchange(m_canvases, {}))
        if (view)
            view->endSidebarResize();
    for (const QPointer<browser::PhotoGridView>& grid : std::exchange(m_grids, {}))
        if (grid && grid->isHeld())
            grid->setHeld(false);
    Q_EMIT finished(m_hidden);
}

} // namespace app

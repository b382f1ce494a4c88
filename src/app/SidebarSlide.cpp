#include "app/SidebarSlide.h"

#include "controls/FrameScheduler.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "platform/Clock.h"

#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace app {

SidebarSlide::SidebarSlide(QSplitter& splitter, QObject* parent)
    : QObject(parent)
    , m_splitter(&splitter)
    , m_frameId(controls::FrameScheduler::makeId())
{
}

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
    if (!m_running && hidden == collapsed)
        return false;
    if (m_running && m_hidden == hidden)
        return false;

    const int defaultWidth = qRound(controls::points(kDefaultWidthPoints));
    if (!collapsed) {
        if (!m_running)
            m_remembered = sidebarWidth();
        m_layoutWidth = std::max(m_remembered.value_or(0), sidebarWidth());
    } else {
        m_layoutWidth = m_remembered.value_or(defaultWidth);
        if (m_setColumnsHidden)
            m_setColumnsHidden(false);
        sidebar->show();
        moveHandle(0);
    }
    Q_EMIT layoutWidthChanged(m_layoutWidth);
    sidebar->setMinimumWidth(0);

    m_from = sidebarWidth();
    m_to = hidden ? 0 : m_remembered.value_or(defaultWidth);
    m_duration = controls::reduceMotion() ? 0.0 : kDurationSeconds;
    m_start = platform::processClock().now();
    m_hidden = hidden;
    m_running = true;
    controls::FrameScheduler::shared().request(m_frameId, [this] { return step(); });
    return true;
}

void SidebarSlide::toggle()
{
    if (!m_splitter || m_splitter->count() < 2)
        return;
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
    const double elapsed = platform::processClock().now() - m_start;
    const double t = m_duration <= 0 ? 1.0 : std::min(1.0, elapsed / m_duration);
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    moveHandle(qRound(m_from + (m_to - m_from) * eased));
    if (t < 1.0)
        return true;
    finish();
    return false;
}

void SidebarSlide::finish()
{
    m_running = false;
    if (m_hidden) {
        m_splitter->widget(0)->hide();
        if (m_setColumnsHidden)
            m_setColumnsHidden(true);
    }
    m_layoutWidth.reset();
    Q_EMIT layoutWidthChanged(std::nullopt);
    Q_EMIT finished(m_hidden);
}

} // namespace app

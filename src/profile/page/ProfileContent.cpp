/*
 * Keeps two widgets in one stack, a spinner and the statistics column, and shows one of them at a
 * time. The constructor and both page signals lead to `follow`, which reads the page's figures and
 * period afresh, so it does not matter which of the two changed first.
 */
#include "profile/page/ProfileContent.h"

#include "controls/Points.h"
#include "controls/StatusViews.h"
#include "profile/WelcomeSteps.h"
#include "profile/page/ProfilePage.h"
#include "profile/page/StatsColumn.h"
#include "profile/stats/ProfileStats.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace profile {

namespace {

QWidget* makeLoading(QWidget* parent)
{
    auto* loading = new QWidget(parent);
    loading->setObjectName(QStringLiteral("loading"));
    auto* column = new QVBoxLayout(loading);
    column->setContentsMargins(0, qRound(controls::points(120)), 0, 0);
    column->setSpacing(qRound(controls::points(12)));
    column->addWidget(new controls::FlatSpinner(20, loading), 0, Qt::AlignHCenter);
    column->addWidget(secondaryLabel(QStringLiteral("Gathering your photos…"), 13, loading), 0, Qt::AlignHCenter);
    column->addStretch();
    return loading;
}

} // namespace

ProfileContent::ProfileContent(ProfilePage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_stack(new QStackedLayout(this))
    , m_loading(makeLoading(this))
    , m_column(new StatsColumn(page, this))
{
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_column);
    connect(&page, &ProfilePage::statsChanged, this, &ProfileContent::follow);
    connect(&page, &ProfilePage::periodChanged, this, &ProfileContent::follow);
    // The signals tell only of later changes, so the state at construction is taken here.
    follow();
}

bool ProfileContent::showsLoading() const { return m_stack->currentWidget() == m_loading; }

void ProfileContent::follow()
{
    const auto& stats = m_page.stats();
    // Figures without an entry for the chosen period count as loading too. The null test comes
    // first because `periods` is read through the pointer.
    const bool ready = stats && stats->periods.contains(m_page.period());
    m_stack->setCurrentWidget(ready ? static_cast<QWidget*>(m_column) : m_loading);
    if (ready)
        m_column->present(stats, m_page.period());
}

} // namespace profile

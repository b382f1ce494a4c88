/*
 * Runs each opening as a race on the main queue between the computed figures and a timer;
 * whichever comes first makes the page appear. Both carry the generation they started with, and do
 * nothing if `m_generation` has moved on. The background block works only on its own copies and
 * merely carries the page pointer, which is tested back on the main queue, so the members need no
 * lock.
 */
#include "profile/page/ProfilePage.h"

#include "platform/Clock.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "profile/stats/ProfileStats.h"
#include "profile/stats/StatsInput.h"
#include "profile/stats/StatsPeriod.h"

#include <QPointer>

namespace profile {

ProfilePage::ProfilePage(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_period(StatsPeriod::thisWeek)
{
    if (!m_services.background)
        m_services.background = &platform::globalQueue(platform::QualityOfService::userInitiated);
}

ProfilePage::~ProfilePage() = default;

void ProfilePage::setPeriod(StatsPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    Q_EMIT periodChanged();
}

void ProfilePage::open(const library::LibraryStore& library)
{
    const std::int64_t generation = ++m_generation;
    ProfileInput input = m_services.collect(library);
    // Stays false when the page is already shown: the figures are then renewed without a new
    // appearance.
    m_opening = !m_isOpen;

    const QPointer<ProfilePage> page(this);
    m_services.background->async([page, generation, input = std::move(input), compute = m_services.compute] {
        auto stats = std::make_shared<const ProfileStats>(compute(input));
        platform::mainQueue().async([page, generation, stats = std::move(stats)]() mutable {
            if (page)
                page->publishStats(std::move(stats), generation);
        });
    });

    // A slow computation lets the page appear anyway, with the figures it already has.
    platform::mainQueue().after(kShowDelaySeconds, [page, generation] {
        if (!page || page->m_generation != generation)
            return;
        page->m_opening = false;
        // If the figures won the race, the page is already open, and `m_openedAt` must keep its
        // time.
        if (!page->m_isOpen)
            page->appear();
    });
}

void ProfilePage::close()
{
    // Raised even if the page has not appeared yet: this calls off a pending opening, for which
    // `setOpen(false)` changes nothing.
    ++m_generation;
    m_opening = false;
    setOpen(false);
}

void ProfilePage::publishStats(std::shared_ptr<const ProfileStats> stats, std::int64_t generation)
{
    if (generation != m_generation)
        return;
    if (!m_isOpen) {
        // Assigned before the page appears, so listeners to `isOpenChanged` already find the new
        // figures.
        assignStats(std::move(stats));
        m_opening = false;
        appear();
        return;
    }
    // Figures never change under a card that is still coming in.
    const double wait = m_openedAt + kHoldSeconds - platform::processClock().now();
    if (wait <= 0) {
        assignStats(std::move(stats));
        return;
    }
    platform::mainQueue().after(wait, [page = QPointer<ProfilePage>(this), generation, stats = std::move(stats)]() mutable {
        // Checked again, as the page may have been closed or reopened during the wait.
        if (page && page->m_generation == generation)
            page->assignStats(std::move(stats));
    });
}

void ProfilePage::appear()
{
    m_openedAt = platform::processClock().now();
    setOpen(true);
}

void ProfilePage::setOpen(bool isOpen)
{
    if (isOpen == m_isOpen)
        return;
    // Set before the signal, because listeners read `isOpen()` back from the page.
    m_isOpen = isOpen;
    Q_EMIT isOpenChanged(isOpen);
}

void ProfilePage::assignStats(std::shared_ptr<const ProfileStats> stats)
{
    m_stats = std::move(stats);
    ++m_revision;
    Q_EMIT statsChanged();
}

} // namespace profile

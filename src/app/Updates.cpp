/*
 * Mirrors an updater's two flags into main-thread copies and signals when they change. Change
 * reports are queued to the main thread, where readUpdater compares the updater's values with the
 * copies. Requests go the other way, straight to the updater.
 */
#include "app/Updates.h"

#include "platform/MainQueue.h"

#include <QPointer>

namespace app {

Updates::Updates(std::unique_ptr<Updater> updater, QObject* parent)
    : QObject(parent)
    , m_updater(std::move(updater))
{
    if (!m_updater)
        return;
    m_updater->setOnChanged([self = QPointer<Updates>(this)] {
        // The report may come from another thread, so the QPointer is tested only inside the
        // queued call, on the main thread.
        platform::mainQueue().async([self] {
            if (self)
                self->readUpdater();
        });
    });
    readUpdater();
}

Updates::~Updates()
{
    if (m_updater)
        m_updater->setOnChanged({});
}

Updates& Updates::shared()
{
    static Updates* const instance = new Updates(nullptr);
    return *instance;
}

void Updates::readUpdater()
{
    const bool canCheck = m_updater->canCheck();
    if (canCheck != m_canCheck) {
        // The copy changes before the signal, so a slot that asks for the flag gets the new value.
        m_canCheck = canCheck;
        Q_EMIT canCheckChanged(canCheck);
    }
    // A value equal to the last one is dropped, so our own assignment echoing back is silent.
    const bool automatic = m_updater->checksAutomatically();
    if (automatic != m_checksAutomatically) {
        m_checksAutomatically = automatic;
        Q_EMIT checksAutomaticallyChanged(automatic);
    }
}

void Updates::setChecksAutomatically(bool on)
{
    if (on != m_checksAutomatically) {
        m_checksAutomatically = on;
        Q_EMIT checksAutomaticallyChanged(on);
    }
    if (m_updater && m_updater->checksAutomatically() != on)
        m_updater->setChecksAutomatically(on);
}

void Updates::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void Updates::checkInBackgroundIfAutomatic()
{
    // Asks the updater itself, since the copy can lag behind until a queued read has run.
    if (m_updater && m_updater->checksAutomatically())
        m_updater->checkInBackground();
}

} // namespace app

#include "platform/FileWatch.h"

#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <QFileSystemWatcher>
#include <QPointer>

namespace platform {

FileWatch::FileWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , m_changed(std::move(changed))
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::stirred);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::stirred);
}

FileWatch::~FileWatch()
{
    if (m_settle)
        m_settle->cancel();
}

void FileWatch::watch(const std::filesystem::path& file)
{
    const QString path = QString::fromStdString(file.string());
    const QString folder = QString::fromStdString(file.parent_path().string());
    if (m_file != file) {
        clear();
        m_file = file;
    }
    // Qt warns about paths it cannot watch (a file gone meanwhile); the folder still sees it return.
    // A folder that refuses a look (access withdrawn) is simply not watched.
    std::error_code refused;
    if (!m_watcher->files().contains(path) && std::filesystem::exists(file, refused))
        m_watcher->addPath(path);
    if (!m_watcher->directories().contains(folder) && std::filesystem::is_directory(file.parent_path(), refused))
        m_watcher->addPath(folder);
}

void FileWatch::clear()
{
    if (m_settle)
        m_settle->cancel();
    m_settle.reset();
    m_file.reset();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
}

void FileWatch::stirred()
{
    if (m_settle)
        m_settle->cancel();
    // Postponed by every event: a copy still under way is looked at once it has gone quiet.
    QPointer<FileWatch> self(this);
    m_settle = WorkItem::make([self] {
        if (!self || !self->m_file)
            return;
        self->m_settle.reset();
        self->watch(*self->m_file);
        self->m_changed();
    });
    mainQueue().after(kSettleSeconds, m_settle);
}

} // namespace platform

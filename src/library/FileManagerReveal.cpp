#include "library/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>

namespace library {

namespace {

constexpr int kShowItemsTimeoutMs = 2000;

bool showItemsOverDBus(const QStringList& fileUris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << fileUris << QString(); // no startup notification id
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

RevealServices RevealServices::standard()
{
    return {showItemsOverDBus, [](const QUrl& folder) { return QDesktopServices::openUrl(folder); }};
}

bool revealInFileManager(const std::vector<std::filesystem::path>& files, const RevealServices& services)
{
    if (files.empty())
        return false;
    QStringList uris;
    for (const auto& file : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    if (services.showItems && services.showItems(uris))
        return true;
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(files.front().parent_path().string()));
    return services.openFolder && services.openFolder(folder);
}

} // namespace library

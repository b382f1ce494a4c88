/*
 * Shows files in the desktop's file manager. The paths become percent-encoded URIs, which go to
 * the session bus first; if that fails, the first file's folder is opened as a URL. Both routes
 * are passed in as functions, and an empty one counts as failed.
 */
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
    // Blocks the calling thread until an answer comes or the timeout ends; an error reply or a
    // timeout counts as not shown.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

QString fileUri(const std::filesystem::path& file)
{
    // Paths are bytes; a QString would turn those that are not UTF-8 into U+FFFD.
    const QByteArray bytes = QByteArray::fromStdString(file.native()).toPercentEncoding("/");
    return QStringLiteral("file://") + QString::fromLatin1(bytes);
}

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
        uris << fileUri(file);
    if (services.showItems && services.showItems(uris))
        return true;
    // Files from several folders open just one: "/a/x.jpg" and "/b/y.jpg" give "/a".
    const QUrl folder = QUrl::fromEncoded(fileUri(files.front().parent_path()).toLatin1(), QUrl::StrictMode);
    return services.openFolder && services.openFolder(folder);
}

} // namespace library

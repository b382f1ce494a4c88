#include "app/SingleInstance.h"
#include "core/Photo.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "vellomarine.instance")

/// A message longer than this is no start's arguments; the connection is dropped.
constexpr qint64 kMaxMessageBytes = 1 << 20;
const QByteArray kAnswer = "ok\n";

} // namespace

QString SingleInstance::socketPath(const QString& runtimeFolder, const std::optional<std::filesystem::path>& sandboxRoot)
{
    if (runtimeFolder.isEmpty())
        return {};
    if (!sandboxRoot)
        return runtimeFolder + QStringLiteral("/vellomarine.socket");
    // A short name: a socket's path must fit in about a hundred bytes.
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(sandboxRoot->string()),
                                                       QCryptographicHash::Md5)
                                  .toHex()
                                  .left(16);
    return runtimeFolder + QStringLiteral("/vellomarine-sandbox-") + QString::fromLatin1(digest) + QStringLiteral(".socket");
}

QString SingleInstance::privateRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    struct stat facts {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &facts) != 0 || !S_ISDIR(facts.st_mode))
        return {};
    // Anyone else who could enter the folder could put a socket of their own in its place.
    if (facts.st_uid != ::geteuid() || (facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qCWarning(lcInstance) << "runtime folder" << folder << "is not private: no single-instance guard";
        return {};
    }
    return folder;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor); // releases the lock
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments)
{
    if (m_socketPath.isEmpty())
        return Role::alone;
    const QByteArray lockFile = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    m_lockDescriptor = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockDescriptor < 0)
        return Role::alone;
    // The lock, not the socket, decides who runs: it goes with its process however that ends,
    // while a socket file outlives a crash.
    if (::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockDescriptor);
        m_lockDescriptor = -1;
        if (handOver(arguments))
            return Role::handedOver;
        qCWarning(lcInstance) << "the running copy did not answer; starting anyway";
        return Role::alone;
    }
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(m_socketPath))
        qCWarning(lcInstance) << "cannot listen on" << m_socketPath << m_server->errorString();
    return Role::first;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    QLocalSocket socket;
    // The running copy takes the lock before it listens: it may be a moment from listening.
    while (true) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(250, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        answer += socket.readAll();
    return answer == kAnswer;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(socket->readLine(kMaxMessageBytes));
    QStringList arguments;
    for (const auto& value : document.array()) {
        if (value.isString())
            arguments.push_back(value.toString());
    }
    socket->write(kAnswer);
    socket->flush();
    Q_EMIT argumentsReceived(arguments);
}

QStringList folderArguments(const QStringList& arguments)
{
    QStringList folders;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QFileInfo info(argument);
        QString folder;
        if (info.isDir())
            folder = QDir::cleanPath(info.absoluteFilePath());
        else if (info.isFile() && core::isPhotoFileName(QFile::encodeName(info.fileName()).toStdString()))
            folder = QDir::cleanPath(info.absolutePath());
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.push_back(folder);
    }
    return folders;
}

} // namespace app

#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "vellomarine.instance")

/// A message longer than this is no start's arguments; the connection is dropped.
constexpr qint64 kMaxMessageBytes = 1 << 20;
const QByteArray kAnswer = "ok\n";

using Deadline = std::chrono::steady_clock::time_point;

int millisecondsUntil(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

const QString kPhotoKey = QStringLiteral("photo");

/// Percent-encoded, so that its bytes survive whatever they are (JSON text must be UTF-8; a
/// file's name need not be).
QString encoded(const std::filesystem::path& path)
{
    return QString::fromLatin1(QByteArray::fromStdString(path.native()).toPercentEncoding("/"));
}

std::filesystem::path decoded(const QJsonValue& value)
{
    return QByteArray::fromPercentEncoding(value.toString().toLatin1()).toStdString();
}

/// One line: a JSON array of the folders as strings, then the photos as objects {"photo": …}.
/// A copy that knows only folders skips the objects and still takes the folders.
QByteArray handOverMessage(const OpenedPaths& opened)
{
    QJsonArray array;
    for (const auto& folder : opened.folders)
        array.push_back(encoded(folder));
    for (const auto& photo : opened.photos)
        array.push_back(QJsonObject{{kPhotoKey, encoded(photo)}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n';
}

OpenedPaths pathsOfMessage(const QByteArray& line)
{
    OpenedPaths opened;
    for (const auto& value : QJsonDocument::fromJson(line).array()) {
        if (value.isString())
            opened.folders.push_back(decoded(value));
        else if (const QJsonValue photo = value.toObject().value(kPhotoKey); photo.isString())
            opened.photos.push_back(decoded(photo));
    }
    return opened;
}

bool sendAll(int descriptor, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t now = ::send(descriptor, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            return false;
        sent += now;
    }
    return true;
}

QByteArray readAnswer(int descriptor, Deadline deadline)
{
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= kAnswer.size()) {
        pollfd wait{descriptor, POLLIN, 0};
        const int ready = ::poll(&wait, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    return answer;
}

/// Hands `message` to the copy listening at `address`; true once it confirmed. Plain sockets
/// rather than Qt's: no application object exists yet.
bool handOver(const LocalSocketAddress& address, const QByteArray& message)
{
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SingleInstance::kHandOverMilliseconds);
    int descriptor = -1;
    // The running copy takes the lock before it listens: it may be a moment from listening.
    while ((descriptor = address.connectStream()) < 0) {
        if (millisecondsUntil(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool confirmed = sendAll(descriptor, message) && readAnswer(descriptor, deadline) == kAnswer;
    ::close(descriptor);
    return confirmed;
}
} // namespace

QString SingleInstance::socketPath(const QString& runtimeFolder, const std::optional<std::filesystem::path>& sandboxRoot)
{
    if (runtimeFolder.isEmpty())
        return {};
    if (!sandboxRoot)
        return runtimeFolder + QStringLiteral("/vellomarine.socket");
    // A short name: reached through its folder, the name alone must fit in a socket's address.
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
    stopListening();
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor); // releases the lock
}

SingleInstance::Role SingleInstance::claim(const OpenedPaths& opened)
{
    if (m_socketPath.isEmpty())
        return Role::alone;
    auto address = LocalSocketAddress::of(QFile::encodeName(m_socketPath));
    if (!address) {
        qCWarning(lcInstance).noquote() << "no single-instance guard: the socket" << m_socketPath
                                        << "cannot be reached:" << address.error();
        return Role::alone;
    }
    m_address = std::move(*address);
    const QByteArray lockFile = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    m_lockDescriptor = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockDescriptor < 0) {
        qCWarning(lcInstance).noquote() << "no single-instance guard: the lock file" << QFile::decodeName(lockFile)
                                        << "cannot be opened:" << std::strerror(errno);
        return Role::alone;
    }
    // The lock, not the socket, decides who runs: it goes with its process however that ends,
    // while a socket file outlives a crash.
    if (::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        return Role::first;
    ::close(m_lockDescriptor);
    m_lockDescriptor = -1;
    if (handOver(*m_address, handOverMessage(opened)))
        return Role::handedOver;
    qCWarning(lcInstance) << "the running copy did not answer; starting anyway";
    return Role::alone;
}

void SingleInstance::listen()
{
    if (m_lockDescriptor < 0 || m_server || !m_address)
        return;
    // What a crashed copy left; the lock says no copy listens there now.
    ::unlink(m_address->kernelPath().constData());
    const int descriptor = m_address->listenStream();
    if (descriptor < 0) {
        qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << ":" << std::strerror(errno);
        return;
    }
    ::chmod(m_address->kernelPath().constData(), S_IRUSR | S_IWUSR);
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // The server owns the descriptor from here, whatever it answers.
    if (!m_server->listen(descriptor)) {
        qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << ":" << m_server->errorString();
        stopListening();
    }
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    delete m_server;
    m_server = nullptr;
    ::unlink(m_address->kernelPath().constData());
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
    const OpenedPaths opened = pathsOfMessage(socket->readLine(kMaxMessageBytes));
    socket->write(kAnswer);
    socket->flush();
    Q_EMIT pathsReceived(opened);
}

} // namespace app

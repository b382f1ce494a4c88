/*
 * Makes Unix socket addresses and opens stream sockets on them. of() copies a path that fits into
 * the address; for a longer one it opens the folder and writes a short path through that
 * descriptor, which the object then owns. connectStream() and listenStream() hand the stored
 * address to the kernel and return -1 with errno from the call that failed.
 */
#include "app/LocalSocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {

constexpr std::size_t kPathCapacity = sizeof(sockaddr_un::sun_path);

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

std::expected<LocalSocketAddress, QString> LocalSocketAddress::of(const QByteArray& path)
{
    if (path.isEmpty())
        return std::unexpected(QStringLiteral("no socket path"));
    // The kernel reads the path up to the first zero byte, so the rest would be silently lost.
    if (path.contains('\0'))
        return std::unexpected(QStringLiteral("the socket path holds a zero byte"));
    LocalSocketAddress address;
    address.m_address.sun_family = AF_UNIX;
    // Strictly less, so that the last byte of the zeroed array stays as the terminator.
    if (std::size_t(path.size()) < kPathCapacity) {
        std::memcpy(address.m_address.sun_path, path.constData(), std::size_t(path.size()));
        return address;
    }
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
    const QByteArray name = path.mid(slash + 1);
    // O_PATH is enough to look names up through the folder and needs no read permission on it.
    address.m_folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (address.m_folder < 0)
        return std::unexpected(QStringLiteral("its folder cannot be opened: %1").arg(reasonOf(errno)));
    const QByteArray descriptorPath = "/proc/self/fd/" + QByteArray::number(address.m_folder);
    // With descriptor 7 and the name "app.sock" this is "/proc/self/fd/7/app.sock", 24 bytes
    // whatever the folder's depth.
    const QByteArray shortPath = descriptorPath + '/' + name;
    // From here on an early return closes the folder through the address's destructor.
    if (std::size_t(shortPath.size()) >= kPathCapacity)
        return std::unexpected(QStringLiteral("its name is longer than a socket's path can be"));
    // Without /proc, there is no short way to the folder.
    if (::access(descriptorPath.constData(), F_OK) != 0)
        return std::unexpected(QStringLiteral("the path is longer than %1 bytes and /proc is not there to shorten it")
                                   .arg(kPathCapacity - 1));
    std::memcpy(address.m_address.sun_path, shortPath.constData(), std::size_t(shortPath.size()));
    return address;
}

// Leaving -1 behind makes the new object the sole owner. of() depends on this: its local address
// is destroyed right after being moved into the result, and would otherwise close the folder.
LocalSocketAddress::LocalSocketAddress(LocalSocketAddress&& other) noexcept
    : m_address(other.m_address)
    , m_folder(std::exchange(other.m_folder, -1))
{
}

LocalSocketAddress& LocalSocketAddress::operator=(LocalSocketAddress&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor it means to keep.
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        // The short path holds the descriptor's number, so address and folder have to move
        // together.
        m_address = other.m_address;
        m_folder = std::exchange(other.m_folder, -1);
    }
    return *this;
}

LocalSocketAddress::~LocalSocketAddress()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

QByteArray LocalSocketAddress::kernelPath() const { return QByteArray(m_address.sun_path); }

int LocalSocketAddress::connectStream() const
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && ::connect(descriptor, raw(), sizeof m_address) != 0) {
        // close() may change errno, so the reason connect() failed is kept across it.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

int LocalSocketAddress::listenStream() const
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // listen() runs only after a successful bind(); a failure of either closes the socket.
    if (descriptor >= 0 && (::bind(descriptor, raw(), sizeof m_address) != 0 || ::listen(descriptor, SOMAXCONN) != 0)) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace app

#pragma once

#include <QByteArray>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

#include <expected>

namespace app {

/// The address of a Unix socket at a path of any length. The kernel takes at most 107 bytes of
/// path, and a deep temporary or runtime folder passes that; such a path is reached through its
/// folder, held open here, as "/proc/self/fd/<n>/<name>", which stays short however deep the
/// folder lies. A path that fits is used as it is.
///
/// The socket file is made in the folder itself either way, so the folder's own permissions
/// still decide who may reach it. Sockets are close-on-exec. Connect and listen only while the
/// address lives: its folder descriptor goes with it. Move-only; any thread.
class LocalSocketAddress {
public:
    /// The address of the socket at `path` (its bytes), or why there can be none (the folder
    /// cannot be opened, or it is deeper than the kernel's limit and /proc is not there).
    static std::expected<LocalSocketAddress, QString> of(const QByteArray& path);

    LocalSocketAddress(LocalSocketAddress&& other) noexcept;
    LocalSocketAddress& operator=(LocalSocketAddress&& other) noexcept;
    LocalSocketAddress(const LocalSocketAddress&) = delete;
    LocalSocketAddress& operator=(const LocalSocketAddress&) = delete;
    ~LocalSocketAddress();

    /// A stream socket connected to the one listening here, or -1 with errno set when none does.
    int connectStream() const;
    /// A stream socket bound to this address and listening, or -1 with errno set (an existing
    /// file at the path is not replaced).
    int listenStream() const;
    /// The path as the kernel is given it: the socket's own, or the short one through its folder.
    QByteArray kernelPath() const;

private:
    LocalSocketAddress() = default;
    const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&m_address); }

    sockaddr_un m_address{};
    int m_folder = -1; ///< the folder the short path goes through; -1 when the path fits
};

} // namespace app

#pragma once

#include "app/FolderArguments.h"
#include "app/LocalSocketAddress.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace app {

/// One running copy of the program per user: two copies over one folder would each write the
/// edit and favourites files from their own memory. A later start hands its folders and photos
/// to the running copy, which raises its window and shows them, and ends.
///
/// The first copy holds a lock file and listens on a local socket, both in the user's runtime
/// folder, which only the user can enter (it is refused when it is anyone else's or open to
/// others), so no other user can stand in for the running copy. In the test sandbox the guard
/// is the sandbox's own, so that runs in different sandboxes never meet.
///
/// `claim` needs no application object and no display: a later start hands over before it would
/// open a window, so it works where no window could open (a terminal without a display). Paths
/// travel as their bytes, so a name that is not valid UTF-8 arrives as it was given.
///
/// A socket path past the kernel's limit (a deep runtime or temporary folder) is reached through
/// its folder (`LocalSocketAddress`); where even that cannot be, the start says why at once and
/// runs without a guard rather than wait for a copy it could never reach.
///
/// Main thread only; kept for the life of the process.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        first,      ///< this copy runs and receives later starts' folders
        handedOver, ///< a running copy took the paths: this one ends
        alone,      ///< no guard could be set up (no private runtime folder, no reachable socket): this copy runs
    };

    /// How long a later start waits for the running copy to take its paths.
    static constexpr int kHandOverMilliseconds = 5000;

    /// The socket's path for a run with `sandboxRoot` in `runtimeFolder`.
    static QString socketPath(const QString& runtimeFolder, const std::optional<std::filesystem::path>& sandboxRoot);
    /// The user's runtime folder, when it is private to the user; empty otherwise.
    static QString privateRuntimeFolder();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Becomes the running copy, or hands `opened` to the one running. Blocks for at most
    /// `kHandOverMilliseconds` while handing over. Needs no application object.
    Role claim(const OpenedPaths& opened);
    /// Starts taking later starts' paths; after `claim` answered `first`, once an application
    /// object exists.
    void listen();
    /// Stops taking paths; before the application object goes.
    void stopListening();

Q_SIGNALS:
    /// A later start handed over its paths (possibly none): show the window and take them.
    void pathsReceived(const app::OpenedPaths& opened);

private:
    void onConnection();
    void readMessage(QLocalSocket* socket);

    QString m_socketPath;
    std::optional<LocalSocketAddress> m_address;
    int m_lockDescriptor = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace app

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace app {

/// One running copy of the program per user: two copies over one folder would each write the
/// edit and favourites files from their own memory. A later start hands its arguments to the
/// running copy, which raises its window, and ends.
///
/// The first copy holds a lock file and listens on a local socket, both in the user's runtime
/// folder, which only the user can enter (it is refused when it is anyone else's or open to
/// others), so no other user can stand in for the running copy. In the test sandbox the guard
/// is the sandbox's own, so that runs in different sandboxes never meet.
///
/// Main thread only; made after the application object, kept for the life of the process.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        first,      ///< this copy runs and receives later starts' arguments
        handedOver, ///< a running copy took the arguments: this one ends
        alone,      ///< no guard could be set up (no private runtime folder): this copy runs
    };

    /// How long a later start waits for the running copy to take its arguments.
    static constexpr int kHandOverMilliseconds = 5000;

    /// The socket's path for a run with `sandboxRoot` in `runtimeFolder`.
    static QString socketPath(const QString& runtimeFolder, const std::optional<std::filesystem::path>& sandboxRoot);
    /// The user's runtime folder, when it is private to the user; empty otherwise.
    static QString privateRuntimeFolder();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Becomes the running copy, or hands `arguments` to the one running. Blocks for at most
    /// `kHandOverMilliseconds` while handing over.
    Role claim(const QStringList& arguments);

Q_SIGNALS:
    /// A later start handed over its arguments (possibly none): show the window and take them.
    void argumentsReceived(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void onConnection();
    void readMessage(QLocalSocket* socket);

    QString m_socketPath;
    int m_lockDescriptor = -1;
    QLocalServer* m_server = nullptr;
};

/// The folders among the program's arguments, as absolute paths, each once: what a start hands
/// over. A photo file stands for the folder that holds it (a file manager opens photos through the
/// desktop entry); options and other files are left out.
QStringList folderArguments(const QStringList& arguments);

} // namespace app

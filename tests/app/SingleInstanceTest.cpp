#include "app/LocalSocketAddress.h"
#include "app/SingleInstance.h"
#include "core/settings/RunMode.h"
#include "support/CategoryLog.h"
#include "support/DrainUntil.h"
#include "support/HangLimit.h"
#include "support/ProgramEnvironment.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace {

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

using Role = app::SingleInstance::Role;

/// The program in a sandbox of its own, with its own private runtime folder.
QProcessEnvironment programEnvironment(const testing_support::TempFolder& temp, const fs::path& sandbox)
{
    return testing_support::programEnvironment(temp.path(), sandbox, {});
}

/// A private folder in `temp` whose path alone passes the 107 bytes a socket's path may have.
fs::path deepFolder(const testing_support::TempFolder& temp)
{
    const fs::path folder = temp / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

/// Starts the first copy of the program in `environment`, with `arguments` from
/// `workingFolder` when given, and waits until it listens on `socket`; a failure of the test
/// when it ends before that.
void startFirstCopy(QProcess& first, const QProcessEnvironment& environment, const QString& socket,
                    const QStringList& arguments = {}, const fs::path& workingFolder = {})
{
    first.setProcessEnvironment(environment);
    if (!workingFolder.empty())
        first.setWorkingDirectory(text(workingFolder));
    first.start(QString::fromStdString(fs::absolute(VELLOMARINE_EXECUTABLE).string()), arguments);
    ASSERT_TRUE(first.waitForStarted(testing_support::kHangLimitMilliseconds));
    ASSERT_TRUE(testing_support::drainUntil([&] { return fs::exists(socket.toStdString()) || first.state() != QProcess::Running; }));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();
}

/// What a running copy's guard receives from later starts, in order.
struct Received {
    explicit Received(app::SingleInstance& running)
    {
        QObject::connect(&running, &app::SingleInstance::pathsReceived,
                         [this](const app::OpenedPaths& opened) { paths.push_back(opened); });
    }
    /// Runs the event loop until `count` hand-overs have arrived; false after the hang limit.
    bool arrive(std::size_t count)
    {
        return testing_support::drainUntil([&] {
            QCoreApplication::processEvents();
            return paths.size() >= count;
        });
    }
    /// A later start's claim with `sent`, on another thread as in another process; its role.
    Role handOver(const QString& socket, const app::OpenedPaths& sent)
    {
        std::atomic<int> role{-1};
        std::thread later([&] { role = int(app::SingleInstance(socket).claim(sent)); });
        const bool arrived = arrive(paths.size() + 1);
        later.join();
        EXPECT_TRUE(arrived);
        return Role(role.load());
    }

    std::vector<app::OpenedPaths> paths;
};

} // namespace

// A later start hands its folder, or the folder of the photo it names, to the running copy and
// ends; a start in another sandbox runs. The runtime folder may lie deep (a long XDG_RUNTIME_DIR,
// past the 107 bytes of a socket's path): the guard holds the same, and its socket goes with it.
TEST(SingleInstance, ALaterStartHandsItsFoldersToTheRunningCopy)
{
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "a runtime folder past a socket path's limit" : "a runtime folder of usual depth");
        testing_support::TempFolder temp;
        const fs::path sandbox = temp / "sandbox";
        const fs::path photos = temp / "photos";
        fs::create_directories(sandbox);
        fs::create_directories(photos);
        fs::create_directories(temp / "run");
        fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
        QProcessEnvironment environment = programEnvironment(temp, sandbox);
        if (deep)
            environment.insert("XDG_RUNTIME_DIR", text(deepFolder(temp)));
        const QString socket = app::SingleInstance::socketPath(environment.value("XDG_RUNTIME_DIR"), sandbox);

        QProcess first;
        ASSERT_NO_FATAL_FAILURE(startFirstCopy(first, environment, socket));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {text(photos)});
        ASSERT_TRUE(second.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

        // A file manager opens photos through the desktop entry: their folder is handed over.
        const fs::path trip = temp / "trip";
        testing_support::writeText(trip / "IMG_0001.jpg", "");
        QProcess photoStart;
        photoStart.setProcessEnvironment(environment);
        photoStart.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {text(trip / "IMG_0001.jpg")});
        ASSERT_TRUE(photoStart.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(photoStart.exitCode(), 0) << photoStart.readAllStandardError().constData();

        // Another sandbox has a guard of its own: this start runs (and its script guard ends it).
        QProcess other;
        QProcessEnvironment otherEnvironment = environment;
        otherEnvironment.insert("VELLOMARINE_SANDBOX", text(temp / "sandbox2"));
        otherEnvironment.insert("VELLOMARINE_SCRIPT", "");
        other.setProcessEnvironment(otherEnvironment);
        other.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
        ASSERT_TRUE(other.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(other.exitCode(), 2) << "it handed over to the other sandbox's copy";

        // The running copy took the folder: its settings say so once it has quit.
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        ASSERT_TRUE(first.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
        const fs::path settings = core::sandboxSettingsFile(sandbox, core::sandboxDomainName(sandbox));
        EXPECT_NE(testing_support::readText(settings).find(photos.string()), std::string::npos)
            << testing_support::readText(settings);
        EXPECT_NE(testing_support::readText(settings).find(trip.string()), std::string::npos)
            << testing_support::readText(settings);
        EXPECT_FALSE(fs::exists(socket.toStdString())) << "the socket outlived its copy";
    }
}

TEST(SingleInstance, TheGuardLivesOnlyInAFolderPrivateToTheUser)
{
    testing_support::TempFolder temp;
    EXPECT_NE(app::SingleInstance::socketPath("/run/user/1000", std::nullopt),
              app::SingleInstance::socketPath("/run/user/1000", fs::path("/tmp/sandbox")));
    EXPECT_NE(app::SingleInstance::socketPath("/run/user/1000", fs::path("/tmp/a")),
              app::SingleInstance::socketPath("/run/user/1000", fs::path("/tmp/b")));
    EXPECT_TRUE(app::SingleInstance::socketPath("", std::nullopt).isEmpty());

    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const fs::path foreign = temp / "foreign";
    fs::create_directories(foreign);
    fs::permissions(foreign, fs::perms::owner_all, fs::perm_options::replace);
    if (::geteuid() == 0 && ::chown(foreign.c_str(), 54321, 54321) == 0) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(foreign.string()));
        // Qt falls back to a folder of the user's own, or there is none. It makes that one in
        // the temporary folder: this test's, so that it goes with the test.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(temp.path().string()));
        EXPECT_NE(app::SingleInstance::privateRuntimeFolder(), text(foreign)) << "another user's folder was taken";
        qputenv("TMPDIR", savedTemp);
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
    }
    const fs::path own = temp / "own";
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(own.string()));
    EXPECT_EQ(app::SingleInstance::privateRuntimeFolder(), text(own));
    qputenv("XDG_RUNTIME_DIR", saved);
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");

    app::SingleInstance guard(app::SingleInstance::socketPath(text(own), std::nullopt));
    EXPECT_EQ(guard.claim({}), Role::first);
    EXPECT_EQ(app::SingleInstance(QString()).claim({}), Role::alone);
}

// The hand-over needs no display: a later start from a terminal without one hands its folder,
// whatever bytes its name holds, to the running copy. With no copy running and no display, the
// start ends with one line and status 1, not an abort.
TEST(SingleInstance, AStartWithoutADisplayHandsOverOrSaysWhyItCannotRun)
{
    testing_support::TempFolder temp;
    const fs::path sandbox = temp / "sandbox";
    const fs::path photos = temp / "caf\xE9 \xFF";
    fs::create_directories(sandbox);
    fs::create_directories(photos);
    fs::create_directories(temp / "run");
    fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
    QProcessEnvironment noDisplay = programEnvironment(temp, sandbox);
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(variable);

    QProcess alone;
    alone.setProcessEnvironment(noDisplay);
    alone.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
    ASSERT_TRUE(alone.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(alone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alone.exitCode(), 1);
    const QString said = QString::fromUtf8(alone.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QStringLiteral("error: Vellomarine can't open its window: "))) << said.toStdString();
    EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("DISPLAY"))) << said.toStdString();
    EXPECT_EQ(alone.readAllStandardOutput(), QByteArray());

    const QString socket = app::SingleInstance::socketPath(text(temp / "run"), sandbox);
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startFirstCopy(first, programEnvironment(temp, sandbox), socket));

    // QProcess would pass the name through UTF-8; the bytes go as they are through the shell.
    QProcess second;
    second.setProcessEnvironment(noDisplay);
    second.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1/$(printf 'caf\\351 \\377')\""),
                                             QStringLiteral(VELLOMARINE_EXECUTABLE), text(temp.path())});
    ASSERT_TRUE(second.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    // The settings file keeps names as UTF-8 text, so the folder's own bytes are not compared
    // there: its readable part shows that the running copy took it.
    const fs::path settings = core::sandboxSettingsFile(sandbox, core::sandboxDomainName(sandbox));
    EXPECT_NE(testing_support::readText(settings).find((temp / "caf").string()), std::string::npos)
        << testing_support::readText(settings);
}

// A path given on the command line that leads nowhere gets one line on standard error, naming it
// as it was given, from the copy it was given to; the other paths are still opened (first start)
// or handed over (a later start, which then ends with status 1). Each row runs in a sandbox and a
// runtime folder of its own, so that no row meets another's copy.
TEST(SingleInstance, APathThatLeadsNowhereIsNamedAndTheOthersStillOpen)
{
    struct Case {
        const char* name;
        bool handOver; ///< a copy runs already: the start hands its folders over
        QStringList arguments; ///< from the working folder "work"
        std::vector<std::string> lines;
        std::vector<std::string> opened;  ///< folders in "work" that the running copy keeps
        std::vector<std::string> notOpened;
    };
    const Case cases[] = {
        {"first start, a missing folder alone", false, {"no/such/folder"},
         {"error: no/such/folder: no such file or folder."}, {}, {"no/such/folder"}},
        {"first start, missing paths between existing ones", false, {"photos", "gone", "trip/IMG_0001.jpg", "notes.txt"},
         {"error: gone: no such file or folder.", "error: notes.txt: neither a folder nor a photo."},
         {"photos", "trip"}, {"gone"}},
        {"hand-over, a missing folder alone", true, {"no/such/folder"},
         {"error: no/such/folder: no such file or folder."}, {}, {"no/such/folder"}},
        {"hand-over, missing paths between existing ones", true, {"gone/IMG_1.jpg", "photos", "./nothere"},
         {"error: gone/IMG_1.jpg: no such file or folder.", "error: ./nothere: no such file or folder."},
         {"photos"}, {"gone", "nothere"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder temp;
        const fs::path sandbox = temp / "sandbox";
        const fs::path work = temp / "work";
        fs::create_directories(sandbox);
        fs::create_directories(work / "photos");
        testing_support::writeText(work / "trip/IMG_0001.jpg", "");
        testing_support::writeText(work / "notes.txt", "");
        fs::create_directories(temp / "run");
        fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
        const QString socket = app::SingleInstance::socketPath(text(temp / "run"), sandbox);

        QProcess first;
        QByteArray said;
        if (c.handOver) {
            ASSERT_NO_FATAL_FAILURE(startFirstCopy(first, programEnvironment(temp, sandbox), socket));
            QProcess later;
            later.setProcessEnvironment(programEnvironment(temp, sandbox));
            later.setWorkingDirectory(text(work));
            later.start(QString::fromStdString(fs::absolute(VELLOMARINE_EXECUTABLE).string()), c.arguments);
            ASSERT_TRUE(later.waitForFinished(testing_support::kHangLimitMilliseconds));
            EXPECT_EQ(later.exitCode(), 1) << "a path was not handed over";
            said = later.readAllStandardError();
        } else {
            ASSERT_NO_FATAL_FAILURE(startFirstCopy(first, programEnvironment(temp, sandbox), socket, c.arguments, work));
            // A start without paths is answered once the first copy's event loop runs: by then
            // it has taken its own folders and watches for the signal that ends it.
            QProcess answered;
            answered.setProcessEnvironment(programEnvironment(temp, sandbox));
            answered.start(QString::fromStdString(fs::absolute(VELLOMARINE_EXECUTABLE).string()), {});
            ASSERT_TRUE(answered.waitForFinished(testing_support::kHangLimitMilliseconds));
            ASSERT_EQ(answered.exitCode(), 0) << answered.readAllStandardError().constData();
        }
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        ASSERT_TRUE(first.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(first.exitCode(), 0);
        if (!c.handOver)
            said = first.readAllStandardError();

        std::vector<std::string> lines;
        for (const QByteArray& line : said.split('\n')) {
            if (line.startsWith("error: "))
                lines.push_back(line.toStdString());
        }
        EXPECT_EQ(lines, c.lines) << said.constData();
        const std::string settings = testing_support::readText(core::sandboxSettingsFile(sandbox, core::sandboxDomainName(sandbox)));
        for (const std::string& folder : c.opened)
            EXPECT_NE(settings.find((work / folder).string() + "\""), std::string::npos) << folder << " not opened: " << settings;
        for (const std::string& folder : c.notOpened)
            EXPECT_EQ(settings.find((work / folder).string()), std::string::npos) << folder << " opened: " << settings;
    }
}

// The hand-over carries the photos named beside the folders, whatever bytes their names hold;
// a message of folders alone (a start of an earlier version) is still taken.
TEST(SingleInstance, FoldersAndPhotosArriveAsTheyWereGiven)
{
    testing_support::TempFolder temp;
    fs::create_directories(temp / "run");
    fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
    const QString socket = app::SingleInstance::socketPath(text(temp / "run"), temp / "sandbox");
    app::SingleInstance running(socket);
    ASSERT_EQ(running.claim({}), Role::first);
    running.listen();
    Received received(running);

    const fs::path strange = temp / "caf\xE9 \xFF";
    const app::OpenedPaths sent{{temp / "trip", strange}, {strange / "IMG_0001.jpg", strange / "100%.jpg"}};
    EXPECT_EQ(received.handOver(socket, sent), Role::handedOver);
    ASSERT_EQ(received.paths.size(), 1U);
    EXPECT_EQ(received.paths.at(0), sent);

    const auto address = app::LocalSocketAddress::of(QFile::encodeName(socket));
    ASSERT_TRUE(address) << address.error().toStdString();
    const int earlier = address->connectStream();
    ASSERT_GE(earlier, 0) << std::strerror(errno);
    const std::string message = "[\"" + (temp / "trip").string() + "\"]\n";
    EXPECT_EQ(::send(earlier, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
    const bool arrived = received.arrive(2);
    ::close(earlier);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(received.paths.at(1), (app::OpenedPaths{{temp / "trip"}, {}}));
}

// The socket lives in the runtime folder however deep it lies (a CI's temporary folder, a long
// XDG_RUNTIME_DIR): past the kernel's limit for a socket's path, a later start still hands over,
// the socket file lies where its path says, and it goes when the copy stops listening. A socket
// that cannot be reached at all is named at once with its reason, and the start runs unguarded.
TEST(SingleInstance, ASocketPathPastTheKernelsLimitStillGuards)
{
    testing_support::TempFolder temp;
    const fs::path run = deepFolder(temp);
    const QString socket = app::SingleInstance::socketPath(text(run), temp / "sandbox");
    ASSERT_GT(QFile::encodeName(socket).size(), 108);
    {
        app::SingleInstance running(socket);
        ASSERT_EQ(running.claim({}), Role::first);
        running.listen();
        EXPECT_TRUE(fs::is_socket(socket.toStdString()));
        Received received(running);
        const app::OpenedPaths sent{{temp / "trip"}, {temp / "trip" / "IMG_0001.jpg"}};
        EXPECT_EQ(received.handOver(socket, sent), Role::handedOver);
        EXPECT_EQ(received.paths, std::vector{sent});
        running.stopListening();
        EXPECT_FALSE(fs::exists(socket.toStdString()));
    }

    const testing_support::CategoryLog log("vellomarine.instance");
    const QString unreachable = text(run / std::string(120, 'n'));
    EXPECT_EQ(app::SingleInstance(unreachable).claim({}), Role::alone);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines().at(0).find(unreachable.toStdString()), std::string::npos) << log.lines().at(0);
    EXPECT_NE(log.lines().at(0).find("longer than"), std::string::npos) << log.lines().at(0);
}

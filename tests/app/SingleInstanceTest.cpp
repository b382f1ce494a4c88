#include "app/SingleInstance.h"
#include "core/settings/RunMode.h"
#include "support/DrainUntil.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

/// The program in a sandbox of its own, with its own private runtime folder.
QProcessEnvironment programEnvironment(const testing_support::TempFolder& temp, const fs::path& sandbox)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VELLOMARINE_SCRIPT");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", text(temp / "config"));
    environment.insert("XDG_CACHE_HOME", text(temp / "cache"));
    environment.insert("XDG_DATA_HOME", text(temp / "data"));
    environment.insert("XDG_RUNTIME_DIR", text(temp / "run"));
    environment.insert("VELLOMARINE_SANDBOX", text(sandbox));
    environment.insert("VELLOMARINE_TEST_FOLDER", "");
    return environment;
}

} // namespace

TEST(SingleInstance, ALaterStartHandsItsFoldersToTheRunningCopy)
{
    testing_support::TempFolder temp;
    const fs::path sandbox = temp / "sandbox";
    const fs::path photos = temp / "photos";
    fs::create_directories(sandbox);
    fs::create_directories(photos);
    fs::create_directories(temp / "run");
    fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
    const QString socket = app::SingleInstance::socketPath(text(temp / "run"), sandbox);

    QProcess first;
    first.setProcessEnvironment(programEnvironment(temp, sandbox));
    first.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(testing_support::kHangLimitMilliseconds));
    ASSERT_TRUE(testing_support::drainUntil([&] { return fs::exists(socket.toStdString()) || first.state() != QProcess::Running; }));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().constData();

    QProcess second;
    second.setProcessEnvironment(programEnvironment(temp, sandbox));
    second.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {text(photos)});
    ASSERT_TRUE(second.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    // A file manager opens photos through the desktop entry: their folder is handed over.
    const fs::path trip = temp / "trip";
    testing_support::writeText(trip / "IMG_0001.jpg", "");
    QProcess photoStart;
    photoStart.setProcessEnvironment(programEnvironment(temp, sandbox));
    photoStart.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {text(trip / "IMG_0001.jpg")});
    ASSERT_TRUE(photoStart.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(photoStart.exitCode(), 0) << photoStart.readAllStandardError().constData();

    // Another sandbox has a guard of its own: this start runs (and its script guard ends it).
    QProcess other;
    QProcessEnvironment otherEnvironment = programEnvironment(temp, temp / "sandbox2");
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
        // Qt falls back to a folder of the user's own, or there is none.
        EXPECT_NE(app::SingleInstance::privateRuntimeFolder(), text(foreign)) << "another user's folder was taken";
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
    EXPECT_EQ(guard.claim({}), app::SingleInstance::Role::first);
    EXPECT_EQ(app::SingleInstance(QString()).claim({}), app::SingleInstance::Role::alone);
}

TEST(SingleInstance, AStartHandsOverTheFoldersOfItsFoldersAndPhotos)
{
    testing_support::TempFolder temp;
    const fs::path trip = temp / "trip";
    const fs::path home = temp / "home";
    testing_support::writeText(trip / "IMG_0001.CR3", "");
    testing_support::writeText(trip / "IMG_0002.jpg", "");
    testing_support::writeText(home / "notes.txt", "");
    testing_support::writeText(home / "Scan.TIF", "");

    struct Case {
        const char* name;
        QStringList arguments;
        QStringList folders;
    };
    const Case cases[] = {
        {"a folder", {text(trip)}, {text(trip)}},
        {"a folder with a trailing slash", {text(trip) + "/"}, {text(trip)}},
        {"a photo stands for its folder", {text(trip / "IMG_0001.CR3")}, {text(trip)}},
        {"two photos of one folder give it once", {text(trip / "IMG_0001.CR3"), text(trip / "IMG_0002.jpg"), text(trip)}, {text(trip)}},
        {"an upper-case extension", {text(home / "Scan.TIF")}, {text(home)}},
        {"a file that is no photo", {text(home / "notes.txt")}, {}},
        {"a path that does not exist", {text(temp / "gone.jpg"), text(temp / "gone")}, {}},
        {"options", {QStringLiteral("--reverse"), text(trip)}, {text(trip)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::folderArguments(c.arguments), c.folders) << c.name;
}

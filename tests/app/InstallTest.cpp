#include "core/AppInfo.h"
#include "core/settings/RunMode.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

QString installPathText(const fs::path& path) { return QString::fromStdString(path.string()); }

const std::string kInstalledId(core::kBundleIdentifier);

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

/// Runs a command to its end (two minutes at most), with its standard output and error together.
CommandResult runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000))
        return {-1, "did not finish: " + process.errorString().toStdString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

CommandResult installInto(const fs::path& prefix)
{
    return runCommand(QStringLiteral("cmake"),
               {QStringLiteral("--install"), QStringLiteral(VELLOMARINE_BUILD_DIR), QStringLiteral("--prefix"), installPathText(prefix)});
}

/// The value of `key` in the desktop entry's main group (the only group it has), as written.
QString entryValue(const fs::path& entry, const std::string& key)
{
    std::istringstream lines(testing_support::readText(entry));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "="))
            return QString::fromStdString(line.substr(key.size() + 1));
    }
    return {};
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_temp = new testing_support::TempFolder;
        s_result = new CommandResult(installInto(prefix()));
    }
    static void TearDownTestSuite()
    {
        delete s_result;
        delete s_temp;
    }
    static fs::path prefix() { return *s_temp / "prefix"; }
    static fs::path entry() { return prefix() / "share/applications" / (kInstalledId + ".desktop"); }
    static fs::path metainfo() { return prefix() / "share/metainfo" / (kInstalledId + ".metainfo.xml"); }

    void SetUp() override { ASSERT_EQ(s_result->exitCode, 0) << s_result->output; }

    static inline testing_support::TempFolder* s_temp = nullptr;
    static inline CommandResult* s_result = nullptr;
};

} // namespace

TEST_F(Install, PutsTheProgramAndItsIconUnderThePrefix)
{
    const fs::path executable = prefix() / "bin/vellomarine";
    ASSERT_TRUE(fs::is_regular_file(executable));
    EXPECT_NE(fs::status(executable).permissions() & fs::perms::owner_exec, fs::perms::none);

    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(installPathText(prefix() / "share/icons/hicolor" / folder / "apps" / (kInstalledId + ".png")));
        EXPECT_EQ(icon.size(), QSize(size, size)) << folder;
        EXPECT_TRUE(icon.hasAlphaChannel()) << folder << ": the rounded tile needs transparent corners";
    }
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps" / (kInstalledId + ".svg")));
}

TEST_F(Install, TheDesktopEntryStartsTheInstalledProgramWithWhatItOpens)
{
    ASSERT_TRUE(fs::is_regular_file(entry()));
    const QString installed = installPathText(prefix() / "bin/vellomarine");
    EXPECT_EQ(entryValue(entry(), "Name"), QStringLiteral("Vellomarine"));
    EXPECT_FALSE(entryValue(entry(), "Comment").isEmpty());
    EXPECT_EQ(entryValue(entry(), "Exec"), installed + QStringLiteral(" %F"));
    EXPECT_EQ(entryValue(entry(), "TryExec"), installed);
    EXPECT_EQ(entryValue(entry(), "Icon").toStdString(), kInstalledId);

    const QStringList categories = entryValue(entry(), "Categories").split(QLatin1Char(';'));
    EXPECT_TRUE(categories.contains(QStringLiteral("Graphics")));
    EXPECT_TRUE(categories.contains(QStringLiteral("Photography")));
    const QStringList types = entryValue(entry(), "MimeType").split(QLatin1Char(';'));
    for (const char* type : {"image/jpeg", "image/png", "image/tiff", "image/heif", "image/x-adobe-dng",
                             "image/x-canon-cr3", "image/x-nikon-nef", "image/x-sony-arw", "inode/directory"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;

    const CommandResult validated = runCommand(QStringLiteral("desktop-file-validate"), {installPathText(entry())});
    EXPECT_EQ(validated.exitCode, 0) << validated.output;
    EXPECT_EQ(validated.output, "") << "the validator's warnings and hints count too";
}

TEST_F(Install, TheMetainfoNamesTheEntryAndThisVersion)
{
    const std::string xml = testing_support::readText(metainfo());
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<id>" + kInstalledId + "</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + kInstalledId + ".desktop</launchable>"), std::string::npos);
    std::smatch release;
    ASSERT_TRUE(std::regex_search(xml, release, std::regex("<release version=\"([^\"]+)\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"")));
    EXPECT_EQ(release[1].str(), core::AppInfo::shared().version);

    const CommandResult validated = runCommand(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), installPathText(metainfo())});
    EXPECT_EQ(validated.exitCode, 0) << validated.output;
}

TEST(InstallPrefix, OneTheDesktopEntryCannotNameIsRefused)
{
    testing_support::TempFolder temp;
    const CommandResult refused = installInto(temp / "with space");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.output.find("choose another prefix"), std::string::npos) << refused.output;
}

/*
 * Installs the built program into temporary folders by running the real install and uninstall
 * commands, then inspects what is on disk. One group of tests shares a single install and reads
 * its program, icons, desktop entry and metainfo. The other group makes its own prefix for each
 * case, to try unusual path names, removal and refusal. Commands report back as an exit code with
 * their output, and folder listings taken before and after are compared as sets.
 */
#include "core/AppInfo.h"
#include "core/settings/RunMode.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

QString installPathText(const fs::path& path) { return QString::fromStdString(path.string()); }

// The desktop entry, the metainfo and the icons are all looked up under this one identifier.
const std::string kInstalledId(core::kBundleIdentifier);

struct CommandResult {
    // Stays at -1 for whatever did not end normally, so a check for 0 also catches a crash, a
    // timeout or a program that could not be started.
    int exitCode = -1;
    std::string output;
};

/// Runs a command to its end (within the hang limit), with its standard output and error together.
CommandResult runCommand(const QString& program, const QStringList& arguments)
{
    // No shell is involved: each argument reaches the program as it stands, so prefixes with
    // spaces, quotes or dollar signs need no escaping here.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait also fails when the program could not be started at all, for example because it is
    // not installed. The error text then takes the place of the output.
    if (!process.waitForFinished(testing_support::kHangLimitMilliseconds))
        return {-1, "did not finish: " + process.errorString().toStdString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

// Calls CMake's install step directly, without the script around it, so only the install rules
// themselves are at work.
CommandResult installInto(const fs::path& prefix)
{
    return runCommand(QStringLiteral("cmake"),
               {QStringLiteral("--install"), QStringLiteral(VELLOMARINE_BUILD_DIR), QStringLiteral("--prefix"), installPathText(prefix)});
}

/// scripts/uninstall for `prefix`, taking its file list from this build folder.
CommandResult uninstallFrom(const fs::path& prefix)
{
    // The variable is set through env for this one command and leaves the test's own environment
    // alone. The script's path is relative, so the tests must run from the folder that holds
    // "scripts".
    return runCommand(QStringLiteral("env"), {QStringLiteral("VELLOMARINE_BUILD_DIR=" VELLOMARINE_BUILD_DIR),
                                              QStringLiteral("scripts/uninstall"), installPathText(prefix)});
}

/// scripts/install into `prefix`, from this build folder.
CommandResult installScriptInto(const fs::path& prefix)
{
    return runCommand(QStringLiteral("env"), {QStringLiteral("VELLOMARINE_BUILD_DIR=" VELLOMARINE_BUILD_DIR),
                                              QStringLiteral("scripts/install"), installPathText(prefix)});
}

/// Every entry under `folder` (files, folders, links), relative to it; folders end in "/".
std::set<std::string> entriesUnder(const fs::path& folder)
{
    std::set<std::string> entries;
    // With an error code the iterator does not throw on a folder that is missing: the loop ends at
    // once and the set is empty.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        // A link to a folder is listed without the slash, as the link it is, so replacing a folder
        // by a link would show as a difference.
        entries.insert(it->is_directory() && !it->is_symlink() ? name + "/" : name);
    }
    return entries;
}

/// Every regular file under `folder`, relative to it.
std::set<std::string> filesUnder(const fs::path& folder)
{
    // Folders are left out on purpose: a comparison of these sets does not notice empty folders
    // left behind, which entriesUnder does.
    std::set<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file())
            files.insert(fs::relative(it->path(), folder).string());
    }
    return files;
}

/// The program an entry's Exec value starts, read back as a launcher reads it: the string
/// value's escapes first, then the first argument, quoted or not, then the doubled %.
std::string execProgram(const std::string& exec)
{
    // First layer: each doubled backslash becomes one. A quote in the path is written as two
    // backslashes and a quote; this pass leaves one backslash and the quote, which the next pass
    // turns into the bare quote.
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\')
            ++i;
        value += exec[i];
    }
    std::string program;
    if (value.starts_with('"')) {
        std::size_t i = 1;
        // Inside the quotes a backslash is dropped only before a quote, backtick, dollar sign or
        // backslash, and that character is then taken literally. An escaped quote therefore does
        // not end the argument.
        for (; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && std::string_view("\"`$\\").contains(value[i + 1]))
                ++i;
            program += value[i];
        }
        // The closing quote was never found. The message is returned in place of a path, so the
        // caller's comparison fails and shows the reason.
        if (i == value.size())
            return "unterminated quote in " + exec;
    } else {
        // Without a space the search gives npos, and the whole value is taken as the program.
        program = value.substr(0, value.find(' '));
    }
    std::string unescaped;
    for (std::size_t i = 0; i < program.size(); ++i) {
        // The first % of a pair is kept and the second skipped, so "50%% & more" reads as "50% &
        // more".
        unescaped += program[i];
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%')
            ++i;
    }
    return unescaped;
}

/// The value of `key` in the desktop entry's main group (the only group it has), as written.
QString entryValue(const fs::path& entry, const std::string& key)
{
    std::istringstream lines(testing_support::readText(entry));
    for (std::string line; std::getline(lines, line);) {
        // Matching the key together with its "=" at the start of the line keeps "Exec" from
        // finding "TryExec=" and "Name" from finding "Name[de]=". A missing key gives an empty
        // string, the same as an empty value.
        if (line.starts_with(key + "="))
            return QString::fromStdString(line.substr(key.size() + 1));
    }
    return {};
}

// Installs once for the whole suite, as an install is slow to repeat and these tests only read its
// result. They must not change anything under the prefix, since the other tests of the suite see
// the same files.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the install runs, because prefix() reads it through this
        // pointer.
        s_temp = new testing_support::TempFolder;
        s_result = new CommandResult(installInto(prefix()));
    }
    static void TearDownTestSuite()
    {
        delete s_result;
        delete s_temp;
    }
    // Users' prefixes hold spaces (a home folder "Jane Doe"), and the entry must still name the program.
    static fs::path prefix() { return *s_temp / "Photo Tools"; }
    static fs::path entry() { return prefix() / "share/applications" / (kInstalledId + ".desktop"); }
    static fs::path metainfo() { return prefix() / "share/metainfo" / (kInstalledId + ".metainfo.xml"); }

    // A fatal failure here keeps the test's body from running, so a failed install is reported
    // with its output instead of as a list of missing files.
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
        // An icon that is missing or unreadable loads as a null image of size 0 by 0, so this
        // check covers its presence as well.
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
    // Exec is a command line, so the path, which holds a space, must be quoted there. TryExec
    // below is a plain path and takes no quotes.
    EXPECT_EQ(entryValue(entry(), "Exec"), QStringLiteral("\"") + installed + QStringLiteral("\" %F"));
    EXPECT_EQ(entryValue(entry(), "TryExec"), installed);
    EXPECT_EQ(entryValue(entry(), "Icon").toStdString(), kInstalledId);

    // A list that closes with a semicolon merely adds an empty last item to the split, which the
    // lookups below do not mind.
    const QStringList categories = entryValue(entry(), "Categories").split(QLatin1Char(';'));
    EXPECT_TRUE(categories.contains(QStringLiteral("Graphics")));
    EXPECT_TRUE(categories.contains(QStringLiteral("Photography")));
    const QStringList types = entryValue(entry(), "MimeType").split(QLatin1Char(';'));
    for (const char* type : {"image/jpeg", "image/png", "image/tiff", "image/heif", "image/x-adobe-dng",
                             "image/x-canon-cr3", "image/x-nikon-nef", "image/x-sony-arw"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    // Offered for photos; declaring folders would make it every folder's opener where the
    // desktop has no explicit default.
    EXPECT_FALSE(types.contains(QStringLiteral("inode/directory")));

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
    // The search stops at the first release element, so the version compared below is the one
    // listed first in the metainfo.
    ASSERT_TRUE(std::regex_search(xml, release, std::regex("<release version=\"([^\"]+)\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"")));
    EXPECT_EQ(release[1].str(), core::AppInfo::shared().version);

    // The --no-net option keeps the validator off the network, so the result does not depend on a
    // connection.
    const CommandResult validated = runCommand(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), installPathText(metainfo())});
    EXPECT_EQ(validated.exitCode, 0) << validated.output;
}

TEST(InstallPrefix, AnyPrintablePathIsNamedByTheEntry)
{
    // Only a probe for whether the validator can be run: if it cannot be started, the exit code is
    // -1 and the syntax check is skipped below, while the path checks still run.
    const CommandResult validator = runCommand(QStringLiteral("desktop-file-validate"), {QStringLiteral("--help")});
    for (const char* name : {"quote\" $HOME `tick`", "50% & more; (it's #1) <*?|~>"}) {
        SCOPED_TRACE(name);
        testing_support::TempFolder temp;
        const fs::path prefix = temp / name;
        const CommandResult installed = installInto(prefix);
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
        const fs::path entry = prefix / "share/applications" / (kInstalledId + ".desktop");
        // Reading the value back and comparing it with the real path tests the escaping by its
        // effect, whichever of the valid spellings the entry uses.
        EXPECT_EQ(execProgram(entryValue(entry, "Exec").toStdString()), (prefix / "bin/vellomarine").string());
        EXPECT_TRUE(entryValue(entry, "Exec").endsWith(QStringLiteral(" %F")));
        if (validator.exitCode != 0) {
            std::cout << "desktop-file-validate is not installed: the entry's syntax is not checked\n";
            continue;
        }
        const CommandResult validated = runCommand(QStringLiteral("desktop-file-validate"), {installPathText(entry)});
        EXPECT_EQ(validated.exitCode, 0) << validated.output;
        EXPECT_EQ(validated.output, "") << "the validator's warnings and hints count too";
    }
}

TEST(InstallPrefix, UninstallRemovesExactlyWhatTheInstallWrote)
{
    testing_support::TempFolder temp;
    const fs::path prefix = temp / "Jane Doe/.local";
    // What the user had there before: it stays.
    testing_support::writeText(prefix / "bin/other-tool", "#!/bin/sh\n");
    testing_support::writeText(prefix / "share/applications/other.desktop", "[Desktop Entry]\n");
    const std::set<std::string> before = filesUnder(prefix);

    const CommandResult installed = installInto(prefix);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    // Makes sure the install really added files; otherwise the comparison after the uninstall
    // would hold without anything having been removed.
    EXPECT_GT(filesUnder(prefix).size(), before.size() + 10);

    const CommandResult removed = uninstallFrom(prefix);
    EXPECT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(filesUnder(prefix), before);
}

// The scripts as a user runs them: what the install made goes at the uninstall, folders and the
// launchers' cache included; what was there before stays, empty folders too, and so does what
// the user put into a folder the install made.
TEST(InstallPrefix, TheScriptsLeaveThePrefixAsTheyFoundIt)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before; ///< what the prefix held before the install
        fs::path userFile; ///< a file the user puts under the prefix after the install, or none
    };
    const Case cases[] = {
        {"a prefix that does not exist yet", [](const fs::path&) {}, {}},
        {"a prefix in use, with empty folders and a launchers' cache",
         [](const fs::path& prefix) {
             testing_support::writeText(prefix / "bin/other-tool", "#!/bin/sh\n");
             testing_support::writeText(prefix / "share/applications/other.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=image/gif;\n");
             testing_support::writeText(prefix / "share/applications/mimeinfo.cache", "[MIME Cache]\n");
             // The install puts files into these two folders, so they are no longer empty until
             // the uninstall, which must then leave the folders themselves in place.
             fs::create_directories(prefix / "share/icons/hicolor/48x48/apps");
             fs::create_directories(prefix / "share/metainfo");
         },
         {}},
        {"a file the user put into a folder the install made", [](const fs::path&) {},
         "share/icons/hicolor/64x64/apps/mine.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder temp;
        const fs::path prefix = temp / "Jane Doe/.local";
        c.before(prefix);
        // Listed from the temporary folder rather than the prefix, so the folders above the prefix
        // count too. In the first case the set is empty, and even "Jane Doe/" has to be gone at
        // the end.
        std::set<std::string> expected = entriesUnder(temp.path());

        const CommandResult installed = installScriptInto(prefix);
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
        EXPECT_TRUE(fs::is_regular_file(prefix / "bin/vellomarine"));
        // Walks from the file up to the temporary folder and adds each step to the expected
        // entries: "mine.png" by its path alone, then "apps/", "64x64/" and so on up to "Jane
        // Doe/", with the closing slash that entriesUnder gives folders.
        if (!c.userFile.empty()) {
            testing_support::writeText(prefix / c.userFile, "x");
            // The file stays, and so does every folder it needs.
            for (fs::path entry = fs::relative(prefix / c.userFile, temp.path()); !entry.empty(); entry = entry.parent_path())
                expected.insert(entry == fs::relative(prefix / c.userFile, temp.path()) ? entry.string() : entry.string() + "/");
        }

        const CommandResult removed = uninstallFrom(prefix);
        EXPECT_EQ(removed.exitCode, 0) << removed.output;
        EXPECT_EQ(entriesUnder(temp.path()), expected);
    }
}

TEST(InstallPrefix, APathThatCannotBeInstalledIntoIsRefusedBeforeAnythingIsWritten)
{
    // A line break cannot be written into the entry; CMake takes a backslash for a separator.
    for (const char* name : {"two\nlines", "back\\slash"}) {
        SCOPED_TRACE(name);
        testing_support::TempFolder temp;
        const fs::path prefix = temp / name;
        // A file that is already there gives the listings below something to keep, and makes the
        // prefix a folder in use.
        testing_support::writeText(prefix / "bin/other-tool", "#!/bin/sh\n");
        const CommandResult refused = installInto(prefix);
        EXPECT_NE(refused.exitCode, 0);
        // CMake wraps its messages: compare with single spaces.
        const std::string said = std::regex_replace(refused.output, std::regex("\\s+"), " ");
        EXPECT_NE(said.find("Choose another prefix; nothing was installed."), std::string::npos) << refused.output;
        EXPECT_EQ(filesUnder(prefix), std::set<std::string>{"bin/other-tool"});
        // Looks beside the prefix as well: a path taken apart at the backslash could lead to files
        // in a folder "back", which a listing of the prefix alone would miss.
        EXPECT_EQ(filesUnder(temp.path()), std::set<std::string>{(fs::path(name) / "bin/other-tool").string()});

        // The uninstall must turn down the same paths, with a failing exit code and the user's
        // file untouched.
        const CommandResult uninstall = uninstallFrom(prefix);
        EXPECT_NE(uninstall.exitCode, 0);
        EXPECT_EQ(filesUnder(prefix), std::set<std::string>{"bin/other-tool"});
    }
}

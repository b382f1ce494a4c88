/*
 * Builds the environment for a child run of the program: it starts from the test process's own
 * variables, so things such as the search path carry over, then replaces those that decide where
 * the program reads and writes.
 */
#include "support/ProgramEnvironment.h"

#include <QString>

namespace testing_support {

namespace {

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

} // namespace

QProcessEnvironment programEnvironment(const std::filesystem::path& temp, const std::filesystem::path& sandbox,
                                       const std::filesystem::path& testFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value set in the shell that started the tests would otherwise be inherited.
    environment.remove("VELLOMARINE_SCRIPT");
    // Qt's offscreen platform lets the program run without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", text(temp / "config"));
    environment.insert("XDG_CACHE_HOME", text(temp / "cache"));
    environment.insert("XDG_DATA_HOME", text(temp / "data"));
    environment.insert("XDG_RUNTIME_DIR", text(temp / "run"));
    environment.insert("VELLOMARINE_SANDBOX", text(sandbox));
    environment.insert("VELLOMARINE_TEST_FOLDER", text(testFolder));
    return environment;
}

} // namespace testing_support

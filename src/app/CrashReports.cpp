/*
 * Yields the crash report folder if it exists; lookup errors count as none instead of throwing.
 */
#include "app/CrashReports.h"

#include <system_error>

namespace app {

std::optional<std::filesystem::path> crashReportFolder(const std::filesystem::path& store)
{
    std::error_code error;
    if (store.empty() || !std::filesystem::is_directory(store, error))
        return std::nullopt;
    return store;
}

} // namespace app

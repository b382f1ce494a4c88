#include "export/ExportNames.h"

#include <QString>

#include <system_error>
#include <utility>

namespace exporting {

namespace fs = std::filesystem;

namespace {

std::string lowerCased(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Without following links: a dangling link exists here, where `exists` would say it does not.
bool entryExists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // An entry that cannot be inspected (no folder, no permission) counts as free: counting on
    // would never end, and the writer's final move refuses any entry that does exist.
    return !error && fs::exists(status);
}

} // namespace

std::string resolvedPath(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path resolved = fs::weakly_canonical(error ? path : absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

ExportNames::ExportNames(fs::path folder, std::string fileExtension, bool replacing, std::set<std::string> protectedPaths)
    : m_folder(std::move(folder))
    , m_fileExtension(std::move(fileExtension))
    , m_replacing(replacing)
    , m_protected(std::move(protectedPaths))
{
}

std::string ExportNames::nameFor(std::string_view baseName, int number) const
{
    std::string name(baseName);
    if (number >= 2)
        name += " (" + std::to_string(number) + ")";
    return name + "." + m_fileExtension;
}

bool ExportNames::isReplaceable(const fs::path& candidate) const
{
    if (!m_replacing)
        return false;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(candidate, error);
    if (error || !fs::is_regular_file(status))
        return false; // folders, links (dangling or not) and special files are never replaced
    return !m_protected.contains(resolvedPath(candidate));
}

ExportTarget ExportNames::unique(std::string_view baseName)
{
    const std::string key = lowerCased(baseName);
    const auto next = m_nextSuffix.find(key);
    int number = next == m_nextSuffix.end() ? 1 : next->second;
    for (;; ++number) {
        const std::string name = nameFor(baseName, number);
        const std::string lowerName = lowerCased(name);
        if (m_taken.contains(lowerName))
            continue;
        const fs::path candidate = m_folder / name;
        const bool exists = entryExists(candidate);
        if (exists && !isReplaceable(candidate))
            continue;
        m_taken.insert(lowerName);
        m_nextSuffix[key] = number + 1;
        return {candidate, exists};
    }
}

} // namespace exporting

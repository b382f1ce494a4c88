#include "export/FilePlacement.h"

#include "core/Uuid.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace exporting {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// The 8-4-4-4-12 form `core::Uuid` writes: upper-case hexadecimal digits and hyphens.
bool isUpperCaseUuid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return text.size() == 36;
}

} // namespace

std::filesystem::path tempFileFor(const std::filesystem::path& output, ExportFormat format)
{
    std::string name(kTempFilePrefix);
    name += core::Uuid::random().toString();
    name += '.';
    name += fileExtension(format);
    return output.parent_path() / name;
}

std::expected<int, std::error_code> createTempFile(const std::filesystem::path& path,
                                                   const std::filesystem::path& replaced)
{
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return std::unexpected(lastError());
    struct stat existing {};
    if (!replaced.empty() && ::lstat(replaced.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
        const std::error_code error = lastError();
        ::close(descriptor);
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return descriptor;
}

std::expected<void, std::error_code> moveReplacing(const std::filesystem::path& temp,
                                                  const std::filesystem::path& output)
{
    if (::rename(temp.c_str(), output.c_str()) != 0)
        return std::unexpected(lastError());
    return {};
}

void removeTempFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool isTempFileName(std::string_view name)
{
    if (!name.starts_with(kTempFilePrefix))
        return false;
    name.remove_prefix(kTempFilePrefix.size());
    constexpr std::size_t kUuidLength = 36;
    if (name.size() < kUuidLength + 2 || name[kUuidLength] != '.')
        return false;
    if (!isUpperCaseUuid(name.substr(0, kUuidLength)))
        return false;
    const std::string_view extension = name.substr(kUuidLength + 1);
    return std::ranges::any_of(kAllFormats, [extension](ExportFormat format) { return fileExtension(format) == extension; });
}

int removeStaleTempFiles(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    const std::time_t cutoff = std::chrono::system_clock::to_time_t(now - kStaleTempFileAge);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    int removed = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& path = entries->path();
        if (!isTempFileName(path.filename().string()))
            continue;
        struct stat facts {};
        if (::lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()
            || facts.st_mtime >= cutoff)
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace exporting

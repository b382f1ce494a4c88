/*
 * Puts fuzz input on disk for readers that take a path: the first request makes the process's
 * folder, and each request then overwrites the named file in it and returns its path.
 */
#include "fuzz/bodies/ScratchFiles.h"

#include "fuzz/bodies/FuzzTargets.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

fs::path scratchParent()
{
    std::error_code error;
    if (fs::is_directory("/dev/shm", error))
        return "/dev/shm";
    return fs::temp_directory_path(error);
}

/// Owns the folder for the life of the process.
class ScratchFolder {
public:
    // The process id keeps fuzzers running side by side out of each other's files.
    ScratchFolder()
        : m_path(scratchParent() / ("vellomarine-fuzz-" + std::to_string(::getpid())))
    {
        std::error_code error;
        fs::create_directories(m_path, error);
        fuzzCheck(!error, "the scratch folder cannot be made");
    }
    ~ScratchFolder()
    {
        // An abort skips this destructor, so a failed check leaves the folder and its last input
        // behind.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

} // namespace

const fs::path& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path();
}

void writeScratchFile(const fs::path& file, const std::uint8_t* data, std::size_t size)
{
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    fuzzCheck(stream != nullptr, "a scratch file cannot be opened");
    const bool written = size == 0 || std::fwrite(data, 1, size, stream) == size;
    // Closing comes first in the condition because buffered bytes may fail only when flushed, and
    // the stream must close even after a short write.
    fuzzCheck(std::fclose(stream) == 0 && written, "a scratch file cannot be written");
}

fs::path scratchFileWith(std::string_view name, const std::uint8_t* data, std::size_t size)
{
    fs::path file = scratchFolder() / name;
    writeScratchFile(file, data, size);
    return file;
}

} // namespace fuzzing

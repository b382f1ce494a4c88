#include "pipeline/io/FileBytes.h"

#include <cstdio>
#include <memory>

namespace pipeline::io {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

ImageFileError unreadable(const std::filesystem::path& file, const char* what)
{
    return {ImageFileError::Kind::Unreadable, file.string() + ": " + what};
}

} // namespace

std::expected<std::vector<std::uint8_t>, ImageFileError> readFilePrefix(
    const std::filesystem::path& file, std::size_t maxBytes)
{
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
    if (!stream)
        return std::unexpected(unreadable(file, "cannot open"));
    // Never allocate more than the file holds: probes ask for generous prefixes of small files.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (!sizeError && size < maxBytes)
        maxBytes = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> bytes(maxBytes);
    const std::size_t got = std::fread(bytes.data(), 1, maxBytes, stream.get());
    if (got < maxBytes && std::ferror(stream.get()))
        return std::unexpected(unreadable(file, "read error"));
    bytes.resize(got);
    return bytes;
}

std::expected<std::vector<std::uint8_t>, ImageFileError> readWholeFile(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::unexpected(unreadable(file, "cannot read its size"));
    if (size > kMaxFileBytes)
        return std::unexpected(ImageFileError{ImageFileError::Kind::TooLarge,
            file.string() + ": file of " + std::to_string(size) + " bytes is above the read cap"});
    return readFilePrefix(file, static_cast<std::size_t>(size));
}

} // namespace pipeline::io

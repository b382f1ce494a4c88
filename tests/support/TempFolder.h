#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

/// A fresh folder under the system's temporary directory, removed with everything in it when
/// the object goes away. Tests write here, never into the shared test data.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return m_path / child; }

private:
    std::filesystem::path m_path;
};

/// Writes `text` to `file`, creating missing parent folders.
void writeText(const std::filesystem::path& file, std::string_view text);
/// The whole content of `file`, or an empty string when it cannot be read.
std::string readText(const std::filesystem::path& file);

} // namespace testing_support

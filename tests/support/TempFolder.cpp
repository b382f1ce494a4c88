/*
 * Creates and removes a test's own folder, and writes and reads whole files byte for byte.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vellomarine-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` must be writable and then holds the real
    // path.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor ends the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeText(const std::filesystem::path& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    // An unopened or empty file inserts no characters, which only sets failbit on `content`, so
    // the result is empty.
    content << in.rdbuf();
    return content.str();
}

} // namespace testing_support

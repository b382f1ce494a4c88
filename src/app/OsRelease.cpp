/*
 * Turns os-release text into the two values kept: a file is read whole, split into a key-to-value
 * map, and the wanted keys are picked from it. Whatever is absent, empty or unreadable leaves the
 * struct's defaults in place, so no step reports an error.
 */
#include "app/OsRelease.h"

#include <fstream>
#include <map>
#include <sstream>

namespace app {

namespace {

// Single-quoted text is taken literally. A value without a matching pair of quotes, a lone quote
// included, comes back unchanged.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string text;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The bound keeps the closing quote out of an escape: "a\"b" gives a"b, while in "a\" the
        // backslash stays.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::map<std::string, std::string, std::less<>> fields(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> result;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos || equals == 0)
            continue;
        // A repeated key keeps its last value.
        result[line.substr(0, equals)] = unquoted(std::string_view(line).substr(equals + 1));
    }
    return result;
}

// A file that cannot be opened gives an empty text.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

OsRelease OsRelease::parse(std::string_view text)
{
    OsRelease release;
    const auto values = fields(text);
    // An empty value counts as missing, so an empty PRETTY_NAME falls back to NAME.
    auto pick = [&](std::string_view key) -> const std::string* {
        const auto it = values.find(key);
        return it == values.end() || it->second.empty() ? nullptr : &it->second;
    };
    if (const auto* pretty = pick("PRETTY_NAME"))
        release.prettyName = *pretty;
    else if (const auto* name = pick("NAME"))
        release.prettyName = *name;
    if (const auto* version = pick("VERSION_ID"))
        release.versionId = *version;
    return release;
}

OsRelease OsRelease::read(const std::filesystem::path& root)
{
    // The candidates are relative because joining an absolute path would discard the root.
    for (const char* candidate : {"etc/os-release", "usr/lib/os-release"}) {
        const auto file = root / candidate;
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return parse(readFile(file));
    }
    return {};
}

const OsRelease& OsRelease::current()
{
    static const OsRelease release = read();
    return release;
}

} // namespace app

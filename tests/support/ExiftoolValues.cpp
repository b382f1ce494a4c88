/*
 * Runs exiftool through a shell, parses its output line by line into a multimap, and looks values
 * up in that map. A multimap keeps repeated tags and several warnings side by side.
 */
#include "support/ExiftoolValues.h"

#include <array>
#include <cstdio>
#include <regex>

namespace testing_support {

std::multimap<std::string, std::string> exiftoolValues(const std::filesystem::path& file)
{
    std::multimap<std::string, std::string> values;
    std::string quoted = "'";
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : file.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* pipe = popen(("exiftool -n -a -s -G1 -All -validate " + quoted + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return values;
    // "[GPS]           GPSAltitude                     : 1.6"
    static const std::regex line(R"(\[([\w-]+)\]\s+(\w+)\s*: ?([^\n]*)\n?)");
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) {
        std::cmatch found;
        if (!std::regex_match(buffer.data(), found, line))
            continue;
        const bool warning = found[2].str() == "Warning";
        // Warnings drop their group, so a test finds them all under one key.
        values.emplace(warning ? std::string("Warning") : found[1].str() + ":" + found[2].str(), found[3].str());
    }
    pclose(pipe);
    return values;
}

std::string valueOf(const std::multimap<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

} // namespace testing_support

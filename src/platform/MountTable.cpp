/*
 * Turns the text of the kernel's mount table and of /etc/fstab into mount points or full entries.
 * A file is read into one string, cut into lines and then into blank-separated fields; a line that
 * doesn't fit is passed over without an error. The fields are views into that text, so they hold
 * only while it lives, and what is kept is copied out as unescaped strings. The parsers work on
 * text alone, and the functions without parameters feed them the live files.
 */
#include "platform/MountTable.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

namespace {

// A run of blanks counts as one separator, so no field is empty and a blank line gives no fields
// at all.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t begin = line.find_first_not_of(" \t", start);
        if (begin == std::string_view::npos)
            break;
        const std::size_t end = line.find_first_of(" \t", begin);
        fields.push_back(line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        start = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

/// Undoes the kernel's "\ooo" escapes of spaces, tabs, new lines and backslashes.
std::string unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The length is tested before the digits are read, so a cut-off escape at the end is
        // copied as it stands. The first digit stops at 3 because "\377" is 255, the largest value
        // of a byte.
        const bool isEscape = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0'
                              && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7';
        if (!isEscape) {
            text.push_back(field[i]);
            continue;
        }
        // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space.
        text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
        i += 3;
    }
    return text;
}

// A last line without a line break is still visited, while a break at the very end adds no empty
// line after it.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

// A file that cannot be opened gives an empty string, from which the parsers make an empty result.
std::string fileText(const char* path)
{
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return std::move(text).str();
}

} // namespace

MountPoints parseMountInfo(std::string_view text)
{
    MountPoints points;
    forEachLine(text, [&](std::string_view line) {
        const auto fields = fieldsOf(line);
        if (fields.size() >= 5 && fields[4].starts_with('/'))
            points.insert(unescaped(fields[4]));
    });
    return points;
}

std::vector<MountEntry> parseMountEntries(std::string_view text)
{
    std::vector<MountEntry> entries;
    forEachLine(text, [&](std::string_view line) {
        const auto fields = fieldsOf(line);
        // The optional fields end with a lone "-"; the file system type and source follow it.
        const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // Three is the "-" itself, the type and the source. Without a "-" the distance is 0, so
        // the reads past `separator` below stay within the fields.
        if (fields.size() < 5 || !fields[4].starts_with('/') || std::distance(separator, fields.end()) < 3)
            return;
        MountEntry entry;
        // The field is a view with no terminating null, hence the copy for sscanf; "8:1" gives
        // major 8 and minor 1.
        if (std::sscanf(std::string(fields[2]).c_str(), "%u:%u", &entry.deviceMajor, &entry.deviceMinor) != 2)
            return;
        entry.point = unescaped(fields[4]);
        entry.fileSystem = unescaped(*(separator + 1));
        entry.source = unescaped(*(separator + 2));
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::vector<MountEntry> currentMountEntries() { return parseMountEntries(fileText("/proc/self/mountinfo")); }

MountPoints parseFstabTargets(std::string_view text)
{
    MountPoints points;
    forEachLine(text, [&](std::string_view line) {
        const auto fields = fieldsOf(line);
        if (fields.size() < 3 || fields[0].starts_with('#') || !fields[1].starts_with('/') || fields[2] == "swap")
            return;
        points.insert(unescaped(fields[1]));
    });
    return points;
}

MountPoints currentMountPoints() { return parseMountInfo(fileText("/proc/self/mountinfo")); }

MountPoints configuredMountPoints() { return parseFstabTargets(fileText("/etc/fstab")); }

bool mountTouches(const std::filesystem::path& mountPoint, const std::filesystem::path& path)
{
    const auto isWithin = [](const std::filesystem::path& inner, const std::filesystem::path& outer) {
        // Whole components are compared, not characters: "/media/card" contains "/media/card/a"
        // but not "/media/cardinal". Symbolic links are not resolved.
        const auto [innerEnd, outerEnd] = std::mismatch(inner.begin(), inner.end(), outer.begin(), outer.end());
        (void)innerEnd;
        // A path with a trailing slash ends in an empty component, which may be left over without
        // breaking the match.
        return outerEnd == outer.end() || (outerEnd->empty() && std::next(outerEnd) == outer.end());
    };
    return isWithin(path, mountPoint) || isWithin(mountPoint, path);
}

} // namespace platform

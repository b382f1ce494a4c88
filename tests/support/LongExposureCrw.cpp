#include "support/LongExposureCrw.h"

#include "support/TempFolder.h"

#include <algorithm>
#include <array>
#include <string>

namespace testing_support {

bool writeCrwWithShutterCode(const std::filesystem::path& copy, std::int16_t code)
{
    std::string bytes = readText(kCanonCrw);
    // The shot information's aperture code (224: f/11), shutter code (244: 1/203 s) and second
    // measured EV (89), little-endian shorts, as they follow one another in this file's record.
    const std::string record{'\xe0', '\x00', '\xf4', '\x00', '\x59', '\x00'};
    const auto at = bytes.find(record);
    if (at == std::string::npos || bytes.find(record, at + 1) != std::string::npos)
        return false;
    const auto value = static_cast<std::uint16_t>(code);
    bytes[at + 2] = static_cast<char>(value & 0xff);
    bytes[at + 3] = static_cast<char>(value >> 8);
    writeText(copy, bytes);
    return readText(copy) == bytes;
}

} // namespace testing_support

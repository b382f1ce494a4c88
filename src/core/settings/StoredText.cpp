/*
 * Converts byte strings to a form that JSON can hold and back, for single texts and for whole JSON
 * trees. One strict UTF-8 scanner decides both whether a text needs escaping and which of its
 * bytes are then written as hex. An escaped text carries a leading mark, and the way back looks at
 * that mark alone to choose between decoding and a plain copy. The tree functions rebuild a value
 * recursively through the same two conversions, and no state is kept between calls.
 */
#include "core/settings/StoredText.h"

#include "core/detail/HexDigit.h"

#include <array>

namespace core {
namespace {

constexpr char kEscapedMark = '\0';

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

/// The length of the valid UTF-8 sequence starting at `i`, or 0 when the byte there does not
/// start one. Strict: no overlong forms, no surrogates, nothing above U+10FFFF (JSON writers
/// refuse exactly these).
std::size_t validSequenceLength(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; they and stray
    // continuation bytes (0x80 to 0xBF) end in the 0 below.
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;  // overlong below U+0800
        secondHigh = lead == 0xED ? 0x9F : 0xBF; // surrogates
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;  // overlong below U+10000
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF; // above U+10FFFF
    } else {
        return 0;
    }
    // The size test runs first, so `at(i + 1)` stays inside the text. In "caf\xE9" the lead 0xE9
    // asks for three bytes but only one is left, so the result is 0.
    if (i + length > text.size() || !inRange(at(i + 1), secondLow, secondHigh))
        return 0;
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (!inRange(at(k), 0x80, 0xBF))
            return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = validSequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void appendEscapedByte(std::string& out, unsigned char byte)
{
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    out.push_back('%');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

using detail::hexValue;

template <typename MapText>
nlohmann::json withMappedTexts(const nlohmann::json& value, MapText mapText)
{
    if (value.is_string())
        return mapText(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : value)
            array.push_back(withMappedTexts(element, mapText));
        return array;
    }
    if (value.is_object()) {
        nlohmann::json object = nlohmann::json::object();
        // Keys that map to the same text share one entry, and the last one wins. `storedText`
        // keeps different keys apart.
        for (const auto& [key, element] : value.items())
            object[mapText(key)] = withMappedTexts(element, mapText);
        return object;
    }
    return value;
}

} // namespace

std::string storedText(std::string_view text)
{
    if (isValidUtf8(text) && !text.starts_with(kEscapedMark))
        return std::string(text);
    std::string stored(1, kEscapedMark);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = validSequenceLength(text, i);
        // A "%" is escaped too, or a literal "%41" in an escaped text would read back as "A".
        // After a bad byte the scan moves on by that byte only, so valid characters behind it stay
        // readable: "\xE9é%" becomes "%E9é%25" after the mark.
        if (length == 0 || text[i] == '%') {
            appendEscapedByte(stored, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        stored.append(text.substr(i, length));
        i += length;
    }
    return stored;
}

std::string textFromStored(std::string_view stored)
{
    if (!stored.starts_with(kEscapedMark))
        return std::string(stored);
    std::string text;
    for (std::size_t i = 1; i < stored.size(); ++i) {
        // The bound is checked before the digits are read, so a "%" among the last two bytes is
        // copied as it is. "%E9" gives 14 << 4 | 9 = 0xE9.
        if (stored[i] == '%' && i + 2 < stored.size() && hexValue(stored[i + 1]) >= 0
            && hexValue(stored[i + 2]) >= 0) {
            text.push_back(static_cast<char>(hexValue(stored[i + 1]) << 4 | hexValue(stored[i + 2])));
            i += 2;
            continue;
        }
        text.push_back(stored[i]);
    }
    return text;
}

// nlohmann's `dump` throws by default on a string that is not UTF-8, so a value that may hold raw
// bytes goes through here before it is written.
nlohmann::json withStoredTexts(const nlohmann::json& value)
{
    return withMappedTexts(value, [](const std::string& text) { return storedText(text); });
}

nlohmann::json withTextsFromStored(const nlohmann::json& value)
{
    return withMappedTexts(value, [](const std::string& text) { return textFromStored(text); });
}

} // namespace core

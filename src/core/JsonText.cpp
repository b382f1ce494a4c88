#include "core/JsonText.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace core {
namespace {

// Markers for overflowing literals. They begin with U+0000, which no sensible text holds.
const std::string kPositiveInfinity = std::string("\0+inf", 5);
const std::string kNegativeInfinity = std::string("\0-inf", 5);

bool isNumberStart(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

/// The text with every overflowing number literal (outside strings) replaced by a marker string.
std::string markOverflowingNumbers(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size()) {
                out.push_back(text[i + 1]);
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.push_back(c);
            ++i;
            continue;
        }
        if (!isNumberStart(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isNumberChar(text[end]))
            ++end;
        const std::string literal(text.substr(i, end - i));
        const double value = std::strtod(literal.c_str(), nullptr);
        if (std::isinf(value)) {
            const std::string& marker = value > 0 ? kPositiveInfinity : kNegativeInfinity;
            out += nlohmann::json(marker).dump();
        } else {
            out += literal; // malformed literals stay as they are for the parser to reject
        }
        i = end;
    }
    return out;
}

} // namespace

std::expected<nlohmann::json, std::string> parseJsonText(std::string_view text)
{
    try {
        return nlohmann::json::parse(markOverflowingNumbers(text));
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::optional<double> jsonNumber(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == kPositiveInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == kNegativeInfinity)
            return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

} // namespace core

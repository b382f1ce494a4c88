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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Moves `i` past a run of digits; false when there is none.
bool skipDigits(std::string_view text, std::size_t& i)
{
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > start;
}

/// Whether `literal` is one whole JSON number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
/// strtod is laxer ("1.e5", "01", and it stops early in "1e999.5"), so it cannot be the judge.
bool isJsonNumberLiteral(std::string_view literal)
{
    std::size_t i = 0;
    if (i < literal.size() && literal[i] == '-')
        ++i;
    if (i < literal.size() && literal[i] == '0')
        ++i;
    else if (!skipDigits(literal, i))
        return false;
    if (i < literal.size() && literal[i] == '.') {
        ++i;
        if (!skipDigits(literal, i))
            return false;
    }
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-'))
            ++i;
        if (!skipDigits(literal, i))
            return false;
    }
    return i == literal.size();
}

/// Whether `literal` is a well-formed number whose value is too large for a double.
bool isOverflowingLiteral(const std::string& literal)
{
    return isJsonNumberLiteral(literal) && std::isinf(std::strtod(literal.c_str(), nullptr));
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
        if (isOverflowingLiteral(literal)) {
            const std::string& marker = literal.front() == '-' ? kNegativeInfinity : kPositiveInfinity;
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

std::expected<std::string, std::string> dumpJsonText(const nlohmann::json& value, int indent)
{
    try {
        return value.dump(indent);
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

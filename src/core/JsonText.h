#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// Parses JSON text read from disk or the command line.
///
/// Unlike nlohmann's own parser, a number too large for a double (1e999) does not fail the whole
/// text: it reads as infinity, so that the recipe reader can report "Adjustment must be finite."
/// for that key, or clamp it where the format takes any number. Such numbers are kept in the
/// tree as marker strings that only `jsonNumber` understands. Only a literal that is a whole JSON
/// number counts as overflowing: "1e999.5" and "1e999-" are not JSON and fail like any other
/// malformed text. Fails with nlohmann's message when the text is not JSON.
std::expected<nlohmann::json, std::string> parseJsonText(std::string_view text);

/// The number `value` holds (infinite for an overflowing literal), or nothing when it is not a
/// number.
std::optional<double> jsonNumber(const nlohmann::json& value);

/// `value` as JSON text, indented by `indent` spaces (-1: on one line). Never throws: text that
/// is not UTF-8 (a mask name from an old card) cannot be written as JSON, and the failure comes
/// back with nlohmann's message instead.
std::expected<std::string, std::string> dumpJsonText(const nlohmann::json& value, int indent = -1);

/// Whether `value` is a number in the sense of `jsonNumber`.
inline bool isJsonNumber(const nlohmann::json& value)
{
    return jsonNumber(value).has_value();
}

} // namespace core

/*
 * Converts a photo's capture record to and from a JSON object, and renders a date as text for
 * search. Writing leaves absent or non-finite optional values out. Reading sends each key through
 * a converter wrapped by optionalField or requiredField, and a small collector keeps the first
 * failure, so the caller gets either a complete record or one message. The capture date is held as
 * seconds since 1970 but stored as seconds since 2001, so both directions must apply the shift.
 */
#include "core/PhotoMeta.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <string_view>

namespace core {
namespace {

using nlohmann::json;

// A whole number that fits in 64 bits; "3.0" counts, "3.5", "3" (text) and 1e30 do not.
std::optional<std::int64_t> integerValue(const json& value)
{
    // nlohmann's is_number_integer() is true for unsigned values too, so they are excluded here
    // and range-checked below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // A larger value would turn negative in the cast: 9223372036854775808 is refused,
        // 9223372036854775807 passes.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        // NaN fails the trunc comparison because it differs from itself; infinity passes that one
        // and is stopped by the range test.
        const double number = value.get<double>();
        // 2^63 is exactly representable; anything at or beyond it overflows int64.
        if (std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Takes whole numbers as well as fractions, so an mtime written as 1700000000 reads as
// 1700000000.0.
std::optional<double> doubleValue(const json& value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<std::string> stringValue(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

std::optional<Date> dateValue(const json& value)
{
    const auto seconds = doubleValue(value);
    if (!seconds)
        return std::nullopt;
    return Date::fromSecondsSince2001(*seconds);
}

std::string keyError(const char* key, std::string_view problem)
{
    std::string text;
    // The 3 extra characters are the two quotes and the space.
    text.reserve(std::char_traits<char>::length(key) + problem.size() + 3);
    text.append(1, '"').append(key).append("\" ").append(problem);
    return text;
}

// Reads `key` with `convert`; a missing or null key is absent, a value of the wrong type an
// error.
template <typename Convert>
auto optionalField(const json& object, const char* key, Convert convert)
    -> std::expected<decltype(convert(object)), std::string>
{
    // Three outcomes reach the caller: an empty optional for an absent key, a filled one, or an
    // error text.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return decltype(convert(object)){};
    // Null is already ruled out, so an empty result here can only mean a value the converter
    // refuses, such as the text "100" under "iso".
    auto value = convert(*found);
    if (!value)
        return std::unexpected(keyError(key, "has the wrong type: " + found->dump()));
    return value;
}

// Builds on optionalField, so a required key holding null is reported as missing and not as a
// wrong type. The success value has both wrappers, expected and optional, removed.
template <typename Convert>
auto requiredField(const json& object, const char* key, Convert convert)
    -> std::expected<typename decltype(convert(object))::value_type, std::string>
{
    auto value = optionalField(object, key, convert);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(keyError(key, "is missing"));
    return **value;
}

void putFinite(json& object, const char* key, const std::optional<double>& value)
{
    if (value && std::isfinite(*value))
        object[key] = *value;
}

template <typename T>
void putPresent(json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

} // namespace

json toJson(const PhotoMeta& meta)
{
    json object = json::object();
    if (meta.taken && std::isfinite(meta.taken->secondsSince1970))
        object["taken"] = meta.taken->secondsSince2001();
    object["width"] = meta.width;
    object["height"] = meta.height;
    object["mtime"] = meta.mtime;
    object["size"] = meta.size;
    putPresent(object, "schemaVersion", meta.schemaVersion);
    putPresent(object, "camera", meta.camera);
    putPresent(object, "lens", meta.lens);
    putFinite(object, "focalLength", meta.focalLength);
    putPresent(object, "iso", meta.iso);
    putFinite(object, "aperture", meta.aperture);
    putFinite(object, "shutter", meta.shutter);
    putFinite(object, "focal35", meta.focal35);
    return object;
}

std::expected<PhotoMeta, std::string> photoMetaFromJson(const json& object)
{
    if (!object.is_object())
        return std::unexpected("not a JSON object");

    PhotoMeta meta;
    // Empty means no failure so far; this works as a flag because keyError never returns an empty
    // text.
    std::string error;
    // Keeps the first error and turns the field into a no-op after it.
    const auto take = [&error](auto& field, auto&& result) {
        if (!error.empty())
            return;
        if (result)
            field = *result;
        else
            error = result.error();
    };
    // Every conversion runs even after a failure, but its result is then dropped. The order of
    // these calls decides which error is reported: a bad "taken" hides a missing "width".
    take(meta.taken, optionalField(object, "taken", dateValue));
    take(meta.width, requiredField(object, "width", integerValue));
    take(meta.height, requiredField(object, "height", integerValue));
    take(meta.mtime, requiredField(object, "mtime", doubleValue));
    take(meta.size, requiredField(object, "size", integerValue));
    // The version is only read, not compared with kSchemaVersion; rejecting old records is left to
    // the caller.
    take(meta.schemaVersion, optionalField(object, "schemaVersion", integerValue));
    take(meta.camera, optionalField(object, "camera", stringValue));
    take(meta.lens, optionalField(object, "lens", stringValue));
    take(meta.focalLength, optionalField(object, "focalLength", doubleValue));
    take(meta.iso, optionalField(object, "iso", integerValue));
    take(meta.aperture, optionalField(object, "aperture", doubleValue));
    take(meta.shutter, optionalField(object, "shutter", doubleValue));
    take(meta.focal35, optionalField(object, "focal35", doubleValue));
    if (!error.empty())
        return std::unexpected(error);
    return meta;
}

QString searchDateText(Date date)
{
    // Qt's pattern letters for the year, ISO date, month names and weekday. A fresh QLocale per
    // call (an implicitly shared handle) keeps this free of shared mutable state.
    if (!std::isfinite(date.secondsSince1970))
        return {};
    // Initialised once, which C++ makes thread-safe, and only read afterwards.
    static const QString kFormat = QStringLiteral("yyyy-MM-dd MMMM MMM yyyy dddd");
    // Rounds to the nearest millisecond, so 1700000000.25 becomes 1700000000250.
    const auto milliseconds = static_cast<qint64>(std::llround(date.secondsSince1970 * 1000.0));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
    return QLocale().toString(local, kFormat);
}

} // namespace core

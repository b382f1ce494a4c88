#include "library/metadata/MetadataCacheDecoding.h"

#include <simdjson.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace library {

namespace {

namespace ondemand = simdjson::ondemand;
using simdjson::SUCCESS;

/// Enough records that a task's work outweighs handing the task out.
constexpr std::size_t kRecordsPerTask = 512;

enum Member { taken, width, height, mtime, size, schemaVersion, camera, lens, focalLength, iso, aperture,
              shutter, focal35, memberCount };

constexpr std::array<std::string_view, memberCount> kMemberNames = {
    "taken", "width", "height", "mtime", "size", "schemaVersion", "camera", "lens", "focalLength", "iso",
    "aperture", "shutter", "focal35"};

Member memberNamed(std::string_view key)
{
    for (std::size_t i = 0; i < memberCount; ++i) {
        if (key == kMemberNames[i])
            return Member(i);
    }
    return memberCount;
}

/// What one member holds: nothing (missing or null, so absent), a value, or the wrong type.
/// A member read again (repeated in its record) starts afresh: the last one counts.
template <typename T>
struct Field {
    bool wrongType = false;
    std::optional<T> value;
};

/// Reads through a value the record does not use, so that it is checked as strictly as a full
/// parse would: an unknown member, or a member of the wrong type, must still be valid JSON.
bool skipChecked(ondemand::value value)
{
    ondemand::json_type type;
    if (value.type().get(type) != SUCCESS)
        return false;
    switch (type) {
    case ondemand::json_type::array: {
        ondemand::array array;
        if (value.get_array().get(array) != SUCCESS)
            return false;
        for (auto element : array) {
            ondemand::value item;
            if (element.get(item) != SUCCESS || !skipChecked(item))
                return false;
        }
        return true;
    }
    case ondemand::json_type::object: {
        ondemand::object object;
        if (value.get_object().get(object) != SUCCESS)
            return false;
        for (auto field : object) {
            std::string_view key;
            ondemand::value item;
            if (field.unescaped_key().get(key) != SUCCESS || field.value().get(item) != SUCCESS || !skipChecked(item))
                return false;
        }
        return true;
    }
    case ondemand::json_type::number: {
        ondemand::number number;
        return value.get_number().get(number) == SUCCESS;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text) == SUCCESS;
    }
    case ondemand::json_type::boolean: {
        bool flag;
        return value.get_bool().get(flag) == SUCCESS;
    }
    case ondemand::json_type::null: {
        bool null = false;
        return value.is_null().get(null) == SUCCESS && null;
    }
    }
    return false;
}

/// Whether `value` is null (a valid `null`); false for anything else, which is left unread.
bool isNull(ondemand::value& value, bool& invalid)
{
    ondemand::json_type type;
    if (value.type().get(type) != SUCCESS) {
        invalid = true;
        return false;
    }
    if (type != ondemand::json_type::null)
        return false;
    bool null = false;
    invalid = value.is_null().get(null) != SUCCESS || !null;
    return true;
}

// Each reader gives false when the JSON itself is malformed; a well-formed value of the wrong
// type is consumed and marked as such.

/// What is left of a value after the checks every reader makes first.
enum class ValueStart { malformed, handled, toRead };

/// Empties `field`; a null leaves it so, a well-formed value of another type than `expected` is
/// consumed and marks it (both `handled`); only a value of `expected` is left `toRead`.
template <class T>
ValueStart startReading(ondemand::value& value, ondemand::json_type expected, Field<T>& field)
{
    field = {};
    bool invalid = false;
    if (isNull(value, invalid))
        return invalid ? ValueStart::malformed : ValueStart::handled;
    if (invalid)
        return ValueStart::malformed;
    ondemand::json_type type;
    if (value.type().get(type) != SUCCESS)
        return ValueStart::malformed;
    if (type != expected) {
        field.wrongType = true;
        return skipChecked(value) ? ValueStart::handled : ValueStart::malformed;
    }
    return ValueStart::toRead;
}

// A whole number that fits in 64 bits; 3.0 counts, 3.5, "3" and 1e30 do not.
bool readInteger(ondemand::value value, Field<std::int64_t>& field)
{
    if (const ValueStart start = startReading(value, ondemand::json_type::number, field); start != ValueStart::toRead)
        return start == ValueStart::handled;
    ondemand::number number;
    if (value.get_number().get(number) != SUCCESS)
        return false; // beyond 64 bits, or not a number at all
    switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer: field.value = number.get_int64(); break;
    case ondemand::number_type::unsigned_integer: field.wrongType = true; break; // at or beyond 2^63
    case ondemand::number_type::floating_point_number: {
        const double whole = number.get_double();
        // 2^63 is exactly representable; anything at or beyond it overflows int64.
        if (std::trunc(whole) != whole || whole < -0x1p63 || whole >= 0x1p63)
            field.wrongType = true;
        else
            field.value = static_cast<std::int64_t>(whole);
        break;
    }
    }
    return true;
}

bool readDouble(ondemand::value value, Field<double>& field)
{
    if (const ValueStart start = startReading(value, ondemand::json_type::number, field); start != ValueStart::toRead)
        return start == ValueStart::handled;
    ondemand::number number;
    if (value.get_number().get(number) != SUCCESS)
        return false;
    switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer: field.value = double(number.get_int64()); break;
    case ondemand::number_type::unsigned_integer: field.value = double(number.get_uint64()); break;
    case ondemand::number_type::floating_point_number: field.value = number.get_double(); break;
    }
    return true;
}

bool readString(ondemand::value value, Field<std::string>& field)
{
    if (const ValueStart start = startReading(value, ondemand::json_type::string, field); start != ValueStart::toRead)
        return start == ValueStart::handled;
    std::string_view text;
    if (value.get_string().get(text) != SUCCESS)
        return false;
    field.value.emplace(text);
    return true;
}

/// The record of one member of the file, read straight from the stream; nothing when it is
/// malformed or breaks the record rules.
std::optional<core::PhotoMeta> recordOf(ondemand::object& object)
{
    Field<double> takenField, mtimeField, focalLengthField, apertureField, shutterField, focal35Field;
    Field<std::int64_t> widthField, heightField, sizeField, schemaVersionField, isoField;
    Field<std::string> cameraField, lensField;
    for (auto member : object) {
        std::string_view key;
        ondemand::value item;
        if (member.unescaped_key().get(key) != SUCCESS || member.value().get(item) != SUCCESS)
            return std::nullopt;
        bool wellFormed = false;
        switch (memberNamed(key)) {
        case taken: wellFormed = readDouble(item, takenField); break;
        case width: wellFormed = readInteger(item, widthField); break;
        case height: wellFormed = readInteger(item, heightField); break;
        case mtime: wellFormed = readDouble(item, mtimeField); break;
        case size: wellFormed = readInteger(item, sizeField); break;
        case schemaVersion: wellFormed = readInteger(item, schemaVersionField); break;
        case camera: wellFormed = readString(item, cameraField); break;
        case lens: wellFormed = readString(item, lensField); break;
        case focalLength: wellFormed = readDouble(item, focalLengthField); break;
        case iso: wellFormed = readInteger(item, isoField); break;
        case aperture: wellFormed = readDouble(item, apertureField); break;
        case shutter: wellFormed = readDouble(item, shutterField); break;
        case focal35: wellFormed = readDouble(item, focal35Field); break;
        case memberCount: wellFormed = skipChecked(item); break;
        }
        if (!wellFormed)
            return std::nullopt;
    }

    bool failed = false;
    const auto optional = [&failed](auto& field) {
        failed = failed || field.wrongType;
        return std::move(field.value);
    };
    const auto required = [&failed](auto& field) {
        failed = failed || field.wrongType || !field.value;
        return field.value.value_or(typename std::remove_reference_t<decltype(field.value)>::value_type{});
    };
    core::PhotoMeta meta;
    if (const auto seconds = optional(takenField))
        meta.taken = core::Date::fromSecondsSince2001(*seconds);
    meta.width = required(widthField);
    meta.height = required(heightField);
    meta.mtime = required(mtimeField);
    meta.size = required(sizeField);
    meta.schemaVersion = optional(schemaVersionField);
    meta.camera = optional(cameraField);
    meta.lens = optional(lensField);
    meta.focalLength = optional(focalLengthField);
    meta.iso = optional(isoField);
    meta.aperture = optional(apertureField);
    meta.shutter = optional(shutterField);
    meta.focal35 = optional(focal35Field);
    if (failed)
        return std::nullopt;
    return meta;
}

/// One record's text, a view into the whole file's padded bytes, decoded on its own: nothing
/// when it is malformed (trailing text included) or breaks the record rules.
std::optional<core::PhotoMeta> decodeRecord(ondemand::parser& parser, std::string_view text, std::size_t padded)
{
    ondemand::document document;
    ondemand::object object;
    if (parser.iterate(text.data(), text.size(), padded).get(document) != SUCCESS
        || document.get_object().get(object) != SUCCESS)
        return std::nullopt;
    auto record = recordOf(object);
    // Past the last token the document has no location: anything else is trailing text.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    return record;
}

} // namespace

std::optional<std::vector<MetadataCacheEntry>> decodeMetadataCacheFile(const std::filesystem::path& file)
{
    simdjson::padded_string bytes;
    if (simdjson::padded_string::load(file.string()).get(bytes) != SUCCESS)
        return std::nullopt;
    // The file's members are found in one pass, each record's text skipped over, not read;
    // the records are then decoded from their texts on all cores, each into its own slot.
    // No document tree is built. The names point into the parser's buffer, kept till the end.
    ondemand::parser parser;
    ondemand::document document;
    ondemand::object object;
    if (parser.iterate(bytes).get(document) != SUCCESS || document.get_object().get(object) != SUCCESS)
        return std::nullopt;
    std::vector<std::pair<std::string_view, std::string_view>> members; // name, record text
    // A record takes about 200 bytes: the list is allocated once, not grown through copies.
    members.reserve(bytes.size() / 128 + 1);
    for (auto member : object) {
        std::string_view name;
        ondemand::value value;
        ondemand::object record;
        std::string_view text;
        if (member.unescaped_key().get(name) != SUCCESS || member.value().get(value) != SUCCESS
            || value.get_object().get(record) != SUCCESS || record.raw_json().get(text) != SUCCESS)
            return std::nullopt;
        members.emplace_back(name, text);
    }
    // Past the last token the document has no location: anything else is trailing text.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;

    // A record's text is followed by the rest of the file and its padding, all readable.
    const char* const end = bytes.data() + bytes.size() + simdjson::SIMDJSON_PADDING;
    std::vector<MetadataCacheEntry> entries(members.size());
    std::atomic<bool> failed = false;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, members.size(), kRecordsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          ondemand::parser recordParser;
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              if (failed.load(std::memory_order_relaxed))
                                  return;
                              const auto [name, text] = members[i];
                              auto record = decodeRecord(recordParser, text, std::size_t(end - text.data()));
                              if (!record) {
                                  failed = true; // one bad record discards the file
                                  return;
                              }
                              entries[i] = {std::string(name), std::move(*record)};
                          }
                      });
    if (failed)
        return std::nullopt;
    return entries;
}

} // namespace library

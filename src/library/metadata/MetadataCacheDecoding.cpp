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

/// Enough records that a task's work outweighs handing the task out.
constexpr std::size_t kRecordsPerTask = 512;

using simdjson::dom::element;
using simdjson::dom::element_type;

enum Member { taken, width, height, mtime, size, schemaVersion, camera, lens, focalLength, iso, aperture,
              shutter, focal35, memberCount };

constexpr std::array<std::string_view, memberCount> kMemberNames = {
    "taken", "width", "height", "mtime", "size", "schemaVersion", "camera", "lens", "focalLength", "iso",
    "aperture", "shutter", "focal35"};

/// What one member holds: nothing (missing or null, so absent), a value, or the wrong type.
template <typename T>
struct Field {
    bool wrongType = false;
    std::optional<T> value;
};

// A whole number that fits in 64 bits; 3.0 counts, 3.5, "3" and 1e30 do not.
Field<std::int64_t> integerField(const element* value)
{
    if (value == nullptr)
        return {};
    switch (value->type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::INT64: return {false, std::int64_t(*value)};
    case element_type::UINT64: {
        const std::uint64_t number = std::uint64_t(*value);
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return {true, {}};
        return {false, static_cast<std::int64_t>(number)};
    }
    case element_type::DOUBLE: {
        const double number = double(*value);
        // 2^63 is exactly representable; anything at or beyond it overflows int64.
        if (std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63)
            return {true, {}};
        return {false, static_cast<std::int64_t>(number)};
    }
    default: return {true, {}};
    }
}

Field<double> doubleField(const element* value)
{
    if (value == nullptr)
        return {};
    switch (value->type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::INT64: return {false, double(std::int64_t(*value))};
    case element_type::UINT64: return {false, double(std::uint64_t(*value))};
    case element_type::DOUBLE: return {false, double(*value)};
    default: return {true, {}};
    }
}

Field<std::string> stringField(const element* value)
{
    if (value == nullptr)
        return {};
    switch (value->type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::STRING: return {false, std::string(std::string_view(*value))};
    default: return {true, {}};
    }
}

std::optional<core::PhotoMeta> recordOf(element value)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    std::array<std::optional<element>, memberCount> members;
    for (const auto field : object) {
        for (std::size_t i = 0; i < memberCount; ++i) {
            if (field.key == kMemberNames[i]) {
                members[i] = field.value; // the last of repeated members counts
                break;
            }
        }
    }
    const auto at = [&](Member member) { return members[member] ? &*members[member] : nullptr; };

    bool failed = false;
    const auto optional = [&failed](auto field) {
        failed = failed || field.wrongType;
        return field.value;
    };
    const auto required = [&failed](auto field) {
        failed = failed || field.wrongType || !field.value;
        return field.value.value_or(typename decltype(field.value)::value_type{});
    };
    core::PhotoMeta meta;
    if (const auto seconds = optional(doubleField(at(taken))))
        meta.taken = core::Date::fromSecondsSince2001(*seconds);
    meta.width = required(integerField(at(width)));
    meta.height = required(integerField(at(height)));
    meta.mtime = required(doubleField(at(mtime)));
    meta.size = required(integerField(at(size)));
    meta.schemaVersion = optional(integerField(at(schemaVersion)));
    meta.camera = optional(stringField(at(camera)));
    meta.lens = optional(stringField(at(lens)));
    meta.focalLength = optional(doubleField(at(focalLength)));
    meta.iso = optional(integerField(at(iso)));
    meta.aperture = optional(doubleField(at(aperture)));
    meta.shutter = optional(doubleField(at(shutter)));
    meta.focal35 = optional(doubleField(at(focal35)));
    if (failed)
        return std::nullopt;
    return meta;
}

} // namespace

std::optional<std::vector<MetadataCacheEntry>> decodeMetadataCacheFile(const std::filesystem::path& file)
{
    simdjson::padded_string bytes;
    if (simdjson::padded_string::load(file.string()).get(bytes) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::parser parser;
    element document;
    if (parser.parse(bytes).get(document) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    if (document.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    // The document is walked once for its members; their records (members matched by name,
    // texts allocated) are made on all cores, each into its own slot. Any bad record still
    // discards the whole file.
    std::vector<std::pair<std::string_view, element>> members;
    members.reserve(object.size());
    for (const auto field : object)
        members.emplace_back(field.key, field.value);
    std::vector<MetadataCacheEntry> entries(members.size());
    std::atomic<bool> failed = false;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, members.size(), kRecordsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              if (failed.load(std::memory_order_relaxed))
                                  return;
                              auto record = recordOf(members[i].second);
                              if (!record) {
                                  failed = true;
                                  return;
                              }
                              entries[i] = {std::string(members[i].first), std::move(*record)};
                          }
                      });
    if (failed)
        return std::nullopt;
    return entries;
}

} // namespace library

#pragma once

#include "core/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace core {

/// What is known of a photo's capture, read from the file by the photo library and cached as
/// JSON. A plain value, copied freely between threads.
///
/// `mtime` and `size` record the file as it was when read, so that a cache can tell a stale
/// record; `schemaVersion` lets the cache reject records of an older layout or read by older
/// rules (5: capture values the standard tags lack are read from where the camera wrote them;
/// 6: a lens name looked up from a lens number is kept only where the record agrees with it).
struct PhotoMeta {
    static constexpr std::int64_t kSchemaVersion = 6;

    std::optional<Date> taken;
    std::int64_t width = 0;  ///< pixels
    std::int64_t height = 0; ///< pixels
    double mtime = 0;        ///< the file's modification time, seconds since 1970
    std::int64_t size = 0;   ///< the file's size in bytes
    std::optional<std::int64_t> schemaVersion; ///< a new record carries kSchemaVersion
    std::optional<std::string> camera;
    std::optional<std::string> lens;
    std::optional<double> focalLength; ///< millimetres
    std::optional<std::int64_t> iso;
    std::optional<double> aperture;    ///< f-number
    std::optional<double> shutter;     ///< exposure time in seconds
    std::optional<double> focal35;     ///< 35 mm equivalent focal length in millimetres

    friend bool operator==(const PhotoMeta&, const PhotoMeta&) = default;
};

/// The record as a JSON object keyed by field name, absent fields left out. `taken` is written
/// as seconds since 2001-01-01 00:00 UTC. A number that JSON cannot hold (NaN, infinity) in an
/// optional field is left out as well; in `mtime` it is written as null, which no reader accepts.
nlohmann::json toJson(const PhotoMeta& meta);

/// Reads a record written by `toJson`. "width", "height", "mtime" and "size" are required; any
/// other key may be missing or null and is then absent; unknown keys are ignored. Fails with a
/// text naming the key when a required key is missing or a value has the wrong type (an integer
/// field accepts only whole numbers).
std::expected<PhotoMeta, std::string> photoMetaFromJson(const nlohmann::json& json);

/// The capture date as the library's search matches it: the ISO date, the full and abbreviated
/// month names, the year and the weekday ("2024-03-09 March Mar 2024 Saturday"), in local time
/// and the user's language. Safe on any thread.
QString searchDateText(Date date);

} // namespace core

#pragma once

#include "core/Photo.h"

#include <QString>

#include <optional>

namespace library {

/// What the photo information panel shows of one photo, each value already in its display text.
/// An empty optional means the value is not known; the panel decides how to show that. The four
/// file fields are always filled. A plain value, built off the main thread and handed over whole.
struct PhotoInfo {
    std::optional<QString> aperture;     ///< "ƒ/2.8"
    std::optional<QString> shutter;      ///< "1/250 s"
    std::optional<QString> iso;          ///< "ISO 400"
    std::optional<QString> focal;        ///< "35 mm"
    std::optional<QString> focal35;      ///< "52 mm equiv."
    std::optional<QString> bias;         ///< "+0.7 EV", "0 EV"
    std::optional<QString> camera;       ///< see `cameraName`
    std::optional<QString> lens;
    std::optional<QString> program;      ///< "Aperture priority"
    std::optional<QString> metering;     ///< "Multi-segment"
    std::optional<QString> flash;        ///< "Fired", "Did not fire"
    std::optional<QString> whiteBalance; ///< "Auto", "Manual"
    std::optional<QString> taken;        ///< capture date, long date style with short time
    std::optional<QString> dimensions;   ///< "4000 × 6000", upright
    std::optional<QString> megapixels;   ///< "24.0 MP"
    std::optional<QString> colour;       ///< "sRGB IEC61966-2.1 · 8-bit"; never for RAW photos
    QString format;                      ///< `fileKindLabel` of the file
    QString size;                        ///< byte count in decimal units
    QString modified;
    QString created;
    std::optional<double> latitude;      ///< degrees, negative in the south; only with longitude
    std::optional<double> longitude;     ///< degrees, negative in the west; only with latitude
    std::optional<QString> altitude;     ///< "-12 m"; only with the coordinates
    std::optional<QString> software;
    std::optional<QString> artist;
    std::optional<QString> copyright;

    /// Reads the metadata of `photo`'s file (its first image's EXIF, TIFF and GPS fields, ICC
    /// profile name, bit depth, pixel size and orientation; no pixels) and the file fields of
    /// `photo`. Never fails: whatever cannot be read stays empty. Blocking: call it off the main
    /// thread. Any thread; several loads may run at once.
    static PhotoInfo load(const core::Photo& photo);

    friend bool operator==(const PhotoInfo&, const PhotoInfo&) = default;
};

} // namespace library

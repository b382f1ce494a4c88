#pragma once

#include "export/ExportFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace exporting {

/// The metadata written with an exported image, as encoded blocks the encoders embed as they are.
struct ExportMetadata {
    /// EXIF in TIFF structure (no "Exif" prefix): always present, with orientation 1 (normal),
    /// because the written pixels are already upright.
    std::vector<std::uint8_t> exif;
    /// IPTC-IIM records of the source, empty when it has none that describe the photo.
    std::vector<std::uint8_t> iptc;
    /// An XMP packet mirroring the IPTC records (caption as dc:description, keywords as
    /// dc:subject, copyright as dc:rights, and so on), for formats with no place for IPTC; empty
    /// when `iptc` is.
    std::string xmp;
};

/// Only the orientation, with the fields `format` requires of any EXIF block (see
/// `exportMetadata`): what a file exported without metadata carries.
ExportMetadata orientationOnlyMetadata(ExportFormat format);

/// The source's camera metadata for an image of `width` × `height` written from it as `format`:
/// the TIFF fields of the main image (camera make and model, software, dates, artist, copyright,
/// resolution), every EXIF field except the maker note (lens, exposure, dates…), every GPS field
/// (a date, time, altitude or direction without a position too), and the IPTC records. Fields
/// with no value, and blocks left with nothing in them (a GPS block of its version alone, IPTC
/// records of versions alone), are left out. The orientation becomes 1 and the EXIF pixel
/// dimensions become the written size, in every format. Capture values the standard EXIF tags lack but the source holds elsewhere (its
/// maker notes, APEX values) are written into those tags as the library reads them. The EXIF
/// colour space says what `space` the pixels are in: sRGB (1), or uncalibrated (0xFFFF) for
/// Display P3, which EXIF has no value for. Image-structure fields, thumbnails and maker notes are
/// never copied (they describe the source's encoding, not the written file).
///
/// The block is complete for `format`, whatever the source lacked: a resolution (the source's,
/// else 72 dpi), the EXIF and FlashPix versions (the EXIF version at least the one its fields
/// need), the GPS version, and for JPEG and HEIC the YCbCr positioning and the components
/// configuration. TIFF takes no components configuration of compressed data. So an export has no
/// metadata fault its source did not have, but for two a TIFF reader may find: the pixel
/// dimensions, which EXIF reserves for compressed data and which a TIFF still carries so that
/// every export says its size in the same place, and a GPS processing method, which only the
/// source could say.
///
/// A source that cannot be read gives `orientationOnlyMetadata(format)`; exiv2's exceptions are
/// caught here, per file.
ExportMetadata exportMetadata(const std::filesystem::path& source, int width, int height, ExportFormat format,
                              OutputSpace space = OutputSpace::sRGB);

} // namespace exporting

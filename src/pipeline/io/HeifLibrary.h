#pragma once

#include <libheif/heif.h>

namespace pipeline::io {

// The libheif functions the program calls.
#define VELLOMARINE_HEIF_FUNCTIONS(X) \
    X(heif_context_add_XMP_metadata) \
    X(heif_context_add_exif_metadata) \
    X(heif_context_alloc) \
    X(heif_context_encode_image) \
    X(heif_context_free) \
    X(heif_context_get_encoder_for_format) \
    X(heif_context_get_primary_image_handle) \
    X(heif_context_read_from_file) \
    X(heif_context_set_maximum_image_size_limit) \
    X(heif_context_write) \
    X(heif_decode_image) \
    X(heif_decoding_options_alloc) \
    X(heif_decoding_options_free) \
    X(heif_encoder_release) \
    X(heif_encoder_set_lossy_quality) \
    X(heif_encoder_set_parameter_string) \
    X(heif_image_add_plane) \
    X(heif_image_create) \
    X(heif_image_get_bits_per_pixel) \
    X(heif_image_get_bits_per_pixel_range) \
    X(heif_image_get_height) \
    X(heif_image_get_plane) \
    X(heif_image_get_plane_readonly) \
    X(heif_image_get_primary_height) \
    X(heif_image_get_primary_width) \
    X(heif_image_get_width) \
    X(heif_image_handle_get_chroma_bits_per_pixel) \
    X(heif_image_handle_get_color_profile_type) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_get_ispe_height) \
    X(heif_image_handle_get_ispe_width) \
    X(heif_image_handle_get_list_of_thumbnail_IDs) \
    X(heif_image_handle_get_luma_bits_per_pixel) \
    X(heif_image_handle_get_nclx_color_profile) \
    X(heif_image_handle_get_number_of_thumbnails) \
    X(heif_image_handle_get_raw_color_profile) \
    X(heif_image_handle_get_raw_color_profile_size) \
    X(heif_image_handle_get_thumbnail) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_has_alpha_channel) \
    X(heif_image_handle_release) \
    X(heif_image_release) \
    X(heif_image_set_raw_color_profile) \
    X(heif_init) \
    X(heif_nclx_color_profile_free)

/// libheif's functions, resolved when the library is loaded.
struct HeifFunctions {
#define VELLOMARINE_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    VELLOMARINE_HEIF_FUNCTIONS(VELLOMARINE_HEIF_POINTER)
#undef VELLOMARINE_HEIF_POINTER
};

/// Loads libheif and initialises it, on the first call; later calls only answer. libheif brings
/// its codecs with it (x265, libde265, dav1d, aom): linked, they were five libraries that every
/// start mapped and relocated, and the render command paid for them on each photo although most
/// runs never meet a HEIF file. False when the library or one of its functions is missing: HEIF
/// files are then unreadable and HEIC exports fail, each with its own error. Any thread.
bool loadHeifLibrary();

/// The functions; only after `loadHeifLibrary` returned true.
const HeifFunctions& heif();

} // namespace pipeline::io

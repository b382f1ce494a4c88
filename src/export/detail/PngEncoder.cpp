#include "export/detail/Encoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <unistd.h>

namespace exporting::detail {

namespace {

struct PngErrorText {
    char message[256] = "";
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<PngErrorText*>(png_get_error_ptr(png));
    std::snprintf(text->message, sizeof text->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

struct PngRows {
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
    const png_byte* icc;
    png_uint_32 iccSize;
    const png_byte* exif;
    png_uint_32 exifSize;
};

// Only plain data lives in this frame, so libpng's longjmp on error skips no destructor.
bool writeRows(png_structp png, png_infop info, std::FILE* file, const PngRows& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, rows.width, rows.height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.iccSize > 0)
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, rows.icc, rows.iccSize);
    if (rows.exifSize > 0)
        png_set_eXIf_1(png, info, rows.exifSize, const_cast<png_bytep>(rows.exif));
    // A middle level: 16-bit photos barely shrink further, and the highest levels cost seconds.
    png_set_compression_level(png, 4);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER); // the fourth channel is dropped
    png_set_swap(png);                        // our samples are little-endian, PNG's big-endian
    png_write_image(png, rows.rows);
    png_write_end(png, info);
    return true;
}

} // namespace

std::expected<void, std::string> encodePng(const EncodeInput& input, int descriptor)
{
    const RenderedPhoto& photo = input.photo;
    std::vector<png_bytep> rows(std::size_t(photo.height()));
    for (int y = 0; y < photo.height(); ++y)
        rows[std::size_t(y)] = reinterpret_cast<png_bytep>(const_cast<std::uint16_t*>(photo.row(y).data()));

    const int own = ::dup(descriptor);
    std::FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (file == nullptr) {
        if (own >= 0)
            ::close(own);
        return std::unexpected(std::string("PNG: cannot open the file for writing"));
    }
    PngErrorText error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr) {
        const PngRows description{rows.data(),
                                  png_uint_32(photo.width()),
                                  png_uint_32(photo.height()),
                                  input.iccProfile.data(),
                                  png_uint_32(input.iccProfile.size()),
                                  input.metadata.exif.data(),
                                  png_uint_32(input.metadata.exif.size())};
        written = writeRows(png, info, file, description);
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!written)
        return std::unexpected(std::string("PNG: ") + (error.message[0] != 0 ? error.message : "cannot write"));
    if (!closed)
        return std::unexpected(std::string("PNG: the file could not be completed"));
    return {};
}

} // namespace exporting::detail

#include "export/detail/Encoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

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

void appendToFile(png_structp png, png_bytep data, png_size_t size)
{
    auto* file = static_cast<EncodedFile*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        file->insert(file->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    // Outside the handler: libpng leaves by longjmp.
    if (!appended)
        png_error(png, "no memory for the encoded file");
}

void flushNothing(png_structp) {}

// The text form of a raw profile: its name, its length in bytes, then the bytes in hexadecimal,
// 36 to a line.
std::string rawProfileText(const char* name, const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char header[64];
    std::snprintf(header, sizeof header, "\n%s\n%8zu", name, bytes.size());
    std::string text(header);
    text.reserve(text.size() + bytes.size() * 2 + bytes.size() / 36 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 36 == 0)
            text += '\n';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    text += '\n';
    return text;
}

struct PngRows {
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
    const png_byte* icc;
    png_uint_32 iccSize;
    const png_byte* exif;
    png_uint_32 exifSize;
    const char* iptcProfile; ///< the raw IPTC profile's text; empty for none
};

void setMetadata(png_structp png, png_infop info, const PngRows& rows)
{
    if (rows.iccSize > 0)
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, rows.icc, rows.iccSize);
    if (rows.exifSize > 0)
        png_set_eXIf_1(png, info, rows.exifSize, const_cast<png_bytep>(rows.exif));
    if (rows.iptcProfile[0] != 0) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<png_charp>("Raw profile type iptc");
        text.text = const_cast<png_charp>(rows.iptcProfile);
        png_set_text(png, info, &text, 1);
    }
}

// Only plain data lives in this frame, so libpng's longjmp on error skips no destructor.
bool writeRows(png_structp png, png_infop info, EncodedFile& file, const PngRows& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &file, appendToFile, flushNothing);
    png_set_IHDR(png, info, rows.width, rows.height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setMetadata(png, info, rows);
    // A middle level: 16-bit photos barely shrink further, and the highest levels cost seconds.
    png_set_compression_level(png, 4);
    png_write_info(png, info); // every metadata chunk goes here, ahead of the pixels
    png_set_filler(png, 0, PNG_FILLER_AFTER); // the fourth channel is dropped
    png_set_swap(png);                        // our samples are little-endian, PNG's big-endian
    png_write_image(png, rows.rows);
    // Without the info: given it, this libpng writes the eXIf chunk a second time.
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::expected<EncodedFile, std::string> encodePng(const EncodeInput& input)
{
    const RenderedPhoto& photo = input.photo;
    std::vector<png_bytep> rows(std::size_t(photo.height()));
    for (int y = 0; y < photo.height(); ++y)
        rows[std::size_t(y)] = reinterpret_cast<png_bytep>(const_cast<std::uint16_t*>(photo.row(y).data()));
    const std::vector<std::uint8_t> iptcResource = photoshopIptcResource(input.metadata.iptc);
    const std::string iptcProfile = iptcResource.empty() ? std::string() : rawProfileText("iptc", iptcResource);

    PngErrorText error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    EncodedFile file;
    bool written = false;
    if (info != nullptr) {
        const PngRows description{rows.data(),
                                  png_uint_32(photo.width()),
                                  png_uint_32(photo.height()),
                                  input.iccProfile.data(),
                                  png_uint_32(input.iccProfile.size()),
                                  input.metadata.exif.data(),
                                  png_uint_32(input.metadata.exif.size()),
                                  iptcProfile.c_str()};
        written = writeRows(png, info, file, description);
    }
    png_destroy_write_struct(&png, &info);
    if (!written)
        return std::unexpected(std::string("PNG: ") + (error.message[0] != 0 ? error.message : "cannot write"));
    return file;
}

} // namespace exporting::detail

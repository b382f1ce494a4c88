/*
 * Reads exported image files back from disk, so tests can compare what a file holds with what was
 * asked for. One dispatcher picks a reader by format; each reader fills a FileFacts through that
 * format's library, and JPEG metadata segments are walked by hand. An empty optional means the
 * library could not read the file, while an empty profile or EXIF block inside a result means none
 * was found. The other helpers list PNG chunks, decode HEIF pixels, name an ICC profile and list a
 * folder. No state is kept between calls.
 */
#include "WrittenFiles.h"

#include <libheif/heif.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace export_test {

namespace {

// A file that cannot be opened gives an empty vector, not an error. The callers turn that into
// their own failure result: readJpeg through the header parse, pngChunkTypes through its size
// check.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// APP segments of a JPEG: the EXIF block (after "Exif\0\0") and the joined ICC chunks.
void readJpegSegments(const std::vector<std::uint8_t>& bytes, FileFacts& facts)
{
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    // Stops at the start-of-scan marker (0xDA): compressed data follows it, which can't be walked
    // as segments.
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker. A length of 16
        // therefore means 14 payload bytes, and the next marker lies 18 bytes on.
        const std::size_t length = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        const std::uint8_t* payload = &bytes[at + 4];
        const std::size_t size = length - 2;
        // APP1 also carries other data such as XMP, so the identifier decides, not the marker
        // alone.
        if (bytes[at + 1] == 0xE1 && size > 6 && std::equal(payload, payload + 6, "Exif\0\0"))
            facts.exif.assign(payload + 6, payload + size);
        // The 12-byte identifier is followed by a chunk number and a chunk count, so profile data
        // starts at byte 14. Chunks are appended in file order.
        if (bytes[at + 1] == 0xE2 && size > 14 && std::equal(payload, payload + 12, "ICC_PROFILE\0"))
            facts.iccProfile.insert(facts.iccProfile.end(), payload + 14, payload + size);
        at += 2 + length;
    }
}

} // namespace

std::optional<FileFacts> readJpeg(const std::filesystem::path& file)
{
    const auto bytes = fileBytes(file);
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // Parses the header only; success here does not show that the pixels decode.
    const int status = tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace);
    tjDestroy(decoder);
    if (status != 0)
        return std::nullopt;
    // The 8 bits and 3 channels are constants, not values read from the file.
    FileFacts facts{width, height, 8, 3, {}, {}};
    readJpegSegments(bytes, facts);
    return facts;
}

std::optional<FileFacts> readPng(const std::filesystem::path& file)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    FileFacts facts;
    // libpng reports errors by jumping back here with a non-zero value, which skips the block and
    // goes on to the shared cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, in);
        // Reads up to the first image data chunk, so metadata stored after the pixels is not seen.
        png_read_info(png, info);
        facts.width = int(png_get_image_width(png, info));
        facts.height = int(png_get_image_height(png, info));
        facts.bitsPerChannel = png_get_bit_depth(png, info);
        facts.channels = png_get_channels(png, info);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // The profile and EXIF pointers refer to memory owned by the info struct, so both are
        // copied before it is destroyed.
        if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0)
            facts.iccProfile.assign(profile, profile + length);
        png_bytep exif = nullptr;
        png_uint_32 exifLength = 0;
        if (png_get_eXIf_1(png, info, &exifLength, &exif) != 0)
            facts.exif.assign(exif, exif + exifLength);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    // Width is still 0 when reading the header failed, and no valid PNG has zero width.
    if (facts.width == 0)
        return std::nullopt;
    return facts;
}

std::optional<FileFacts> readTiff(const std::filesystem::path& file)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (tiff == nullptr)
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The defaulted getter supplies the TIFF default of 1 when the tag is absent.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    FileFacts facts{int(width), int(height), bits, samples, {}, {}};
    std::uint32_t length = 0;
    void* profile = nullptr;
    // libtiff keeps ownership of the profile memory, so it is copied before the file is closed.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) != 0)
        facts.iccProfile.assign(static_cast<std::uint8_t*>(profile), static_cast<std::uint8_t*>(profile) + length);
    // Every row must read back: the metadata pass kept the strips intact.
    std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tiff)));
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            TIFFClose(tiff);
            return std::nullopt;
        }
    }
    TIFFClose(tiff);
    return facts;
}

std::optional<FileFacts> readHeic(const std::filesystem::path& file)
{
    heif_context* context = heif_context_alloc();
    // Stays empty until the image has decoded, so readable metadata alone does not count as
    // success.
    std::optional<FileFacts> result;
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, file.c_str(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        FileFacts facts;
        facts.width = heif_image_handle_get_width(handle);
        facts.height = heif_image_handle_get_height(handle);
        facts.bitsPerChannel = heif_image_handle_get_luma_bits_per_pixel(handle);
        facts.channels = heif_image_handle_has_alpha_channel(handle) ? 4 : 3;
        const std::size_t profileSize = heif_image_handle_get_raw_color_profile_size(handle);
        facts.iccProfile.resize(profileSize);
        if (profileSize > 0)
            heif_image_handle_get_raw_color_profile(handle, facts.iccProfile.data());
        heif_item_id id = 0;
        // Asks for at most one ID; further EXIF blocks are ignored.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
            std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle, id));
            heif_image_handle_get_metadata(handle, id, block.data());
            // The block starts with the big-endian offset of the TIFF header after these 4 bytes.
            if (block.size() > 4) {
                // For example, the bytes 0, 0, 0, 6 skip a six-byte "Exif\0\0" prefix, so the TIFF
                // header is taken from index 10.
                const std::size_t offset = (std::size_t(block[0]) << 24) | (block[1] << 16) | (block[2] << 8) | block[3];
                // An offset at or past the end leaves the EXIF empty.
                if (4 + offset < block.size())
                    facts.exif.assign(block.begin() + 4 + long(offset), block.end());
            }
        }
        // Only the first "mime" item is looked at, and its content type must be that of XMP.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "mime", &id, 1) == 1
            && std::string_view(heif_image_handle_get_metadata_content_type(handle, id)) == "application/rdf+xml") {
            facts.xmp.resize(heif_image_handle_get_metadata_size(handle, id));
            heif_image_handle_get_metadata(handle, id, facts.xmp.data());
        }
        // The image must decode, not only its header be readable.
        heif_image* image = nullptr;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code == heif_error_Ok)
            result = facts;
        heif_image_release(image);
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return result;
}

QImage heicPixels(const std::filesystem::path& file)
{
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    QImage pixels;
    if (heif_context_read_from_file(context, file.c_str(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
        && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code == heif_error_Ok) {
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        // The QImage constructor only wraps the decoder's buffer, with rows `stride` bytes apart.
        // The deep copy is needed because that buffer is freed just below.
        pixels = QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
    }
    // Reached on every path; stages that were not reached leave their pointers null.
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return pixels;
}

std::vector<std::string> pngChunkTypes(const std::filesystem::path& file)
{
    const auto bytes = fileBytes(file);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        return {};
    std::vector<std::string> types;
    // Each chunk: a big-endian length, the type, the data and a CRC.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = (std::size_t(bytes[at]) << 24) | (std::size_t(bytes[at + 1]) << 16)
            | (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // The 12 bytes are length, type and CRC. IHDR at 8 with 13 data bytes puts the next chunk
        // at 33.
        at += 12 + length;
    }
    return types;
}

std::string profileDescription(const std::vector<std::uint8_t>& profile)
{
    cmsHPROFILE opened = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    if (opened == nullptr)
        return {};
    // Starts empty, so a failed lookup returns an empty string; longer descriptions are cut to
    // fit.
    char text[256] = "";
    cmsGetProfileInfoASCII(opened, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(opened);
    return text;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so sorting makes comparisons repeatable. The order
    // is bytewise: capitals come before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<FileFacts> readWritten(const std::filesystem::path& file, exporting::ExportFormat format)
{
    switch (format) {
    case exporting::ExportFormat::jpeg: return readJpeg(file);
    case exporting::ExportFormat::heic: return readHeic(file);
    case exporting::ExportFormat::tiff: return readTiff(file);
    case exporting::ExportFormat::png: return readPng(file);
    }
    // Reached only for a value outside the four enumerators above.
    return std::nullopt;
}

} // namespace export_test

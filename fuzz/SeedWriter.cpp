// fuzz_seed_writer OUTPUT TESTDATA: writes small seed inputs for the fuzz targets into
// OUTPUT/<target>/. Photos of the shared test data are far too large to fuzz well; small files
// in each format, with the real photos' EXIF and ICC blocks, reach the same parsing code at a
// fraction of the cost. Built by the normal build (it uses the export writer and the tests'
// DNG writer); scripts/fuzz runs it.
#include "export/ExportWriter.h"
#include "pipeline/analysis/AnalysisFile.h"
#include "pipeline/io/ExifReader.h"
#include "pipeline/io/FileBytes.h"
#include "pipeline/io/JpegHeader.h"
#include "support/DngWriter.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

bool writeBytes(const fs::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void appendSegment(Bytes& out, std::uint8_t marker, std::string_view tag, std::span<const std::uint8_t> payload)
{
    const std::size_t length = 2 + tag.size() + payload.size();
    out.insert(out.end(), {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
    out.insert(out.end(), tag.begin(), tag.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

/// A small JPEG made of a camera photo's EXIF block and ICC profile and, as its image, the
/// photo's own EXIF thumbnail. Nothing when the photo has no thumbnail or the blocks are too
/// long for one segment.
std::optional<Bytes> thumbnailJpeg(const fs::path& photo)
{
    const auto bytes = pipeline::io::readWholeFile(photo);
    if (!bytes)
        return std::nullopt;
    const auto header = pipeline::io::readJpegHeader(*bytes);
    const auto exif = pipeline::io::readExif(header.exif);
    if (exif.thumbnailLength < 4 || header.exif.size() > 65000 || header.iccProfile.size() > 65000)
        return std::nullopt;
    Bytes out{0xFF, 0xD8};
    appendSegment(out, 0xE1, std::string_view("Exif\0\0", 6), header.exif);
    if (!header.iccProfile.empty())
        appendSegment(out, 0xE2, std::string_view("ICC_PROFILE\0\1\1", 14), header.iccProfile);
    const auto thumbnail = header.exif.subspan(exif.thumbnailOffset, exif.thumbnailLength);
    out.insert(out.end(), thumbnail.begin() + 2, thumbnail.end()); // after its start-of-image marker
    return out;
}

void writeJpegSeeds(const fs::path& output, const fs::path& testdata)
{
    for (const auto& entry : fs::directory_iterator(testdata / "jpeg")) {
        if (const auto jpeg = thumbnailJpeg(entry.path()))
            writeBytes(output / entry.path().filename(), *jpeg);
    }
}

/// A gradient photo of the given size, written as `format` with the metadata of `source`.
void writeExported(const fs::path& file, exporting::ExportFormat format, int width, int height, const fs::path& source)
{
    auto photo = exporting::RenderedPhoto::make(width, height, exporting::OutputSpace::sRGB);
    if (!photo)
        return;
    for (int y = 0; y < height; ++y) {
        auto row = photo->row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = std::uint16_t(65535 * x / width);
            row[4 * x + 1] = std::uint16_t(65535 * y / height);
            row[4 * x + 2] = std::uint16_t(65535 * (x + y) / (width + height));
        }
    }
    exporting::ExportJob job;
    job.source = source;
    job.output = file;
    job.format = format;
    job.replace = true;
    if (auto written = exporting::writeExport(*photo, job); !written)
        std::fprintf(stderr, "fuzz_seed_writer: %s not written\n", file.c_str());
}

void writeBitmapSeeds(const fs::path& output, const fs::path& testdata)
{
    using exporting::ExportFormat;
    const fs::path sources[] = {testdata / "jpeg/canon_sx60hs_rot90.jpg", testdata / "tiff/fujifilm_mx2900.tif",
                                testdata / "heic/apple_iphone13promax_rot90.heic"};
    const struct {
        ExportFormat format;
        const char* folder;
    } formats[] = {{ExportFormat::png, "image_png"}, {ExportFormat::tiff, "image_tiff"},
                   {ExportFormat::heic, "image_heif"}, {ExportFormat::jpeg, "image_jpeg"}};
    for (const auto& [format, folder] : formats) {
        int index = 0;
        for (const fs::path& source : sources) {
            const std::string name = "exported-" + std::to_string(index++) + "." + std::string(fileExtension(format));
            writeExported(output / folder / name, format, 24 + 7 * index, 16 + 3 * index, source);
        }
    }
    // PNG layouts the exporter never writes: grey, palette, 8-bit with alpha.
    QImage image(19, 13, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 13, y * 19, 128, 64 + x * 10));
    }
    image.save(QString::fromStdString((output / "image_png/rgba8.png").string()));
    image.convertToFormat(QImage::Format_Grayscale8).save(QString::fromStdString((output / "image_png/grey8.png").string()));
    image.convertToFormat(QImage::Format_Grayscale16).save(QString::fromStdString((output / "image_png/grey16.png").string()));
    image.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString((output / "image_png/palette.png").string()));
}

void writeDngSeeds(const fs::path& output)
{
    using testing_support::DngSpec;
    DngSpec plain;
    DngSpec turned{.width = 33, .height = 17, .orientation = 6, .baselineExposure = 0.5};
    DngSpec twelveBit{.width = 16, .height = 16, .illuminantKelvin = 3000, .blackLevel = 0, .whiteLevel = 4095};
    DngSpec mirrored{.width = 40, .height = 8, .orientation = 2, .exposureScale = 0.25};
    testing_support::writeBayerDng(output / "plain.dng", plain);
    testing_support::writeBayerDng(output / "turned.dng", turned);
    testing_support::writeBayerDng(output / "twelve-bit.dng", twelveBit);
    testing_support::writeBayerDng(output / "mirrored.dng", mirrored);
}

void writeAnalysisSeeds(const fs::path& output)
{
    std::vector<pipeline::Rgba> pixels(4 * 3, pipeline::Rgba{0.25f, 0.5f, 0.75f, 1});
    const auto map = pipeline::makeAnalysisMap(pixels, 4, 3, false);
    const auto dataMap = pipeline::makeAnalysisMap(std::vector<pipeline::Rgba>(2, pipeline::Rgba{}), 2, 1, true);
    const pipeline::AnalysisRecord records[] = {
        {{}, {1.0f, -2.5f}},
        {{map}, {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}},
        {{std::nullopt, map, dataMap}, {0.0f}},
    };
    int index = 0;
    for (const auto& record : records) {
        const auto bytes = pipeline::encodeAnalysisFile("fuzz", record);
        if (bytes)
            writeBytes(output / ("record-" + std::to_string(index++) + ".bin"), Bytes(bytes->begin(), bytes->end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seed_writer OUTPUT TESTDATA\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv); // the export writer draws with QPainter
    const fs::path output = argv[1];
    const fs::path testdata = argv[2];
    for (const char* folder : {"image_jpeg", "image_png", "image_tiff", "image_heif", "raw_dng", "analysis_file"})
        fs::create_directories(output / folder);
    writeJpegSeeds(output / "image_jpeg", testdata);
    writeBitmapSeeds(output, testdata);
    writeDngSeeds(output / "raw_dng");
    writeAnalysisSeeds(output / "analysis_file");
    return 0;
}

// Measures the lossy export encoders against the pixels they were given:
//   heic_quality [--jpeg Q,…] [--heic Q,…|mapped] [--preset P,…] [--chroma 420|444|both]
//                [--option name=value]… [--runs N] PNG…
// Each PNG is a 16-bit render from `vellomarine --render IN OUT.png '{}' 0`, i.e. the pixels an
// export hands its encoder. For each photo every JPEG quality (our JPEG encoder's 0…100 scale) and
// every HEIC encoder quality (libheif's scale) × preset × chroma is encoded, decoded and compared
// (or, with "--heic mapped", each JPEG quality's HEIC as an export makes it),
// with the 8-bit pixels the encoder saw. Prints one tab-separated row per encoding: photo, format,
// setting, bytes, bits per pixel, SSIM of luma, mean SSIM of R, G and B, PSNR of RGB in dB, and the
// median encoding time in ms of N runs (default 1), wall and CPU (all threads).
#include "export/RenderedPhoto.h"
#include "export/detail/Encoders.h"

#include <QImage>
#include <QImageReader>

#include <libheif/heif.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using exporting::detail::EncodedFile;
using exporting::detail::HeicTuning;

using Pixels = std::vector<std::uint8_t>; // 8-bit RGB, rows packed

// What one command line asks for. A list option replaces its default list as a whole, so with
// "--jpeg 80" only quality 80 is measured; `x265` and `photos` start empty and grow with each
// argument.
struct Options {
    std::vector<int> jpegQualities{60, 75, 85, 92, 95};
    std::vector<int> heicQualities{30, 40, 50, 60, 70};
    bool mapped = false; ///< HEIC as the export encodes it at each JPEG quality
    std::vector<std::string> presets{"medium"};
    // One entry per chroma format to try: false is 4:2:0, true is 4:4:4.
    std::vector<bool> fullChroma{false};
    std::vector<std::pair<std::string, std::string>> x265;
    int runs = 1;
    std::vector<std::string> photos;
};

// Cuts at commas. An empty text gives an empty list, "a,,b" gives an empty middle part, and a
// comma at the very end adds nothing.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    return parts;
}

// Reads a comma-separated list such as "60,75". std::stoi throws on a part that does not start
// with a number, and nothing here catches it.
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> values;
    for (const std::string& part : split(text))
        values.push_back(std::stoi(part));
    return values;
}

// Reads the arguments left to right; an option that takes a value consumes the next argument
// through ++i. Empty means the usage text should be shown: no photo was named, an option is
// unknown, or a value is missing.
std::optional<Options> parse(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Without a following argument none of the value options match, so a trailing "--runs"
        // falls through to the "--" branch and is refused instead of reading past argv. The test
        // for "mapped" has to come before the plain --heic branch, which would hand that word to
        // std::stoi.
        const bool hasValue = i + 1 < argc;
        if (arg == "--jpeg" && hasValue)
            options.jpegQualities = numbers(argv[++i]);
        else if (arg == "--heic" && hasValue && std::string(argv[i + 1]) == "mapped")
            options.mapped = true, ++i;
        else if (arg == "--heic" && hasValue)
            options.heicQualities = numbers(argv[++i]);
        else if (arg == "--preset" && hasValue)
            options.presets = split(argv[++i]);
        else if (arg == "--chroma" && hasValue) {
            const std::string value = argv[++i];
            options.fullChroma = value == "both" ? std::vector<bool>{false, true} : std::vector<bool>{value == "444"};
        } else if (arg == "--option" && hasValue) {
            const std::string value = argv[++i];
            // Only the first '=' separates, so the value may itself contain more of them.
            const auto equals = value.find('=');
            if (equals == std::string::npos)
                return std::nullopt;
            options.x265.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg == "--runs" && hasValue)
            options.runs = std::max(1, std::stoi(argv[++i]));
        else if (arg.starts_with("--"))
            return std::nullopt;
        else
            options.photos.push_back(arg);
    }
    // Photos are the one thing without a default.
    if (options.photos.empty())
        return std::nullopt;
    return options;
}

// Decodes to packed RGB in the layout of `Pixels`, so that the result can be compared with the
// reference byte by byte. Empty when the decoder reports an error.
std::optional<Pixels> decodeJpeg(const EncodedFile& file, int width, int height)
{
    tjhandle decompressor = tjInitDecompress();
    Pixels rgb(std::size_t(width) * std::size_t(height) * 3);
    // A pitch of 0 tells TurboJPEG that rows are packed, width × 3 bytes each. The accurate DCT
    // keeps the decoder's own rounding from adding to the loss being measured.
    const int status = tjDecompress2(decompressor, file.data(), file.size(), rgb.data(), width, 0, height, TJPF_RGB,
                                     TJFLAG_ACCURATEDCT);
    // Destroyed before the status is looked at, so both ways out release it.
    tjDestroy(decompressor);
    if (status != 0)
        return std::nullopt;
    return rgb;
}

// The HEIC counterpart of decodeJpeg. Every step must succeed and the picture must have the
// expected size; otherwise the result stays empty.
std::optional<Pixels> decodeHeic(const EncodedFile& file, int width, int height)
{
    heif_context* context = heif_context_alloc();
    // Both pointers start null because the chain below stops at its first failure, while the
    // releases at the end run either way.
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    std::optional<Pixels> result;
    // The context reads straight from `file`, which therefore has to stay alive until
    // heif_context_free. The size comparisons at the end of the chain guard the row copy, which
    // takes width and height from the caller.
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
        && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code == heif_error_Ok
        && heif_image_get_width(image, heif_channel_interleaved) == width
        && heif_image_get_height(image, heif_channel_interleaved) == height) {
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        Pixels rgb(std::size_t(width) * std::size_t(height) * 3);
        // libheif may pad its rows, so `stride` can exceed width × 3. Copying row by row drops the
        // padding that `Pixels` does not have.
        for (int y = 0; y < height; ++y)
            std::memcpy(&rgb[std::size_t(y) * std::size_t(width) * 3], plane + std::size_t(y) * std::size_t(stride), std::size_t(width) * 3);
        result = std::move(rgb);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return result;
}

// One plane of a picture as floats: a colour channel, or luma with BT.601 weights.
using Plane = std::function<float(const Pixels&, std::size_t pixel)>;

// `i` counts pixels, not bytes. The weights add up to 1, so a grey of 128 keeps a luma of 128 and
// the 0…255 range that the SSIM constants assume.
float luma(const Pixels& rgb, std::size_t i)
{
    return 0.299f * rgb[3 * i] + 0.587f * rgb[3 * i + 1] + 0.114f * rgb[3 * i + 2];
}

// Mean SSIM over 8 × 8 windows placed every 4 pixels (the windowing x264 and x265 report with).
double ssim(const Pixels& a, const Pixels& b, int width, int height, const Plane& plane)
{
    // The usual SSIM constants for a peak of 255, about 6.5 and 58.5. They keep the quotient
    // defined where a window is black or flat in both pictures.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    // Only whole windows count. A height of 18 gives (18 − 8) / 4 + 1 = 3 rows of windows,
    // starting at 0, 4 and 8, and the last two pixel rows are left out. Both sides must be at
    // least 8 pixels.
    const int rows = (height - 8) / 4 + 1;
    const int columns = (width - 8) / 4 + 1;
    const double sum = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows), 0.0,
        [&](const tbb::blocked_range<int>& range, double total) {
            for (int wy = range.begin(); wy != range.end(); ++wy) {
                for (int wx = 0; wx < columns; ++wx) {
                    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
                    for (int y = 4 * wy; y < 4 * wy + 8; ++y) {
                        for (int x = 4 * wx; x < 4 * wx + 8; ++x) {
                            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
                            const double va = plane(a, i), vb = plane(b, i);
                            sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
                        }
                    }
                    const double ma = sa / 64, mb = sb / 64;
                    // Variance as the mean of squares less the square of the mean, and the
                    // covariance likewise, so one pass over the 64 pixels is enough. Flat windows
                    // of 100 and 110 have none of the three, which leaves (22000 + c1) / (22100 +
                    // c1), about 0.995.
                    const double va = saa / 64 - ma * ma, vb = sbb / 64 - mb * mb, cov = sab / 64 - ma * mb;
                    total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
                }
            }
            return total;
        },
        std::plus<>());
    return sum / (double(rows) * double(columns));
}

// Takes the error over all bytes of the three channels together; both pictures must have the same
// size. An error of 1 in every byte gives a mean square of 1 and 48.13 dB.
double psnr(const Pixels& a, const Pixels& b)
{
    const double squares = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, a.size()), 0.0,
        [&](const tbb::blocked_range<std::size_t>& range, double total) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const double d = double(a[i]) - double(b[i]);
                total += d * d;
            }
            return total;
        },
        std::plus<>());
    const double mse = squares / double(a.size());
    // Identical pictures would give infinity; 99 stands for them in the table.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The outcome of `timed`: the file of the last run with the median times of all runs.
struct Measured {
    EncodedFile file;
    double milliseconds = 0;    ///< wall time
    double cpuMilliseconds = 0; ///< over all threads: steadier than wall time on a busy machine
};

// User plus system time of the whole process so far, so the difference of two readings includes
// the encoder's worker threads and can exceed the wall time.
double processCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs `encode` `runs` times, at least once, and keeps the medians. The first failure is printed
// and ends the measurement without a result, so the caller prints no row for that setting.
template <typename Encode>
std::optional<Measured> timed(int runs, const Encode& encode)
{
    std::vector<double> times, cpuTimes;
    Measured result;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMilliseconds();
        auto file = encode();
        cpuTimes.push_back(processCpuMilliseconds() - cpuStart);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!file) {
            std::fprintf(stderr, "encoding failed: %s\n", file.error().c_str());
            return std::nullopt;
        }
        result.file = std::move(*file);
    }
    // Wall and CPU times are sorted separately, so the two medians may come from different runs.
    // With an even count the upper middle one is taken: the third of four.
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    result.milliseconds = times[times.size() / 2];
    result.cpuMilliseconds = cpuTimes[cpuTimes.size() / 2];
    return result;
}

// Prints one row. The ten fields must stay in the order of the header line that main prints; a
// file that could not be decoded gets a short row instead.
void report(const std::string& photo, const char* format, const std::string& setting, const Measured& measured,
            const Pixels& reference, const std::optional<Pixels>& decoded, int width, int height)
{
    if (!decoded) {
        std::printf("%s\t%s\t%s\tdecode failed\n", photo.c_str(), format, setting.c_str());
        return;
    }
    const Plane channel[3] = {[](const Pixels& p, std::size_t i) { return float(p[3 * i]); },
                              [](const Pixels& p, std::size_t i) { return float(p[3 * i + 1]); },
                              [](const Pixels& p, std::size_t i) { return float(p[3 * i + 2]); }};
    double rgbSsim = 0;
    for (const Plane& plane : channel)
        rgbSsim += ssim(reference, *decoded, width, height, plane) / 3;
    std::printf("%s\t%s\t%s\t%zu\t%.3f\t%.4f\t%.4f\t%.2f\t%.0f\t%.0f\n", photo.c_str(), format, setting.c_str(),
                measured.file.size(), 8.0 * double(measured.file.size()) / (double(width) * double(height)),
                ssim(reference, *decoded, width, height, luma), rgbSsim, psnr(reference, *decoded), measured.milliseconds,
                measured.cpuMilliseconds);
    // Rows appear as they are measured even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

// Measures one photo: the JPEG qualities first, then either the matching HEIC after each of them
// (mapped) or the grid of presets, chroma formats and qualities.
void measurePhoto(const std::string& path, const Options& options)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAllocationLimit(0); // a 24 MP 16-bit render is above Qt's default limit
    const QImage image = reader.read();
    const auto photo = exporting::RenderedPhoto::fromImage(image, exporting::OutputSpace::sRGB);
    if (!photo) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return;
    }
    const int width = photo->width(), height = photo->height();
    const std::string name = std::filesystem::path(path).stem().string();
    const Pixels reference = exporting::detail::eightBitRgb(*photo);
    const std::vector<std::uint8_t> noProfile;
    const exporting::ExportMetadata noMetadata;
    for (const int quality : options.jpegQualities) {
        // The division has to be in floating point: 85 becomes 0.85, while 85 / 100 would be 0.
        const exporting::detail::EncodeInput input{*photo, noProfile, noMetadata, quality / 100.0};
        const auto measured = timed(options.runs, [&] { return exporting::detail::encodeJpeg(input); });
        if (measured)
            report(name, "jpeg", "q" + std::to_string(quality), *measured, reference, decodeJpeg(measured->file, width, height), width, height);
        if (!options.mapped)
            continue;
        const HeicTuning tuning = exporting::detail::heicTuning(quality / 100.0);
        const auto heic = timed(options.runs, [&] { return exporting::detail::encodeHeic(input, tuning); });
        // Shows the encoder quality that the mapping chose, not the JPEG quality it came from; the
        // JPEG row just before tells that one.
        const std::string setting = "q" + std::to_string(tuning.quality) + " " + tuning.preset + (tuning.fullChroma ? " 444" : " 420");
        if (heic)
            report(name, "heic", setting, *heic, reference, decodeHeic(heic->file, width, height), width, height);
    }
    // The grid options, --preset, --chroma, --option and a list of HEIC qualities, have no effect
    // on a mapped run.
    if (options.mapped)
        return;
    // One input serves the whole grid; what differs between its rows is the tuning. Two presets
    // with both chroma formats and the five default qualities make 20 rows, and three runs each
    // make 60 encodings.
    const exporting::detail::EncodeInput input{*photo, noProfile, noMetadata, 0.85};
    for (const std::string& preset : options.presets) {
        for (const bool full : options.fullChroma) {
            for (const int quality : options.heicQualities) {
                HeicTuning tuning{quality, preset, full, options.x265};
                const auto measured = timed(options.runs, [&] { return exporting::detail::encodeHeic(input, tuning); });
                // The --option pairs are not part of the setting, so outputs made with different
                // ones look alike in this column.
                const std::string setting = "q" + std::to_string(quality) + " " + preset + (full ? " 444" : " 420");
                if (measured)
                    report(name, "heic", setting, *measured, reference, decodeHeic(measured->file, width, height), width, height);
            }
        }
    }
}

} // namespace

// Exits 2 on a bad command line, before anything reaches standard output. A photo that cannot be
// read or encoded is only reported on standard error, and the exit code is still 0.
int main(int argc, char* argv[])
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: heic_quality [--jpeg Q,…] [--heic Q,…] [--preset P,…] [--chroma 420|444|both] "
                             "[--option name=value]… [--runs N] PNG…\n");
        return 2;
    }
    // Paired with heif_deinit below, around every HEIC encoding and decoding.
    heif_init(nullptr);
    std::printf("photo\tformat\tsetting\tbytes\tbpp\tssimY\tssimRGB\tpsnrRGB\tms\tcpu_ms\n");
    for (const std::string& photo : options->photos)
        measurePhoto(photo, *options);
    heif_deinit();
    return 0;
}

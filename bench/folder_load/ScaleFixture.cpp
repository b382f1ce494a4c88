/*
 * Builds the folders in layers on disk: the template JPEGs first, then numbered folders linked to
 * them or copied from them, cycling through the templates by index. Results outlive the process,
 * so a later run finds finished files by name and skips the work; within a process, function-local
 * statics hold the template paths and bytes. Both folder makers and photoFiles take their names
 * from nameAt, which lets callers list a folder without scanning it.
 */
#include "ScaleFixture.h"

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace scale_fixture {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// A gradient with fine noise: it compresses to about what a 1.2 MP camera JPEG weighs.
std::string photoPixelsAsJpeg(unsigned seed)
{
    std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 3);
    // Unsigned arithmetic wraps by definition, so a given seed yields the same pixels on each run.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the noise runs from -16 to 15. The clamps below
            // keep it in a byte: at x = 0 a noise of -16 becomes 0.
            const int noise = int(state >> 27) - 16;
            unsigned char* p = &pixels[(std::size_t(y) * kWidth + x) * 3];
            p[0] = static_cast<unsigned char>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp(y * 255 / kHeight + noise, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(128 + noise, 0, 255));
        }
    }
    tjhandle handle = tjInitCompress();
    // A null buffer with size 0 makes TurboJPEG allocate the output, so it has to be released with
    // tjFree, after the bytes are copied out.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// Returns only once the data has reached the disk; a failed open, a short write or a failed sync
// throws.
void writeSynced(const fs::path& file, const std::string& bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fdatasync(fd) != 0)
        throw std::runtime_error("cannot write " + file.string());
    ::close(fd);
}

// Zero padding makes name order equal index order up to index 99999.
fs::path nameAt(const fs::path& folder, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", index);
    return folder / name;
}

/// "YYYY:MM:DD HH:MM:SS", one per index, an hour and a bit apart from 2010 on.
std::string dateText(int index)
{
    // Index 0 gives 2010:01:01 00:00:00 and index 1 gives 2010:01:01 01:00:07. gmtime_r keeps the
    // text independent of the machine's time zone.
    const std::time_t seconds = 1262304000 + std::time_t(index) * 3607;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

struct Template {
    std::string bytes;
    std::string date; ///< the capture date text as stored, empty when none
};

// Holds each template in memory with its date, so distinctFolder reads it from disk once however
// many copies it makes.
const std::vector<Template>& templateBytes()
{
    static const std::vector<Template> loaded = [] {
        std::vector<Template> result;
        for (const fs::path& file : templates()) {
            auto image = Exiv2::ImageFactory::open(file.string());
            image->readMetadata();
            const auto date = image->exifData().findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
            result.push_back({readBytes(file), date == image->exifData().end() ? "" : date->toString()});
        }
        return result;
    }();
    return loaded;
}

bool isComplete(const fs::path& folder, int count) { return fs::exists(nameAt(folder, count - 1)); }

} // namespace

const fs::path& root()
{
    static const fs::path path = fs::temp_directory_path() / "vellomarine-folder-scale";
    return path;
}

const std::vector<fs::path>& templates()
{
    static const std::vector<fs::path> made = [] {
        const fs::path folder = root() / "Templates";
        fs::create_directories(folder);
        std::vector<fs::path> sources;
        for (const auto& entry : fs::directory_iterator("../shared/testdata/jpeg"))
            sources.push_back(entry.path());
        // Directory order is unspecified. Sorting ties each source to a fixed index, which seeds
        // its noise and decides which numbered photos use it.
        std::sort(sources.begin(), sources.end());
        std::vector<fs::path> files;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const fs::path target = folder / sources[i].filename();
            files.push_back(target);
            if (fs::exists(target))
                continue;
            // The JPEG is built under another name and renamed once its EXIF block is in, so an
            // existing target is a finished template even if an earlier run was interrupted.
            const fs::path partial = folder / ("partial-" + sources[i].filename().string());
            writeSynced(partial, photoPixelsAsJpeg(unsigned(i)));
            auto source = Exiv2::ImageFactory::open(sources[i].string());
            source->readMetadata();
            auto image = Exiv2::ImageFactory::open(partial.string());
            image->setExifData(source->exifData());
            image->writeMetadata();
            fs::rename(partial, target);
        }
        return files;
    }();
    return made;
}

fs::path linkedFolder(int count)
{
    const fs::path folder = root() / ("Linked-" + std::to_string(count));
    if (isComplete(folder, count))
        return folder;
    // Leftovers of an interrupted run must go, because create_hard_link throws when the name
    // exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto& sources = templates();
    // Ascending order matters here: isComplete looks for the last name alone, and that link is
    // made after the others.
    for (int i = 0; i < count; ++i)
        fs::create_hard_link(sources[std::size_t(i) % sources.size()], nameAt(folder, i));
    return folder;
}

fs::path distinctFolder(int count)
{
    const fs::path folder = root() / ("Distinct-" + std::to_string(count));
    if (isComplete(folder, count))
        return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto& sources = templateBytes();
    // Written by a few threads: each copy is synced so that it can later be evicted.
    const unsigned writers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Each writer takes its own stripe of indices, so no two write the same file: with
            // four writers, writer 1 makes 1, 5, 9 and so on.
            for (int i = int(w); i < count; i += int(writers)) {
                const Template& source = sources[std::size_t(i) % sources.size()];
                std::string bytes = source.bytes;
                if (!source.date.empty()) {
                    const std::string date = dateText(i);
                    // Every occurrence is replaced, since other EXIF date fields may hold the same
                    // text. Nineteen characters overwrite nineteen, so the offsets inside the EXIF
                    // block stay valid.
                    for (auto at = bytes.find(source.date); at != std::string::npos;
                         at = bytes.find(source.date, at + date.size()))
                        bytes.replace(at, date.size(), date);
                }
                writeSynced(nameAt(folder, i), bytes);
            }
        });
    }
    // Destroying the jthreads joins them, so the folder is returned only after the writers end and
    // while the locals they capture by reference still exist.
    threads.clear();
    return folder;
}

// Builds the names without looking at the disk, so count should be the one the folder was made
// with.
std::vector<fs::path> photoFiles(const fs::path& folder, int count)
{
    std::vector<fs::path> files;
    files.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        files.push_back(nameAt(folder, i));
    return files;
}

// A file that cannot be opened is skipped. Offset 0 with length 0 means the whole file.
void evictFromPageCache(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

std::string machineLine()
{
    double load[3] = {};
    // getloadavg returns how many samples it filled in; with fewer than three, all are shown as
    // -1.0.
    if (::getloadavg(load, 3) != 3)
        load[0] = load[1] = load[2] = -1;
    char text[96];
    std::snprintf(text, sizeof text, "%u cores, load %.1f %.1f %.1f", std::thread::hardware_concurrency(), load[0],
                  load[1], load[2]);
    return text;
}

} // namespace scale_fixture

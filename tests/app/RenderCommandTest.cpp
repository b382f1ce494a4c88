#include "app/RenderCommand.h"
#include "support/BindMount.h"
#include "support/DngWriter.h"
#include "support/SmallDrive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>
#include <png.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>

using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

const fs::path kJpeg = "../shared/testdata/jpeg/pentax_ist_d.jpg"; // 1536 × 1024
const fs::path kLargerJpeg = "../shared/testdata/jpeg/htc_g1_tahoe_gps.jpg"; // 2048 × 1536

struct ProgramRun {
    int status = -1;
    std::string output; ///< standard output
    std::string errors; ///< standard error
};

/// Runs the program with `arguments` (shell-quoted here) and the given environment prefix. The
/// caller's own QT_LOGGING_RULES do not reach the program unless `environment` sets them.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& environment = "")
{
    const TempFolder errorFolder;
    std::string command = "env -u QT_LOGGING_RULES " + environment + " QT_QPA_PLATFORM=offscreen '" VELLOMARINE_EXECUTABLE "'";
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>'" + (errorFolder / "stderr").string() + "'";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = testing_support::readText(errorFolder / "stderr");
    return run;
}

std::array<int, 2> jpegSize(const fs::path& file)
{
    const std::string bytes = testing_support::readText(file);
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int result = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                           &colourspace);
    tjDestroy(handle);
    return result == 0 ? std::array{width, height} : std::array{0, 0};
}

std::array<int, 2> pngSize(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {0, 0};
    const std::array size{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    return size;
}

bool startsWithJpegMarker(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[3] = {};
    in.read(reinterpret_cast<char*>(magic), 3);
    return magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
}

bool hasTemporaryFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".vellomarine-export-"))
            return true;
    }
    return false;
}

} // namespace

TEST(RenderArguments, ParseAsTheCommandLineSays)
{
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        bool renders;
        std::string recipe;
        std::optional<int> longEdge;
    };
    const Case cases[] = {
        {"input and output", {"vm", "--render", "a.dng", "b.jpg"}, true, "{}", 1600},
        {"recipe and long edge", {"vm", "--render", "a", "b", "{\"exposure\":1}", "800"}, true, "{\"exposure\":1}", 800},
        {"zero means full size", {"vm", "--render", "a", "b", "{}", "0"}, true, "{}", std::nullopt},
        {"negative means full size", {"vm", "--render", "a", "b", "{}", "-5"}, true, "{}", std::nullopt},
        {"not a number gives 1600", {"vm", "--render", "a", "b", "{}", "12px"}, true, "{}", 1600},
        {"a sign is allowed", {"vm", "--render", "a", "b", "{}", "+640"}, true, "{}", 640},
        {"two signs are not a number", {"vm", "--render", "a", "b", "{}", "+-3"}, true, "{}", 1600},
        {"one argument is incomplete", {"vm", "--render", "a"}, false, "", 1600},
        {"no render flag", {"vm", "a", "b"}, false, "", 1600},
        {"only the first flag counts", {"vm", "--render", "--render", "out.jpg"}, true, "{}", 1600},
        {"exact case only", {"vm", "--Render", "a", "b"}, false, "", 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = app::parseRenderArguments(static_cast<int>(c.argv.size()), c.argv.data());
        ASSERT_EQ(parsed.has_value(), c.renders);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->recipe, c.recipe);
        EXPECT_EQ(parsed->longEdge, c.longEdge);
    }
    const char* twice[] = {"vm", "--render", "--render", "out.jpg"};
    EXPECT_EQ(app::parseRenderArguments(4, twice)->input, "--render");
    const char* incomplete[] = {"vm", "--render", "a"};
    EXPECT_EQ(app::parseRenderArguments(3, incomplete).error(), app::NoRender::incomplete);
    const char* plain[] = {"vm", "a", "b"};
    EXPECT_EQ(app::parseRenderArguments(3, plain).error(), app::NoRender::notAsked);
}

TEST(RenderArguments, FormatsByExtensionInAnyCase)
{
    using exporting::ExportFormat;
    EXPECT_EQ(app::exportFormatForFileExtension("JPG"), ExportFormat::jpeg);
    EXPECT_EQ(app::exportFormatForFileExtension("heif"), ExportFormat::heic);
    EXPECT_EQ(app::exportFormatForFileExtension("Tif"), ExportFormat::tiff);
    EXPECT_EQ(app::exportFormatForFileExtension("png"), ExportFormat::png);
    EXPECT_FALSE(app::exportFormatForFileExtension("webp").has_value());
}

TEST(RenderCommand, RendersAJpegThenRefusesToReplaceIt)
{
    TempFolder temp;
    const fs::path output = temp / "out.jpg";
    const ProgramRun run = runProgram({"--render", kJpeg.string(), output.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("ok [0-9]+ ms\n"))) << run.output;
    EXPECT_EQ((jpegSize(output)), (std::array{1536, 1024})) << "1536 is below the 1600 long edge: no resize";

    const auto before = testing_support::readText(output);
    const ProgramRun again = runProgram({"--render", kJpeg.string(), output.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "error: The file couldn't be written. " + output.string()
                                + ": already exists (an existing file is never replaced).\n");
    EXPECT_EQ(testing_support::readText(output), before);
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

TEST(RenderCommand, OutputsFollowTheirExtensionAndLongEdge)
{
    TempFolder temp;
    // A render killed outright two days ago left this; the next render into the folder sweeps it.
    const fs::path leftover = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.png";
    testing_support::writeText(leftover, "half written");
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(48));
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> extra;
        std::array<int, 2> size;
        bool png;
        fs::path input = kJpeg;
    };
    const Case cases[] = {
        {"webp gets JPEG bytes", "a.webp", {"{}", "600"}, {600, 400}, false},
        {"zero writes full size", "b.png", {"{}", "0"}, {1536, 1024}, true},
        // A photo above 1600, so that falling back to no resize would show.
        {"not a number gives 1600", "c.jpg", {"{\"exposure\": 0.5}", "wide"}, {1600, 1200}, false, kLargerJpeg},
        {"a long edge shrinks the cropped photo", "d.jpg", {"{\"cropLeft\": 0.5}", "512"}, {384, 512}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--render", c.input.string(), (temp / c.file).string()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runProgram(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        if (c.png) {
            EXPECT_EQ(pngSize(temp / c.file), c.size);
        } else {
            EXPECT_TRUE(startsWithJpegMarker(temp / c.file));
            EXPECT_EQ(jpegSize(temp / c.file), c.size);
        }
    }
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

TEST(RenderCommand, TwoRendersOfTheSamePhotoAreTheSameBytes)
{
    // Nothing of the moment of writing (the embedded profile's date above all) goes into a file.
    TempFolder temp;
    for (const char* extension : {"png", "jpg", "tif"}) {
        SCOPED_TRACE(extension);
        std::array<std::string, 2> files;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const fs::path output = temp / ("render" + std::to_string(i) + "." + extension);
            const ProgramRun run = runProgram({"--render", kJpeg.string(), output.string(), "{}", "300"});
            ASSERT_EQ(run.status, 0) << run.output;
            files[i] = testing_support::readText(output);
        }
        EXPECT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]) << "the two files differ";
    }
}

TEST(RenderCommand, BadRecipesAndUnreadableInputsWriteNothing)
{
    TempFolder temp;
    struct Case {
        const char* name;
        std::string input;
        std::string recipe;
        std::string line;
    };
    const Case cases[] = {
        {"a JSON array", kJpeg.string(), "[1, 2]",
         "error: Recipe (third argument): The data couldn't be read because it isn't in the correct format.\n"},
        {"not JSON", kJpeg.string(), "exposure=1",
         "error: Recipe (third argument): The data couldn't be read because it isn't in the correct format.\n"},
        {"a value of the wrong type", kJpeg.string(), "{\"exposure\": \"bright\"}",
         "error: Recipe (third argument), at \"exposure\": The data couldn't be read because it isn't in the correct format.\n"},
        {"a newer process version", kJpeg.string(), "{\"processVersion\": 13}",
         "error: Recipe (third argument), at \"processVersion\": This edit needs a newer Vellomarine.\n"},
        // Meeting or crossing edges leave nothing between them (the format would keep a 2 % sliver).
        {"left and right edges cross", kJpeg.string(), "{\"cropLeft\": 0.6, \"cropRight\": 0.6}",
         "error: The recipe's crop edges overlap: cropLeft and cropRight must add up to less than 1.\n"},
        {"top and bottom edges meet", kJpeg.string(), "{\"cropTop\": 0.5, \"cropBottom\": 0.5}",
         "error: The recipe's crop edges overlap: cropTop and cropBottom must add up to less than 1.\n"},
        {"a missing input", (temp / "missing.jpg").string(), "{}",
         "error: The file couldn't be read. missing.jpg: no such file.\n"},
        {"a folder", temp.path().string(), "{}",
         "error: The file couldn't be read. " + temp.path().filename().string() + ": a folder, not a file.\n"},
        {"text named .md", "../shared/testdata/MANIFEST.md", "{}",
         "error: The file couldn't be read. MANIFEST.md: not an image format this app opens.\n"},
        {"text named .dng", (temp / "notes.dng").string(), "{}",
         "error: The file couldn't be read. notes.dng: not a RAW file this app can read.\n"},
        // A RAW mosaic other than 2 × 2 (an X-Trans-like 6 × 6 one) is not developed.
        {"a 6 x 6 mosaic", (temp / "xtrans.dng").string(), "{}",
         "error: The file couldn't be read. xtrans.dng: unsupported RAW layout: not a 2 \u00D7 2 colour mosaic.\n"},
        {"a recipe file's name", kJpeg.string(), (temp / "look.json").string(),
         "error: Recipe (third argument): The data couldn't be read because it isn't in the correct format. "
         "The recipe is JSON text, not a file name: pass the file's contents, as in \"$(cat "
             + (temp / "look.json").string() + ")\".\n"},
    };
    testing_support::writeText(temp / "notes.dng", "not a photo");
    testing_support::writeText(temp / "look.json", "{\"exposure\": 1}");
    testing_support::DngSpec xtrans;
    xtrans.width = 96;
    xtrans.height = 96;
    xtrans.cfaRepeat = 6;
    xtrans.cfaPattern = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
                         1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "xtrans.dng", xtrans));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = temp / "out.jpg";
        const ProgramRun run = runProgram({"--render", c.input, output.string(), c.recipe});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

// Paths come from scripts, where an unset variable gives an empty argument: each one, for the
// input and for the output, ends in the sentence of what failed, the path and the cause, with
// status 1 and nothing on standard error; never in an abort.
TEST(RenderCommand, EveryPathOfTheCommandLineEndsInALineNamingIt)
{
    TempFolder temp;
    const std::string strange = "caf\xE9 \xFF"; // Latin-1 bytes: no valid UTF-8
    fs::create_directories(temp / "photos");
    testing_support::writeText(temp / "notes.txt", "not a folder");
    fs::copy_file(kJpeg, temp / (strange + ".jpg"));
    const std::string out = (temp / "out.jpg").string();
    struct Case {
        const char* name;
        std::string input;
        std::string output;
        std::string line; ///< empty: the render succeeds
    };
    const std::string notRead = "error: The file couldn't be read. ";
    const std::string notWritten = "error: The file couldn't be written. ";
    const Case cases[] = {
        {"empty input", "", out, notRead + "The input path (first argument after --render) is empty.\n"},
        {"input .", ".", out, notRead + ".: a folder, not a file.\n"},
        {"input /", "/", out, notRead + "/: a folder, not a file.\n"},
        {"input a folder", (temp / "photos").string(), out, notRead + "photos: a folder, not a file.\n"},
        {"input through a missing folder", (temp / "gone/IMG_1.jpg").string(), out, notRead + "IMG_1.jpg: no such file.\n"},
        {"input through a file", (temp / "notes.txt/IMG_1.jpg").string(), out, notRead + "IMG_1.jpg: no such file.\n"},
        {"input named in invalid UTF-8", (temp / (strange + ".jpg")).string(), (temp / "from strange.jpg").string(), ""},
        {"empty output", kJpeg.string(), "", notWritten + "The output path (second argument after --render) is empty.\n"},
        {"output .", kJpeg.string(), ".", notWritten + ".: a folder, not a file.\n"},
        {"output /", kJpeg.string(), "/", notWritten + "/: a folder, not a file.\n"},
        {"output a folder", kJpeg.string(), (temp / "photos").string(),
         notWritten + (temp / "photos").string() + ": a folder, not a file.\n"},
        {"output through a missing folder", kJpeg.string(), (temp / "gone/out.jpg").string(),
         notWritten + (temp / "gone/out.jpg").string() + ": the folder " + (temp / "gone").string() + " doesn't exist.\n"},
        {"output through a file", kJpeg.string(), (temp / "notes.txt/out.jpg").string(),
         notWritten + (temp / "notes.txt/out.jpg").string() + ": " + (temp / "notes.txt").string() + " is not a folder.\n"},
        {"output named in invalid UTF-8", kJpeg.string(), (temp / (strange + " out.jpg")).string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram({"--render", c.input, c.output});
        EXPECT_EQ(run.errors, "");
        if (c.line.empty()) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_TRUE(run.output.starts_with("ok ")) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);
    }
    EXPECT_TRUE(fs::is_regular_file(temp / "from strange.jpg"));
    EXPECT_TRUE(fs::is_regular_file(temp / (strange + " out.jpg")));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(temp / "gone"));
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
    EXPECT_FALSE(hasTemporaryFiles(temp / "photos"));
}

// A refusal of the drive reaches the line with the file and the system's own words.
TEST(RenderCommand, AFullOrReadOnlyDriveIsNamedWithItsCause)
{
    TempFolder temp;
    testing_support::SmallDrive full(temp / "card", 8 * 1024);
    if (!full.active())
        GTEST_SKIP() << full.why();
    const ProgramRun run = runProgram({"--render", kJpeg.string(), (temp / "card/big.png").string(), "{}", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "error: The file couldn't be written. big.png: No space left on device.\n");
    EXPECT_FALSE(fs::exists(temp / "card/big.png"));
    EXPECT_FALSE(hasTemporaryFiles(temp / "card"));

    fs::create_directories(temp / "locked");
    testing_support::BindMount readOnly(temp / "locked", testing_support::BindMount::Access::readOnly);
    ASSERT_TRUE(readOnly.active()) << readOnly.why();
    const fs::path output = temp / "locked/out.jpg";
    const ProgramRun refused = runProgram({"--render", kJpeg.string(), output.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "error: The file couldn't be written. " + output.string() + ": Read-only file system.\n");
}

TEST(RenderCommand, WithoutAnInputAndAnOutputPrintsTheUsageAndFails)
{
    // No display: the usage comes before any window would be needed. A running copy would have
    // been handed the argument as a folder and the start counted as a success.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--render", kJpeg.string()},
                                                       std::vector<std::string>{"--render"}}) {
        SCOPED_TRACE(arguments.size());
        const ProgramRun run = runProgram(arguments, "QT_QPA_PLATFORM=none DISPLAY= WAYLAND_DISPLAY=");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "error: --render needs an input file and an output file. "
                              "Usage: vellomarine --render INPUT OUTPUT [RECIPE_JSON [LONG_EDGE]]\n");
        EXPECT_EQ(run.errors, "");
    }
}

TEST(RenderCommand, RendersAGeneratedRawFile)
{
    TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = 320;
    spec.height = 240;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "raw.dng", spec));
    const ProgramRun run = runProgram({"--render", (temp / "raw.dng").string(), (temp / "raw.jpg").string(),
                                       "{\"exposure\": 0.3, \"shadows\": 20}"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(jpegSize(temp / "raw.jpg"), (std::array{320, 240}));

    // A long edge lets the RAW develop binned at half size; the export still gets its exact size.
    const ProgramRun small = runProgram({"--render", (temp / "raw.dng").string(), (temp / "small.jpg").string(),
                                         "{\"exposure\": 0.3}", "100"});
    EXPECT_EQ(small.status, 0) << small.output;
    EXPECT_EQ(jpegSize(temp / "small.jpg"), (std::array{100, 75}));
}

TEST(RenderCommand, PrintsItsOneLineAndNothingElse)
{
    TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = 160;
    spec.height = 120;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "raw.dng", spec));
    struct Case {
        std::string input;
        std::string output;
        int status;
    };
    // Files whose metadata or structure make the libraries talk: rotated, thumbnails in IFD1, an
    // eXIf chunk after the pixels, a 16-bit grey TIFF; and an input that cannot be read.
    const Case cases[] = {
        {(temp / "raw.dng").string(), "raw.jpg", 0},
        {"../shared/testdata/heic/apple_iphone13promax_rot90.heic", "phone.png", 0},
        {"../shared/testdata/png/exif_chunk_after_idat_1x1.png", "pixel.tif", 0},
        {"../shared/testdata/tiff/dji_xt2_thermal16_gps.tiff", "thermal.heic", 0},
        {"../shared/testdata/tiff/fujifilm_mx2900.tif", "camera.tif", 0},
        {"../shared/testdata/MANIFEST.md", "text.jpg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ProgramRun run = runProgram({"--render", c.input, (temp / c.output).string(), "{}", "200"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(run.errors, "");
    }
    // Logs are silenced, not gone: the user can turn them on.
    const ProgramRun loud = runProgram({"--render", kJpeg.string(), (temp / "loud.jpg").string()},
                                       "QT_LOGGING_RULES='vellomarine.*=true'");
    EXPECT_EQ(loud.status, 0);
    EXPECT_NE(loud.errors, "");
}

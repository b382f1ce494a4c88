/*
 * Checks the `--render` command at two levels: the argument and extension parsers are called
 * directly, and renders run the built executable through a shell, so that a test sees the exit
 * status and both output streams as a script would. The render tests work in a temporary folder of
 * their own, hand argument lists to `runProgram`, and compare the returned `ProgramRun` and the
 * files left on disk with a table of expected results. Written sizes are read back through
 * libjpeg-turbo and libpng, independently of the program. Paths to the sample photos are relative,
 * so the tests have to start in a folder whose parent holds `shared`.
 */
#include "app/RenderCommand.h"
#include "export/FilePlacement.h"
#include "support/BindMount.h"
#include "support/DngWriter.h"
#include "support/ExiftoolValues.h"
#include "support/PositionlessGpsPhoto.h"
#include "support/SmallDrive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>

using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

// The long edge is below the default of 1600, so a default render keeps this size; a long edge of
// 600 gives 600 × 400, as 1024 × 600 / 1536 = 400.
const fs::path kJpeg = "../shared/testdata/jpeg/pentax_ist_d.jpg"; // 1536 × 1024
// The long edge is above 1600, so the default limit shows in the result: 1536 × 1600 / 2048 =
// 1200, hence 1600 × 1200.
const fs::path kLargerJpeg = "../shared/testdata/jpeg/htc_g1_tahoe_gps.jpg"; // 2048 × 1536

// What one run left behind. `status` stays -1 when the pipe could not be opened or the shell
// itself did not exit normally, so it can't be mistaken for an exit code, which is 0 to 255.
struct ProgramRun {
    int status = -1;
    std::string output; ///< standard output
    std::string errors; ///< standard error
};

/// Runs the program with `arguments` (shell-quoted here) and the given environment prefix, in
/// `workingFolder` when one is given. The caller's own QT_LOGGING_RULES do not reach the program
/// unless `environment` sets them.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& environment = "",
                      const fs::path& workingFolder = {})
{
    // `popen` hands back a single stream, so standard error goes to a file here and the two
    // streams can be checked apart. The folder has to live until that file has been read at the
    // end of the function.
    const TempFolder errorFolder;
    // Made absolute before the command changes folder; a relative path would otherwise be looked
    // up from `workingFolder`.
    const fs::path program = fs::absolute(VELLOMARINE_EXECUTABLE);
    std::string command = workingFolder.empty() ? std::string() : "cd '" + workingFolder.string() + "' && ";
    // `env` applies `-u` before the assignments that follow it, so a QT_LOGGING_RULES given in
    // `environment` still takes effect although the inherited one is dropped.
    command += "env -u QT_LOGGING_RULES " + environment + " QT_QPA_PLATFORM=offscreen '" + program.string() + "'";
    // Single quotes carry the double quotes and spaces of a JSON recipe through the shell
    // unchanged, and keep an empty argument as an argument of its own. An argument must not
    // contain a single quote itself.
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>'" + (errorFolder / "stderr").string() + "'";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // The default `status` of -1 tells the caller that nothing ran.
    if (!pipe)
        return run;
    std::array<char, 512> buffer{};
    // Reads up to the end of the stream, in pieces of at most 511 characters, before waiting for
    // the process: a program with much to print would otherwise block on a full pipe while
    // `pclose` waited for it.
    while (fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    // `pclose` waits for the shell to end, so the error file is complete only after this line and
    // must not be read earlier.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = testing_support::readText(errorFolder / "stderr");
    return run;
}

// Parses the header alone and decodes no pixels. A file whose header can't be parsed gives 0 × 0,
// which matches no expected size, so the caller's comparison fails without a separate check.
std::array<int, 2> jpegSize(const fs::path& file)
{
    const std::string bytes = testing_support::readText(file);
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int result = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                           &colourspace);
    // Destroyed before the result is looked at, so the handle is released on failure as well.
    tjDestroy(handle);
    return result == 0 ? std::array{width, height} : std::array{0, 0};
}

// Uses libpng's simplified interface, which wants the structure zeroed and `version` set before
// the first call. An unreadable file gives 0 × 0, as in `jpegSize`.
std::array<int, 2> pngSize(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {0, 0};
    const std::array size{static_cast<int>(image.width), static_cast<int>(image.height)};
    // Needed because the read is begun but not finished: only the header was wanted, and libpng
    // holds its reading state until the image is finished or freed.
    png_image_free(&image);
    return size;
}

// Looks at the content because the extension may say something else, as with `a.webp` below. The
// bytes are the start-of-image marker FF D8 and the FF that opens the next marker.
bool startsWithJpegMarker(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Zeroed so that a missing file or one shorter than three bytes compares as no JPEG instead of
    // reading indeterminate values.
    unsigned char magic[3] = {};
    in.read(reinterpret_cast<char*>(magic), 3);
    return magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
}

// Looks at the direct entries of `folder` only, not into subfolders. The folder must exist and be
// readable, as the iterator throws otherwise.
bool hasTemporaryFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".vellomarine-export-"))
            return true;
    }
    return false;
}

} // namespace

// Runs the parser on argument arrays shaped like those of `main`, with the program's name first.
// An omitted recipe becomes `{}` and an omitted long edge 1600, while an empty optional stands for
// full size.
TEST(RenderArguments, ParseAsTheCommandLineSays)
{
    // In rows with `renders` false, the recipe and long edge are fillers: the loop moves on before
    // comparing them.
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        bool renders;
        std::string recipe;
        std::optional<int> longEdge;
    };
    // The long edge counts only when the whole argument is a number. `12px` gives 1600 and not 12,
    // and `+-3` gives 1600 and not the full size that a plain negative number means.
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
    // The table shows only that a doubled flag parses. This pins down where the second one goes:
    // it is taken as the input path, which leaves `out.jpg` as the output.
    const char* twice[] = {"vm", "--render", "--render", "out.jpg"};
    EXPECT_EQ(app::parseRenderArguments(4, twice)->input, "--render");
    // The two refusals must stay distinct: a flag with too few paths is a mistake to report, while
    // no flag at all means that no render was asked for.
    const char* incomplete[] = {"vm", "--render", "a"};
    EXPECT_EQ(app::parseRenderArguments(3, incomplete).error(), app::NoRender::incomplete);
    const char* plain[] = {"vm", "a", "b"};
    EXPECT_EQ(app::parseRenderArguments(3, plain).error(), app::NoRender::notAsked);
}

// `heif` and `heic` share one format, and upper or mixed case makes no difference. An unknown
// extension such as `webp` gives no format here; the command itself then writes JPEG bytes, as the
// `a.webp` row further down checks.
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
    // `regex_match` has to cover the whole output, so an additional line before or after the
    // timing fails the test too.
    EXPECT_TRUE(std::regex_match(run.output, std::regex("ok [0-9]+ ms\n"))) << run.output;
    EXPECT_EQ((jpegSize(output)), (std::array{1536, 1024})) << "1536 is below the 1600 long edge: no resize";

    // Taken between the two runs, so that the comparison below catches a refusal that reports the
    // error but has already truncated or rewritten the file.
    const auto before = testing_support::readText(output);
    const ProgramRun again = runProgram({"--render", kJpeg.string(), output.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "error: The file couldn't be written. " + output.string()
                                + ": already exists (an existing file is never replaced).\n");
    EXPECT_EQ(testing_support::readText(output), before);
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

// Covers the choice of format, the resize and the sweep of old temporary files in one folder. The
// two planted names differ only in their last digit and extension, so the name pattern alone can't
// tell the render which one to delete.
TEST(RenderCommand, OutputsFollowTheirExtensionAndLongEdge)
{
    TempFolder temp;
    // A render killed outright a moment ago left this; the next render into the folder sweeps
    // it. The file of an export still running (in this process) stays.
    const fs::path leftover = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.png";
    testing_support::writeText(leftover, "half written");
    const fs::path running = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C5.jpg";
    // The result is kept in `writing` to the end of the test, so the export counts as running
    // during all the renders. These are separate processes and have to recognise the live file
    // from outside this one.
    const auto writing = exporting::createTempFile(running);
    ASSERT_TRUE(writing);
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> extra;
        // The crop comes before the resize. With `cropLeft` 0.5 the 1536 × 1024 photo becomes 768
        // × 1024, so the height is the long edge, and a limit of 512 gives 384 × 512. Resizing
        // first would give about 256 × 341.
        std::array<int, 2> size;
        bool png;
        // Rows that name no input use this photo.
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
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(running));
    // Carries the same prefix that `hasTemporaryFiles` looks for, so it has to go before the
    // folder is checked for files the renders left.
    fs::remove(running);
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

// Each pair comes from two separate processes and differs only in the output name, so a time
// stamp, a random identifier or the file's own name in the output would show as a difference.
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
        // Two empty files would compare equal, so this keeps the next check from passing on
        // nothing.
        EXPECT_FALSE(files[0].empty());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the binary contents of both
        // files on a mismatch.
        EXPECT_TRUE(files[0] == files[1]) << "the two files differ";
    }
}

// Each row expects status 1, the exact line on standard output and no output file. The recipe
// errors name the key at fault where there is one, and the input errors name the path.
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
         "error: The file couldn't be read. " + (temp / "missing.jpg").string() + ": no such file.\n"},
        {"a folder", temp.path().string(), "{}",
         "error: The file couldn't be read. " + temp.path().string() + ": a folder, not a file.\n"},
        {"text named .md", "../shared/testdata/MANIFEST.md", "{}",
         "error: The file couldn't be read. ../shared/testdata/MANIFEST.md: not an image format this app opens.\n"},
        {"text named .dng", (temp / "notes.dng").string(), "{}",
         "error: The file couldn't be read. " + (temp / "notes.dng").string() + ": not a RAW file this app can read.\n"},
        // A RAW mosaic other than 2 × 2 (an X-Trans-like 6 × 6 one) is not developed.
        {"a 6 x 6 mosaic", (temp / "xtrans.dng").string(), "{}",
         "error: The file couldn't be read. " + (temp / "xtrans.dng").string()
             + ": unsupported RAW layout: not a 2 \u00D7 2 colour mosaic.\n"},
        {"a recipe file's name", kJpeg.string(), (temp / "look.json").string(),
         "error: Recipe (third argument): The data couldn't be read because it isn't in the correct format. "
         "The recipe is JSON text, not a file name: pass the file's contents, as in \"$(cat "
             + (temp / "look.json").string() + ")\".\n"},
    };
    // The rows above hold only paths; the files behind them are made here and must be in place
    // before the loop starts.
    testing_support::writeText(temp / "notes.dng", "not a photo");
    // The contents would be a valid recipe. The row passes the file's name instead, which is not
    // JSON, and expects the longer message with the hint about `cat`.
    testing_support::writeText(temp / "look.json", "{\"exposure\": 1}");
    testing_support::DngSpec xtrans;
    xtrans.width = 96;
    xtrans.height = 96;
    // The pattern lists 36 entries for the 6 × 6 repeat, and 96 is a multiple of 6, so the mosaic
    // fills the frame with 16 whole repeats each way.
    xtrans.cfaRepeat = 6;
    xtrans.cfaPattern = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
                         1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "xtrans.dng", xtrans));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows can share one name because none of them may create it; a leftover would
        // otherwise be refused as an existing file in the next row.
        const fs::path output = temp / "out.jpg";
        const ProgramRun run = runProgram({"--render", c.input, output.string(), c.recipe});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_FALSE(hasTemporaryFiles(temp.path()));
}

// A script running many renders finds in the line the path it gave, relative or absolute, for
// the input and for the output, whatever failed: each ends in the sentence of what failed, the
// path as given and the cause, with status 1 and nothing on standard error; never in an abort.
// Paths come from scripts, where an unset variable gives an empty argument.
TEST(RenderCommand, EveryErrorLineNamesThePathAsItWasGiven)
{
    TempFolder temp;
    // The relative paths in the table are resolved here, because `runProgram` changes to this
    // folder first. That is also why the sample photo is copied in: its own relative path would
    // not resolve from here.
    const fs::path work = temp / "work"; // the folder the renders run in
    // E9 opens a three-byte sequence in UTF-8 but a space follows it, and FF occurs nowhere in
    // UTF-8. A conversion to text and back would therefore lose the name.
    const std::string strange = "caf\xE9 \xFF"; // Latin-1 bytes: no valid UTF-8
    fs::create_directories(work / "photos");
    fs::copy_file(kJpeg, work / "photo.jpg");
    fs::copy_file(kJpeg, work / (strange + ".jpg"));
    testing_support::writeText(work / "notes.txt", "not a folder");
    testing_support::writeText(work / "notes.dng", "not a photo");
    // Starts like a JPEG, so it is recognised as an image and fails only in decoding; `notes.txt`
    // is turned down a step earlier with a different message. The length is 4 marker bytes and 10
    // characters of text.
    testing_support::writeText(work / "broken.jpg", std::string("\xFF\xD8\xFF\xE0 ends here", 14));
    testing_support::writeText(work / "taken.jpg", "an earlier render");
    const std::string notRead = "error: The file couldn't be read. ";
    const std::string notWritten = "error: The file couldn't be written. ";
    struct Case {
        std::string name;
        std::string input;
        std::string output;
        std::string line; ///< empty: the render succeeds
        // Arguments after the output path, that is the recipe and long edge; the rows that need
        // neither leave this out.
        std::vector<std::string> extra = {};
    };
    // A vector, not an array as in the other tests, because the rows for permissions and drives
    // are added only where the machine allows them.
    std::vector<Case> cases = {
        {"empty input", "", "out.jpg", notRead + "The input path (first argument after --render) is empty.\n"},
        {"input .", ".", "out.jpg", notRead + ".: a folder, not a file.\n"},
        {"input /", "/", "out.jpg", notRead + "/: a folder, not a file.\n"},
        {"input a folder", "photos", "out.jpg", notRead + "photos: a folder, not a file.\n"},
        {"input a folder, absolute", (work / "photos").string(), "out.jpg",
         notRead + (work / "photos").string() + ": a folder, not a file.\n"},
        {"input missing", "missing.jpg", "out.jpg", notRead + "missing.jpg: no such file.\n"},
        {"input missing, from here", "./missing.jpg", "out.jpg", notRead + "./missing.jpg: no such file.\n"},
        {"input through a missing folder", "nothere/x.jpg", "out.jpg",
         notRead + "nothere/x.jpg: the folder nothere doesn't exist.\n"},
        {"input through a missing folder, absolute", (work / "nothere/x.jpg").string(), "out.jpg",
         notRead + (work / "nothere/x.jpg").string() + ": the folder " + (work / "nothere").string() + " doesn't exist.\n"},
        {"input through a file", "notes.txt/x.jpg", "out.jpg", notRead + "notes.txt/x.jpg: notes.txt is not a folder.\n"},
        {"input not an image", "notes.txt", "out.jpg", notRead + "notes.txt: not an image format this app opens.\n"},
        {"input corrupt", "broken.jpg", "out.jpg", notRead + "broken.jpg: the image data is damaged or ends early.\n"},
        {"input no RAW file", "../work/notes.dng", "out.jpg", notRead + "../work/notes.dng: not a RAW file this app can read.\n"},
        {"input named in invalid UTF-8", strange + ".jpg", "from strange.jpg", ""},
        {"empty output", "photo.jpg", "", notWritten + "The output path (second argument after --render) is empty.\n"},
        {"output .", "photo.jpg", ".", notWritten + ".: a folder, not a file.\n"},
        {"output /", "photo.jpg", "/", notWritten + "/: a folder, not a file.\n"},
        {"output a folder", "photo.jpg", "photos", notWritten + "photos: a folder, not a file.\n"},
        {"output existing", "photo.jpg", "taken.jpg",
         notWritten + "taken.jpg: already exists (an existing file is never replaced).\n"},
        {"output the input itself", "photo.jpg", "./photo.jpg",
         notWritten + "./photo.jpg: already exists (an existing file is never replaced).\n"},
        {"output through a missing folder", "photo.jpg", "nothere/out.jpg",
         notWritten + "nothere/out.jpg: the folder nothere doesn't exist.\n"},
        {"output through a missing folder, absolute", "photo.jpg", (work / "nothere/out.jpg").string(),
         notWritten + (work / "nothere/out.jpg").string() + ": the folder " + (work / "nothere").string() + " doesn't exist.\n"},
        {"output through a file", "photo.jpg", "notes.txt/out.jpg", notWritten + "notes.txt/out.jpg: notes.txt is not a folder.\n"},
        {"output named in invalid UTF-8", "photo.jpg", strange + " out.jpg", ""},
    };
    // Permissions bind everyone but root, who reads and writes through them.
    if (::geteuid() != 0) {
        fs::copy_file(kJpeg, work / "unreadable.jpg");
        fs::permissions(work / "unreadable.jpg", fs::perms::none);
        fs::create_directories(work / "closed");
        // Without search permission the system can't say whether a name inside exists.
        // `closed/x.jpg` is in fact absent, yet the expected cause is the denied permission and
        // not a missing file.
        fs::permissions(work / "closed", fs::perms::none);
        cases.push_back({"input unreadable", "unreadable.jpg", "out.jpg", notRead + "unreadable.jpg: Permission denied.\n"});
        cases.push_back({"input in a closed folder", "closed/x.jpg", "out.jpg", notRead + "closed/x.jpg: Permission denied.\n"});
        cases.push_back({"output in a closed folder", "photo.jpg", "closed/out.jpg", notWritten + "closed/out.jpg: Permission denied.\n"});
    }
    // A full card and a read-only drive need the right to mount; without it their rows are left out.
    testing_support::SmallDrive full(work / "card", 8 * 1024);
    if (full.active()) {
        // The recipe and the long edge of 0 are there to ask for a full-size PNG of 1536 × 1024,
        // which is too big for the small drive, so the failure comes while writing.
        cases.push_back({"output on a full drive", "photo.jpg", "card/big.png", notWritten + "card/big.png: No space left on device.\n", {"{}", "0"}});
        cases.push_back({"output on a full drive, absolute", "photo.jpg", (work / "card/big.png").string(),
                         notWritten + (work / "card/big.png").string() + ": No space left on device.\n", {"{}", "0"}});
    } else {
        std::cout << "full drive rows left out: " << full.why() << "\n";
    }
    fs::create_directories(work / "locked");
    // Like `full`, declared after `temp` in the test's own scope: both live through the loop and
    // the checks, and are destroyed before the temporary folder that contains them.
    testing_support::BindMount readOnly(work / "locked", testing_support::BindMount::Access::readOnly);
    if (readOnly.active())
        cases.push_back({"output on a read-only drive", "photo.jpg", "locked/out.jpg", notWritten + "locked/out.jpg: Read-only file system.\n"});
    else
        std::cout << "read-only rows left out: " << readOnly.why() << "\n";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--render", c.input, c.output};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runProgram(arguments, "", work);
        // Holds for successful and failed runs alike: the error line belongs on standard output.
        EXPECT_EQ(run.errors, "");
        if (c.line.empty()) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_TRUE(run.output.starts_with("ok ")) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);
    }
    // Found under the exact bytes that were passed, so the invalid UTF-8 was neither replaced nor
    // dropped. The first of these files proves the strange input name, the second the strange
    // output name.
    EXPECT_TRUE(fs::is_regular_file(work / "from strange.jpg"));
    EXPECT_TRUE(fs::is_regular_file(work / (strange + " out.jpg")));
    EXPECT_EQ(testing_support::readText(work / "taken.jpg"), "an earlier render");
    // The rows with a failing input all name this output, so one check after the loop covers them
    // together.
    EXPECT_FALSE(fs::exists(work / "out.jpg"));
    // A missing output folder is reported, not created.
    EXPECT_FALSE(fs::exists(work / "nothere"));
    EXPECT_FALSE(fs::exists(work / "card/big.png"));
    // `closed` is left out because it can't be listed at this point, and `card` is skipped where
    // it does not exist.
    for (const fs::path& folder : {work, work / "photos", work / "card"}) {
        if (!fs::is_directory(folder))
            continue;
        EXPECT_FALSE(hasTemporaryFiles(folder)) << folder;
    }
    if (::geteuid() != 0)
        fs::permissions(work / "closed", fs::perms::owner_all); // so that the folder can go
}

TEST(RenderCommand, WithoutAnInputAndAnOutputPrintsTheUsageAndFails)
{
    // No display: the usage comes before any window would be needed. A running copy would have
    // been handed the argument as a folder and the start counted as a success.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--render", kJpeg.string()},
                                                       std::vector<std::string>{"--render"}}) {
        // Prints 2 for the flag with an input alone and 1 for the bare flag.
        SCOPED_TRACE(arguments.size());
        const ProgramRun run = runProgram(arguments, "QT_QPA_PLATFORM=none DISPLAY= WAYLAND_DISPLAY=");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "error: --render needs an input file and an output file. "
                              "Usage: vellomarine --render INPUT OUTPUT [RECIPE_JSON [LONG_EDGE]]\n");
        EXPECT_EQ(run.errors, "");
    }
}

// Takes a generated mosaic through both sizes. The first render has no long edge argument and
// stays at 320 × 240, below the default 1600. The second has 100 as its limit: 240 × 100 / 320 =
// 75. The half size, 160 × 120, is still larger than that, so a final resize is needed.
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

// Guards scripts that read a single line per render: whatever the decoders and encoders have to
// say about a file must reach neither stream.
TEST(RenderCommand, PrintsItsOneLineAndNothingElse)
{
    TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = 160;
    spec.height = 120;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "raw.dng", spec));
    struct Case {
        std::string input;
        // The extensions differ on purpose, so that the JPEG, PNG, TIFF and HEIC writers all run
        // under the same check.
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
        // Counts line ends, so a second line and a last line without its newline each give a wrong
        // number. The wording is left to the tests above.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(run.errors, "");
    }
    // Logs are silenced, not gone: the user can turn them on.
    const ProgramRun loud = runProgram({"--render", kJpeg.string(), (temp / "loud.jpg").string()},
                                       "QT_LOGGING_RULES='vellomarine.*=true'");
    EXPECT_EQ(loud.status, 0);
    // The same kind of render with the log rules set has to print something; otherwise the empty
    // streams above could simply mean that the logs were gone.
    EXPECT_NE(loud.errors, "");
}

// What a script gets from --render: the GPS block of a photo taken without a fix keeps its date,
// time, altitude and direction; a GPS block of its version alone adds nothing to a TIFF; and the
// EXIF block says the written size, TIFF included.
TEST(RenderCommand, KeepsWhatTheGpsBlockSaysAndTheWrittenSize)
{
    using testing_support::exiftoolValues;
    using testing_support::valueOf;
    // An ordinary photo has values to list, so an empty answer is taken to mean that the tool
    // can't be run.
    if (exiftoolValues(kJpeg).empty())
        GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
    TempFolder temp;
    const fs::path positionless = temp / "positionless.jpg";
    ASSERT_TRUE(testing_support::writePositionlessGpsPhoto(positionless)); // 1536 × 1024
    for (const char* extension : {"jpg", "tif"}) {
        SCOPED_TRACE(extension);
        const fs::path output = temp / (std::string("kept.") + extension);
        // Shrinks 1536 × 1024 to 600 × 400, so a size copied unchanged from the source's EXIF
        // block would be caught below.
        const ProgramRun run = runProgram({"--render", positionless.string(), output.string(), "{}", "600"});
        ASSERT_EQ(run.status, 0) << run.output;
        const auto values = exiftoolValues(output);
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"GPS:GPSDateStamp", "2024:05:01"}, {"GPS:GPSTimeStamp", "10:30:15"}, {"GPS:GPSAltitude", "1.6"},
                 {"GPS:GPSAltitudeRef", "1"}, {"GPS:GPSImgDirection", "72"}, {"GPS:GPSImgDirectionRef", "T"},
                 {"ExifIFD:ExifImageWidth", "600"}, {"ExifIFD:ExifImageHeight", "400"}})
            EXPECT_EQ(valueOf(values, key), value) << key;
    }

    // The camera wrote a GPS block of its version alone: the TIFF has none, and no warning about
    // one that its source lacks.
    const fs::path versionOnly = "../shared/testdata/jpeg/canon_eos_1300d.jpg";
    const auto source = exiftoolValues(versionOnly);
    // Makes sure the sample still carries a GPS version; without it, the absence of GPS keys in
    // the output would prove nothing.
    ASSERT_EQ(valueOf(source, "GPS:GPSVersionID"), "2 3 0 0");
    const fs::path output = temp / "version-only.tif";
    const ProgramRun run = runProgram({"--render", versionOnly.string(), output.string(), "{}", "600"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto values = exiftoolValues(output);
    EXPECT_EQ(valueOf(values, "ExifIFD:ExifImageWidth"), "600");
    for (const auto& [key, value] : values) {
        EXPECT_FALSE(key.starts_with("GPS:")) << key;
        // Warnings about other matters are accepted; only one that mentions GPS fails the test.
        if (key == "Warning") {
            EXPECT_EQ(value.find("GPS"), std::string::npos) << value;
        }
    }
}

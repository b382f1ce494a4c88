#include "app/RenderCommand.h"

#include "core/Photo.h"
#include "core/RecipeJson.h"
#include "export/FilePlacement.h"
#include "export/PhotoExport.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace app {
namespace {

constexpr int kDefaultLongEdge = 1600;
constexpr double kQuality = 0.92;

std::string lowercased(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

/// A decimal integer with an optional sign and nothing else.
std::optional<long long> decimalInteger(std::string_view text)
{
    // One sign only: "+-3" is not a number.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> longEdgeFrom(std::string_view text)
{
    const auto value = decimalInteger(text).value_or(kDefaultLongEdge);
    if (value < 1)
        return std::nullopt; // no resize
    return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

std::string cannotRead(const std::string& why) { return "The file couldn't be read. " + why; }
std::string cannotWrite(const std::string& why) { return "The file couldn't be written. " + why; }

// Every line names a path as the user gave it: a script running many renders finds its own
// argument in the line, relative or not.

/// The folder `path` names as given: "." for a bare file name.
std::filesystem::path givenFolder(const std::filesystem::path& path)
{
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

std::string alreadyExists(const std::filesystem::path& output)
{
    return cannotWrite(output.string() + ": already exists (an existing file is never replaced).");
}

bool isMissingEntry(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

/// Why the folder that `path` names cannot hold it (missing, not a folder, not to be entered),
/// naming both as given ("photos/x.jpg: the folder photos doesn't exist."); nothing when it can.
std::optional<std::string> folderProblem(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const fs::path folder = givenFolder(path);
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error && !isMissingEntry(error))
        return path.string() + ": " + error.message() + ".";
    if (!fs::exists(status))
        return path.string() + ": the folder " + folder.string() + " doesn't exist.";
    if (!fs::is_directory(status))
        return path.string() + ": " + folder.string() + " is not a folder.";
    return std::nullopt;
}

/// Why the input cannot be a photo before anything is decoded, or nothing: the decoder names
/// every other fault of a file it is given.
std::optional<std::string> inputProblem(const std::filesystem::path& input)
{
    namespace fs = std::filesystem;
    if (input.empty())
        return cannotRead("The input path (first argument after --render) is empty.");
    std::error_code error;
    const fs::file_status status = fs::status(input, error);
    if (fs::is_directory(status))
        return cannotRead(input.string() + ": a folder, not a file.");
    if (fs::exists(status))
        return std::nullopt;
    if (const auto folder = folderProblem(input))
        return cannotRead(*folder);
    if (error && !isMissingEntry(error))
        return cannotRead(input.string() + ": " + error.message() + ".");
    return cannotRead(input.string() + ": no such file.");
}

/// Why nothing can be written at `output`, or nothing. Asked before the render, so that a long
/// render does not end in a refusal; the writer still checks when it moves the file into place.
std::optional<std::string> outputProblem(const std::filesystem::path& output)
{
    namespace fs = std::filesystem;
    if (output.empty())
        return cannotWrite("The output path (second argument after --render) is empty.");
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(output, error);
    if (fs::is_directory(entry))
        return cannotWrite(output.string() + ": a folder, not a file.");
    if (fs::exists(entry))
        return alreadyExists(output);
    if (const auto folder = folderProblem(output))
        return cannotWrite(*folder);
    if (error && !isMissingEntry(error))
        return cannotWrite(output.string() + ": " + error.message() + ".");
    if (const fs::path absolute = fs::absolute(output, error); error || absolute.empty())
        return cannotWrite(output.string() + ": " + error.message() + ".");
    if (::access(givenFolder(output).c_str(), W_OK | X_OK) != 0)
        return cannotWrite(output.string() + ": " + std::error_code(errno, std::generic_category()).message() + ".");
    return std::nullopt;
}

// Names the argument that failed: the decoder's own text speaks of "the data".
std::string recipeArgumentError(const core::RecipeError& error)
{
    const std::string where = error.path.empty() ? std::string() : ", at \"" + error.path + "\"";
    return "Recipe (third argument)" + where + ": " + error.message();
}

// A recipe that is no JSON but names a file: the user meant the file's contents.
std::string recipeFileHint(const std::string& recipe)
{
    std::error_code error;
    const bool namesFile = !recipe.empty() && recipe.front() != '{'
                           && (std::filesystem::is_regular_file(recipe, error) || recipe.ends_with(".json"));
    if (!namesFile)
        return {};
    return " The recipe is JSON text, not a file name: pass the file's contents, as in \"$(cat " + recipe + ")\".";
}

// Opposite crop edges that meet or cross leave no photo between them; the recipe's format would
// widen such a crop to a sliver of 2 %, which a typed recipe never means.
std::optional<std::string> overlappingCropEdges(const core::Adjustments& recipe)
{
    const auto overlap = [](const char* first, double a, const char* second, double b) -> std::optional<std::string> {
        if (a + b < 1)
            return std::nullopt;
        return std::string("The recipe's crop edges overlap: ") + first + " and " + second
            + " must add up to less than 1.";
    };
    if (auto across = overlap("cropLeft", recipe.cropLeft, "cropRight", recipe.cropRight))
        return across;
    return overlap("cropTop", recipe.cropTop, "cropBottom", recipe.cropBottom);
}

core::Photo photoFor(const std::filesystem::path& input)
{
    core::Photo photo;
    std::error_code error; // the input was checked: it is not empty
    photo.url = std::filesystem::absolute(input, error);
    photo.name = input.stem().string();
    photo.isRaw = core::isRawFileName(input);
    return photo;
}

} // namespace

std::expected<RenderArguments, NoRender> parseRenderArguments(int argc, const char* const* argv)
{
    int at = 0;
    while (at < argc && std::string_view(argv[at]) != "--render")
        ++at;
    if (at >= argc)
        return std::unexpected(NoRender::notAsked);
    if (argc - at - 1 < 2)
        return std::unexpected(NoRender::incomplete);
    RenderArguments arguments;
    arguments.input = argv[at + 1];
    arguments.output = argv[at + 2];
    if (argc - at - 1 >= 3)
        arguments.recipe = argv[at + 3];
    if (argc - at - 1 >= 4)
        arguments.longEdge = longEdgeFrom(argv[at + 4]);
    return arguments;
}

std::optional<exporting::ExportFormat> exportFormatForFileExtension(std::string_view extension)
{
    const std::string lower = lowercased(extension);
    if (lower == "jpg" || lower == "jpeg")
        return exporting::ExportFormat::jpeg;
    if (lower == "heic" || lower == "heif")
        return exporting::ExportFormat::heic;
    if (lower == "tif" || lower == "tiff")
        return exporting::ExportFormat::tiff;
    if (lower == "png")
        return exporting::ExportFormat::png;
    return std::nullopt;
}

int printRenderUsage(std::FILE* out)
{
    std::fprintf(out, "error: --render needs an input file and an output file. "
                      "Usage: vellomarine --render INPUT OUTPUT [RECIPE_JSON [LONG_EDGE]]\n");
    std::fflush(out);
    return 1;
}

int runRenderCommand(const RenderArguments& arguments, std::FILE* out)
{
    const auto fail = [out](const std::string& reason) {
        std::fprintf(out, "error: %s\n", reason.c_str());
        std::fflush(out);
        return 1;
    };
    const auto recipe = core::decodeRecipe(arguments.recipe);
    if (!recipe)
        return fail(recipeArgumentError(recipe.error()) + recipeFileHint(arguments.recipe));
    if (const auto overlap = overlappingCropEdges(recipe->sanitized()))
        return fail(*overlap);
    if (const auto problem = inputProblem(arguments.input))
        return fail(*problem);
    if (const auto problem = outputProblem(arguments.output))
        return fail(*problem);

    const auto start = std::chrono::steady_clock::now();
    exporting::PhotoExport request;
    request.photo = photoFor(arguments.input);
    request.recipe = *recipe;
    const std::string extension = arguments.output.extension().string();
    std::error_code error; // checked by `outputProblem`
    request.job.output = std::filesystem::absolute(arguments.output, error);
    request.job.format = exportFormatForFileExtension(extension.empty() ? "" : extension.substr(1))
                             .value_or(exporting::ExportFormat::jpeg);
    request.job.replace = false;
    request.job.longEdge = arguments.longEdge;
    request.job.includeMetadata = true;
    request.job.quality = kQuality;
    request.job.borderFraction = 0;
    request.job.dateStamp = exporting::DateStampStyle::none;
    request.job.isCancelled = exporting::neverCancelled;
    request.colourSpace = exporting::OutputSpace::sRGB;

    // The export names the absolute paths it was given; the line names them as the user did.
    const auto shown = [&](const std::filesystem::path& file) {
        if (file == request.photo.url)
            return arguments.input.string();
        if (file == request.job.output)
            return arguments.output.string();
        return file.string();
    };
    exporting::removeLeftoverTempFiles(request.job.output.parent_path());
    try {
        if (auto written = exporting::admitAndExport(request); !written)
            return fail(written.error().userMessage(shown));
    } catch (const std::exception& exception) {
        // No memory, or a library's fault: still one line, never an abort.
        return fail("The photo couldn't be rendered. " + arguments.input.string() + ": " + exception.what() + ".");
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(out, "ok %.0f ms\n", elapsedMs);
    std::fflush(out);
    return 0;
}

void silenceLogsUnlessAsked()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

void scriptModeGuard()
{
    if (!std::getenv("VELLOMARINE_SCRIPT"))
        return;
    std::printf("[script] FAIL: this build has no script mode; use vellomarine --render for headless renders, "
                "or the sandbox (VELLOMARINE_SANDBOX) with the test suite\n");
    std::fflush(stdout);
    std::_Exit(2);
}

} // namespace app

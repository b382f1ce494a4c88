#include "app/RenderCommand.h"

#include "core/Photo.h"
#include "core/RecipeJson.h"
#include "export/FilePlacement.h"
#include "export/PhotoExport.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>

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

bool outputExists(const std::filesystem::path& output)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(output, error));
}

std::string alreadyExists(const std::filesystem::path& output)
{
    return "The file couldn't be written: " + output.string() + " already exists (an existing file is never replaced).";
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
    photo.url = std::filesystem::absolute(input);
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
    // Checked before the render, so that a long render does not end in a refusal; the writer
    // checks again when it moves the file into place.
    if (outputExists(arguments.output))
        return fail(alreadyExists(arguments.output));

    const auto start = std::chrono::steady_clock::now();
    exporting::PhotoExport request;
    request.photo = photoFor(arguments.input);
    request.recipe = *recipe;
    const std::string extension = arguments.output.extension().string();
    request.job.output = std::filesystem::absolute(arguments.output);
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

    exporting::removeStaleTempFiles(request.job.output.parent_path());
    if (auto written = exporting::admitAndExport(request); !written) {
        // Another program may have made the file while this one rendered.
        if (written.error().exportError() == core::ExportError::writeFailed && outputExists(arguments.output))
            return fail(alreadyExists(arguments.output));
        const auto& failure = written.error();
        return fail(failure.cause().empty() ? failure.userText() : failure.userText() + " " + failure.cause() + ".");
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

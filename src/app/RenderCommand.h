#pragma once

#include "export/ExportFormat.h"

#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// `vellomarine --render INPUT OUTPUT [RECIPE_JSON [LONG_EDGE]]`, counted after the first
/// argument that is exactly "--render".
struct RenderArguments {
    std::filesystem::path input;
    std::filesystem::path output;
    std::string recipe = "{}";
    /// The long edge in pixels; none writes the full resolution.
    std::optional<int> longEdge = 1600;
};

/// Why `argv` holds no render request.
enum class NoRender {
    notAsked,   ///< no "--render": the application starts normally
    incomplete, ///< fewer than two arguments after it: see `printRenderUsage`
};

/// The render request in `argv`, or why there is none.
std::expected<RenderArguments, NoRender> parseRenderArguments(int argc, const char* const* argv);

/// For "--render" without an input and an output: prints one "error: " line with the usage to
/// `out` and returns the exit status, 1. A script that forgot an argument must not see success,
/// nor a window open in its place.
int printRenderUsage(std::FILE* out = stdout);

/// The export format an output file's extension asks for (any case): jpg/jpeg, heic/heif,
/// tif/tiff, png; nothing otherwise.
std::optional<exporting::ExportFormat> exportFormatForFileExtension(std::string_view extension);

/// Renders the photo through the export path and prints one line to `out`: "ok N ms" and
/// returns 0, or "error: " and the reason and returns 1; the reason is the export's sentence,
/// followed by the path as the arguments gave it and what was wrong with it. Needs a QCoreApplication, no display
/// (it draws no border or date stamp); never replaces an existing output.
int runRenderCommand(const RenderArguments& arguments, std::FILE* out = stdout);

/// Turns every log category off, ours and the libraries' alike, so that the render's one line
/// stands alone. A user who wants logs turns categories on through QT_LOGGING_RULES (or
/// QT_LOGGING_CONF): Qt applies those after these rules. The libraries' own warnings (exiv2,
/// libpng, libtiff, LibRaw) already reach only these categories, never stderr directly.
void silenceLogsUnlessAsked();

/// Scripted runs are not supported by this build: when VELLOMARINE_SCRIPT is present (even
/// empty), prints the "[script] FAIL:" line and ends the process with status 2.
void scriptModeGuard();

} // namespace app

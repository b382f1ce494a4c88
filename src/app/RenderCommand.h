#pragma once

#include "export/ExportFormat.h"

#include <cstdio>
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

/// The render request in `argv`, or nothing when the render mode is not asked for (no
/// "--render", or fewer than two arguments after it: the application then starts normally).
std::optional<RenderArguments> parseRenderArguments(int argc, const char* const* argv);

/// The export format an output file's extension asks for (any case): jpg/jpeg, heic/heif,
/// tif/tiff, png; nothing otherwise.
std::optional<exporting::ExportFormat> exportFormatForFileExtension(std::string_view extension);

/// Renders the photo through the export path and prints one line to `out`: "ok N ms" and
/// returns 0, or "error: " and the reason and returns 1. Needs a QCoreApplication, no display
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

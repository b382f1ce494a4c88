#pragma once

#include "ShellWindow.h"
#include "controls/WidgetHarness.h"
#include "export/ExportFormat.h"

#include <QString>

#include <filesystem>
#include <functional>

namespace export_views {
class ExportSheet;
}

namespace app_testing {

/// How long an export through the sheet may take before a test calls it a hang: a full-size
/// 8-megapixel HEIC takes about 2 s of processor time, and up to 21 s among other tests on a
/// loaded machine.
inline constexpr double kSheetExportLimitSeconds = 120;

/// Exports the selected photos of `w` as a user does: the Export… command opens the sheet, the
/// format and `folder` are chosen in it, `beforeExport` looks at the sheet as it then stands,
/// `screenshot` saves it, and a click on Export starts the export; returns when the exporter is idle and the sheet has closed. The
/// sheet's other settings stay as they are (the defaults, in a fresh program). Fails the test
/// when a step cannot be taken.
void exportThroughTheSheet(ShellWindow& w, controls::testing::VirtualTime& time, exporting::ExportFormat format,
                           const std::filesystem::path& folder, const QString& screenshot,
                           const std::function<void(export_views::ExportSheet&)>& beforeExport = {});

} // namespace app_testing

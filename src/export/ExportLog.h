#pragma once

#include "core/Date.h"

namespace exporting {

/// Where a finished export run records how many photos it wrote, for the photographer's
/// statistics. The profile implements it; the exporter is handed one when it is made.
///
/// Thread contract: called on the main thread only, once at the end of every run.
class ExportLog {
public:
    virtual ~ExportLog() = default;

    /// Records a run that wrote `photosWritten` photos, finished at `date` (wall-clock time). Every
    /// run is reported, also those that wrote nothing: a count below 1 is the log's to ignore.
    virtual void appendExportLog(int photosWritten, core::Date date) = 0;
};

/// Keeps no record: the exporter's default until the profile provides the real log.
class NoExportLog final : public ExportLog {
public:
    void appendExportLog(int, core::Date) override {}
};

} // namespace exporting

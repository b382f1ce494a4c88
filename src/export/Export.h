#pragma once

// The export subsystem: settings, output names, the file writer, the render-and-write path and
// the export run.
//
// Its namespace is `exporting`, not `export`: `export` is a reserved word of C++ (modules), so the
// subsystem cannot be named after its folder as the others are.

#include "export/DateStamp.h"
#include "export/ExportBorder.h"
#include "export/ExportFailure.h"
#include "export/ExportFormat.h"
#include "export/ExportMetadata.h"
#include "export/ExportNames.h"
#include "export/ExportSettings.h"
#include "export/ExportWriter.h"
#include "export/Exporter.h"
#include "export/PhotoExport.h"
#include "export/RenderedPhoto.h"

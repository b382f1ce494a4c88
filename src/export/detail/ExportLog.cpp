/*
 * Defines the logging category that the export code writes its messages to.
 */
#include "export/detail/ExportLog.h"

Q_LOGGING_CATEGORY(lcExport, "vellomarine.export")

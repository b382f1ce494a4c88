/*
 * Defines the logging category for messages about image files.
 */
#include "pipeline/io/detail/IoLog.h"

namespace pipeline::io {

Q_LOGGING_CATEGORY(lcImageFiles, "vellomarine.imagefiles")

} // namespace pipeline::io

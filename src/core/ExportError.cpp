/*
 * Maps each export error to a string literal, so the returned view never dangles and its data() is
 * null-terminated for ExportException::what().
 */
#include "core/ExportError.h"

namespace core {

std::string_view userText(ExportError error)
{
    switch (error) {
    case ExportError::unreadable: return "The file couldn't be read.";
    case ExportError::renderFailed: return "The photo couldn't be rendered.";
    case ExportError::writeFailed: return "The file couldn't be written.";
    }
    return "The file couldn't be read.";
}

} // namespace core

#pragma once

#include <exception>
#include <string_view>

namespace core {

/// Why reading, rendering or writing a photo failed. Carries no detail: the log line that goes
/// with it names the file and the cause. `renderFailed` is also what the pipeline reports when a
/// render cannot be set up or yields nothing.
enum class ExportError {
    unreadable,
    renderFailed,
    writeFailed,
};

/// The text shown to the user: "The file couldn't be read.", "The photo couldn't be
/// rendered." or "The file couldn't be written."
std::string_view userText(ExportError error);

/// `ExportError` as an exception, for code whose failures travel by throwing; `what()` is the
/// user's text. Caught before it would cross a queue.
class ExportException : public std::exception {
public:
    explicit ExportException(ExportError error) : m_error(error) {}
    ExportError error() const { return m_error; }
    const char* what() const noexcept override { return userText(m_error).data(); }

private:
    ExportError m_error;
};

} // namespace core

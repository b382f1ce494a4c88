#pragma once

#include "core/ExportError.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace exporting {

/// Why one photo was not exported: cancelled, one of the writer's own errors (`core::ExportError`),
/// or a file-system error of the final move, passed on with the system's message.
///
/// `detail()` is for the log (paths, library messages); `userText()` is what the user sees after
/// the file name. A cancellation is not a failure to show: the run neither counts nor lists it.
class ExportFailure {
public:
    enum class Kind {
        cancelled,
        exportError,
        fileSystem,
    };

    static ExportFailure cancelled() { return ExportFailure(Kind::cancelled, {}, {}, {}); }
    static ExportFailure of(core::ExportError error, std::string detail)
    {
        return ExportFailure(Kind::exportError, error, {}, std::move(detail));
    }
    static ExportFailure fileSystem(std::error_code code, std::string detail)
    {
        return ExportFailure(Kind::fileSystem, {}, code, std::move(detail));
    }

    Kind kind() const { return m_kind; }
    bool isCancelled() const { return m_kind == Kind::cancelled; }
    /// The writer's own error, when that is what happened.
    std::optional<core::ExportError> exportError() const { return m_error; }
    std::error_code errorCode() const { return m_code; }
    const std::string& detail() const { return m_detail; }
    /// The file the failure is about (the photo or the output), when known.
    const std::filesystem::path& causeFile() const { return m_causeFile; }
    /// What was wrong with `causeFile()`, for the user, in a few words that follow its name
    /// ("unsupported RAW layout…", "No space left on device"); empty when nothing more than
    /// `userText()` is known.
    const std::string& cause() const { return m_cause; }
    ExportFailure withCause(std::filesystem::path file, std::string cause) &&
    {
        m_causeFile = std::move(file);
        m_cause = std::move(cause);
        return std::move(*this);
    }

    /// The sentence for the user: the `ExportError`'s text, that of `writeFailed` for a
    /// file-system error (whose message alone would not say what failed), empty for a
    /// cancellation.
    std::string userText() const
    {
        switch (m_kind) {
        case Kind::cancelled: return {};
        case Kind::exportError: return std::string(core::userText(*m_error));
        case Kind::fileSystem: return std::string(core::userText(core::ExportError::writeFailed));
        }
        return {};
    }

    /// What the user reads: the sentence, then the file as `shown` names it and the cause, when
    /// they are known ("The file couldn't be written. photo.jpg: No space left on device."). A
    /// file `shown` gives no name leaves the cause on its own, as a sentence.
    std::string userMessage(const std::function<std::string(const std::filesystem::path&)>& shown) const
    {
        if (m_cause.empty())
            return userText();
        const std::string name = shown(m_causeFile);
        std::string cause = m_cause + (m_cause.ends_with('.') ? "" : ".");
        if (name.empty()) {
            if (cause.front() >= 'a' && cause.front() <= 'z')
                cause.front() = char(cause.front() - 'a' + 'A');
            return userText() + " " + cause;
        }
        return userText() + " " + name + ": " + cause;
    }
    /// The message for a line that already begins with the name of `named` ("a.jpg: …"): files
    /// by their names alone, and a file of that same name not named a second time.
    std::string userMessageAfterName(const std::filesystem::path& named) const
    {
        return userMessage([&named](const std::filesystem::path& file) {
            return file.filename() == named.filename() ? std::string() : file.filename().string();
        });
    }

private:
    ExportFailure(Kind kind, std::optional<core::ExportError> error, std::error_code code, std::string detail)
        : m_kind(kind), m_error(error), m_code(code), m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    std::optional<core::ExportError> m_error;
    std::error_code m_code;
    std::string m_detail;
    std::filesystem::path m_causeFile;
    std::string m_cause;
};

} // namespace exporting

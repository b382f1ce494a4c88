#include "export/ExportWriter.h"

#include "export/DateStamp.h"
#include "export/ExportBorder.h"
#include "export/ExportMetadata.h"
#include "export/ExportNames.h"
#include "export/FilePlacement.h"
#include "export/LiveTempFile.h"
#include "export/PixelResize.h"
#include "export/detail/Encoders.h"
#include "export/detail/ExportLog.h"
#include "export/detail/IccProfiles.h"

#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace exporting {

namespace fs = std::filesystem;

namespace {

bool isCancelled(const ExportJob& job)
{
    return job.isCancelled && job.isCancelled();
}

/// The writer's own error, with what went wrong as the user reads it: the output file's name and
/// `why` (the system's message where the system refused).
std::unexpected<ExportFailure> fail(core::ExportError error, const ExportJob& job, const std::string& why)
{
    qCInfo(lcExport, "%s: %s", job.output.c_str(), why.c_str());
    return std::unexpected(
        ExportFailure::of(error, job.output.string() + ": " + why).withCause(job.output, why));
}

/// A refusal of the file system, passed on with the system's message.
std::unexpected<ExportFailure> failInFileSystem(std::error_code code, const ExportJob& job)
{
    qCInfo(lcExport, "%s: %s", job.output.c_str(), code.message().c_str());
    return std::unexpected(ExportFailure::fileSystem(code, job.output.string() + ": " + code.message())
                               .withCause(job.output, code.message()));
}

std::error_code lastSystemError() { return {errno, std::generic_category()}; }

fs::file_status entryStatus(const fs::path& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored);
}

// Resize, stamp and border, in this order: the stamp sits inside the picture, and the long edge
// includes the border.
std::expected<RenderedPhoto, ExportFailure> finishPixels(RenderedPhoto photo, const ExportJob& job)
{
    const auto fit = fitToLongEdge(photo.size(), job.longEdge, job.borderFraction);
    if (fit && fit->picture != photo.size()) {
        auto resized = lanczosResize(photo, fit->picture);
        if (!resized)
            return fail(core::ExportError::renderFailed, job, "not enough memory to resize the photo");
        photo = std::move(*resized);
    }
    if (job.dateStamp != DateStampStyle::none) {
        if (const auto date = DateStamp::captureDate(job.source)) {
            if (const auto text = DateStamp::text(*date, job.dateStamp))
                DateStamp::apply(*text, photo);
        }
    }
    const int border = fit ? fit->border : borderWidth(photo.size(), job.borderFraction);
    if (border > 0) {
        auto framed = addBorder(photo, border);
        if (!framed)
            return fail(core::ExportError::renderFailed, job, "not enough memory for the border");
        photo = std::move(*framed);
    }
    return photo;
}

std::expected<detail::EncodedFile, std::string> encode(const RenderedPhoto& photo, const ExportJob& job)
{
    const ExportMetadata metadata =
        job.includeMetadata ? exportMetadata(job.source, photo.width(), photo.height(), job.format, photo.space())
                            : orientationOnlyMetadata(job.format);
    const detail::EncodeInput input{photo, detail::iccProfile(photo.space()), metadata, encoderQuality(job.quality)};
    switch (job.format) {
    case ExportFormat::jpeg: return detail::encodeJpeg(input);
    case ExportFormat::heic: return detail::encodeHeic(input);
    case ExportFormat::tiff: return detail::encodeTiff(input);
    case ExportFormat::png: return detail::encodePng(input);
    }
    return std::unexpected(std::string("unknown format"));
}

// Writes the temporary file completely and durably: a crash after the move never leaves an
// empty or partial file under the final name. A file being replaced lends its permissions.
// Gives back what keeps the file marked as being written until it is in place.
std::expected<core::FileDescriptor, ExportFailure> writeTemp(const detail::EncodedFile& bytes, const ExportJob& job,
                                                             const fs::path& temp)
{
    auto descriptor = createTempFile(temp, job.replace ? job.output : fs::path());
    if (!descriptor)
        return fail(core::ExportError::writeFailed, job, descriptor.error().message());
    std::expected<void, std::error_code> written = detail::writeAll(descriptor->get(), bytes.data(), bytes.size());
    // A full disk may only show when the data reaches it: at the sync or the close.
    if (written && ::fsync(descriptor->get()) != 0)
        written = std::unexpected(lastSystemError());
    // The mark lives on in a second descriptor of the same open file, so this one can still be
    // closed here and say what it must.
    core::FileDescriptor mark(::dup(descriptor->get()));
    if (::close(descriptor->release()) != 0 && written)
        written = std::unexpected(lastSystemError());
    if (!written)
        return fail(core::ExportError::writeFailed, job, written.error().message());
    return mark;
}

std::expected<void, ExportFailure> moveIntoPlace(const fs::path& temp, const ExportJob& job)
{
    const fs::file_status existing = entryStatus(job.output);
    if (job.replace && fs::exists(existing)) {
        // Only a plain file is replaced; a link or folder that took its place meanwhile is not.
        if (!fs::is_regular_file(existing))
            return fail(core::ExportError::writeFailed, job, "what is there now is not a plain file, so it is not replaced");
        if (auto moved = moveReplacing(temp, job.output); !moved)
            return failInFileSystem(moved.error(), job);
        return {};
    }
    const auto moved = moveWithoutReplacing(temp, job.output);
    if (moved)
        return {};
    if (moved.error() == std::errc::file_exists)
        return fail(core::ExportError::writeFailed, job, "appeared while it was written (an existing file is never replaced)");
    return failInFileSystem(moved.error(), job);
}

} // namespace

double encoderQuality(double quality)
{
    if (!std::isfinite(quality))
        return 0.85;
    return std::clamp(quality, 0.0, 1.0);
}

std::expected<void, ExportFailure> checkOutput(const ExportJob& job)
{
    if (resolvedPath(job.output) == resolvedPath(job.source))
        return fail(core::ExportError::writeFailed, job, "that is the photo itself");
    if (!job.replace && fs::exists(entryStatus(job.output)))
        return fail(core::ExportError::writeFailed, job, "already exists (an existing file is never replaced)");
    return {};
}

std::expected<void, ExportFailure> writeExport(RenderedPhoto photo, const ExportJob& job)
{
    if (auto checked = checkOutput(job); !checked)
        return checked;
    if (isCancelled(job))
        return std::unexpected(ExportFailure::cancelled());
    std::expected<detail::EncodedFile, std::string> encoded;
    {
        // The finished pixels go as soon as they are encoded.
        auto finished = finishPixels(std::move(photo), job);
        if (!finished)
            return std::unexpected(finished.error());
        if (isCancelled(job))
            return std::unexpected(ExportFailure::cancelled());
        encoded = encode(*finished, job);
    }
    if (!encoded)
        return fail(core::ExportError::writeFailed, job, encoded.error());

    // The temporary file exists only while the finished bytes are written and moved.
    const fs::path temp = tempFileFor(job.output, job.format);
    const LiveTempFile live(temp);
    std::expected<void, ExportFailure> result;
    if (const auto mark = writeTemp(*encoded, job, temp); mark)
        result = moveIntoPlace(temp, job);
    else
        result = std::unexpected(mark.error());
    removeTempFile(temp); // after a successful move nothing is left under this name
    return result;
}

} // namespace exporting

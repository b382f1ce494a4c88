#pragma once

#include <filesystem>

namespace exporting {

/// Marks a temporary file as live for its own lifetime, so that a terminating signal (SIGTERM,
/// SIGINT, SIGHUP) removes it before the process ends. The first mark installs the handlers; a
/// signal the process ignores stays ignored, and a handler that was there before ours still runs
/// after the files are removed. Otherwise the signal's default action follows, so the process ends
/// as it would have.
///
/// The mark only removes on a signal: the owner still removes the file itself on every other way
/// out. A path too long for the registry, or more live files than it holds, goes unmarked; a later
/// export into the folder clears such leftovers (`removeLeftoverTempFiles`), as it does for a process
/// killed outright.
///
/// Thread contract: any thread; the registry is a fixed table of atomically claimed slots, read by
/// the handler without locks or allocation.
class LiveTempFile {
public:
    explicit LiveTempFile(const std::filesystem::path& path);
    ~LiveTempFile();
    LiveTempFile(const LiveTempFile&) = delete;
    LiveTempFile& operator=(const LiveTempFile&) = delete;

    /// Whether a signal would remove the file (false when the registry had no room for it).
    bool isMarked() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

} // namespace exporting

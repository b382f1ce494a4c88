#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace core {

/// One settings domain: a key-value store of typed values (texts, numbers, Booleans, lists of
/// texts, data, and structured JSON), kept in memory and, for a file-backed domain, in one JSON
/// file per domain.
///
/// Reads and writes are synchronous on the in-memory values; a change is visible to every later
/// read at once. The file lags behind on purpose: the first change of a burst schedules one write
/// `kWriteDelaySeconds` later on the settings queue (a slider storing every step rewrites the
/// file once, not on each step), and that write takes the values as they are when it runs.
/// `flush()` writes at once; the process store is also flushed at exit. Every write is atomic, so
/// the file always holds a whole earlier state. A write that fails is logged and retried with the
/// next change or flush; nothing is reported to the code that stored the value.
///
/// Typed reads return none when the key is absent or holds another kind of value; the default of
/// each key is applied by the code that reads it.
///
/// A missing file reads as an empty domain. A damaged file (not JSON, or not an object) also reads
/// as empty, and is first moved aside as "<file>.corrupt" so that the next write cannot destroy
/// what might still be recovered by hand. Something at the file's path that cannot be read
/// (permissions, an I/O error, a folder or FIFO there) or a damaged file that cannot be moved
/// aside is never replaced: the domain then reads as empty and is kept in memory for the run
/// (`file()` is none), and the log says so once.
///
/// Texts are bytes: those that are not UTF-8 (paths from old cards) are escaped in the file and
/// come back byte for byte (see StoredText.h).
///
/// Thread safety: every method may be called from any thread; `flush()` blocks until the file is
/// written. Owned by `shared_ptr`; destroying the last reference writes what is not yet on disk.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    static constexpr double kWriteDelaySeconds = 0.5;

    /// A domain kept only in memory: nothing is ever written.
    static std::shared_ptr<SettingsStore> makeInMemory(std::string domain);
    /// The domain stored in `file`, read now; in memory when what is there must not be replaced
    /// (see above). The file's folder is expected to exist. `queue` runs the file writes; by
    /// default the process's settings queue.
    static std::shared_ptr<SettingsStore> openFile(std::string domain, std::filesystem::path file,
                                                   std::shared_ptr<platform::SerialQueue> queue = {});

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& domain() const { return m_domain; }
    /// The backing file, or none for an in-memory domain.
    const std::optional<std::filesystem::path>& file() const { return m_file; }

    bool contains(std::string_view key) const;
    std::vector<std::string> keys() const;
    /// Whatever is stored under `key`, of any kind.
    std::optional<nlohmann::json> object(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    /// A stored number, integer or not. Booleans and texts are not numbers here.
    std::optional<double> number(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    /// A stored array whose elements are all texts.
    std::optional<std::vector<std::string>> stringList(std::string_view key) const;
    /// Bytes stored with `setData`.
    std::optional<std::vector<std::uint8_t>> data(std::string_view key) const;

    /// Stores any JSON value (structured settings). A JSON null removes the key.
    void setObject(std::string_view key, nlohmann::json value);
    void setString(std::string_view key, std::string value);
    /// A number that is not finite cannot be kept in JSON; it is refused, and the key keeps its
    /// previous value.
    void setNumber(std::string_view key, double value);
    void setBoolean(std::string_view key, bool value);
    void setStringList(std::string_view key, const std::vector<std::string>& value);
    void setData(std::string_view key, const std::vector<std::uint8_t>& value);
    void remove(std::string_view key);
    void removeAll();

    /// Writes the current values now, if the file does not already hold them, and waits for the
    /// write. Succeeds at once for an in-memory domain.
    std::expected<void, std::string> flush();

    /// How many times the file was written; lets callers check that bursts were coalesced.
    int writeCount() const;

private:
    SettingsStore(std::string domain, std::optional<std::filesystem::path> file,
                  std::shared_ptr<platform::SerialQueue> queue, nlohmann::json values);

    /// Applies `change` to the values under the lock; when it reports a change, the file is due
    /// for a write.
    template <typename Change> void update(Change&& change);
    void scheduleWrite();
    std::expected<void, std::string> writeIfDirty();

    const std::string m_domain;
    const std::optional<std::filesystem::path> m_file;
    const std::shared_ptr<platform::SerialQueue> m_queue;

    // m_mutex guards m_values, m_revision, m_writtenRevision, m_writeScheduled and m_writeCount.
    // It is never held while the file is written.
    mutable std::mutex m_mutex;
    nlohmann::json m_values;
    std::uint64_t m_revision = 0;
    std::uint64_t m_writtenRevision = 0;
    bool m_writeScheduled = false;
    int m_writeCount = 0;
};

/// The serial queue ("vellomarine.settings") that writes settings files.
std::shared_ptr<platform::SerialQueue> settingsQueue();

} // namespace core

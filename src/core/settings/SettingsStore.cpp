/*
 * Holds the settings of one domain as a JSON object in memory, guarded by a mutex, and saves it to
 * a file in the background. The typed getters read through `object`, which copies the value out
 * under the lock. Setters and removals end in `update`, which raises a revision number and books
 * one delayed write for a burst of changes. That delayed write, `flush` and the destructor share
 * `writeIfDirty`, which compares the revision with the last one written. A store without a file
 * works the same way but never writes.
 */
#include "core/settings/SettingsStore.h"

#include "core/settings/AtomicWrite.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsLog.h"
#include "platform/SerialQueue.h"

#include <QByteArray>

#include <cmath>

namespace core {

Q_LOGGING_CATEGORY(lcSettings, "vellomarine.settings")

namespace {

/// Data is kept as a one-member object holding base64 text: JSON has no byte strings, and the tag
/// tells data apart from a text that happens to look like base64.
constexpr const char* kDataTag = "$data";

/// Moves a damaged settings file aside so that the next write does not destroy it. False when it
/// could not be moved.
bool setAsideCorruptFile(const std::filesystem::path& file)
{
    std::filesystem::path aside = file;
    // The suffix is appended to the whole name, so "a.json" becomes "a.json.corrupt". A file
    // already set aside under that name is replaced by the rename, so only the latest one is kept.
    aside += ".corrupt";
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) {
        qCWarning(lcSettings, "%s is not a settings file and cannot be moved aside (%s); it is left as it is "
                  "and settings are kept in memory for this run", file.c_str(), error.message().c_str());
        return false;
    }
    qCWarning(lcSettings, "%s is not a settings file; reading it as empty, kept as %s", file.c_str(), aside.c_str());
    return true;
}

/// The values stored in `file` (none stored: empty), or nothing when something is there that a
/// write must not replace: it might still hold the user's folder list.
std::optional<nlohmann::json> valuesForStore(const std::filesystem::path& file)
{
    auto values = readSettingsFile(file);
    if (values)
        return std::move(*values);
    switch (values.error()) {
    case SettingsFileProblem::missing:
        return nlohmann::json::object();
    case SettingsFileProblem::corrupt:
        if (setAsideCorruptFile(file))
            return nlohmann::json::object();
        // With the damaged file still in place, an empty result would let the next write replace
        // it; no result makes `openFile` fall back to a store that has no file.
        return std::nullopt;
    case SettingsFileProblem::unreadable:
        qCWarning(lcSettings, "%s cannot be read; it is left as it is and settings are kept in memory for this run",
                  file.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Made on first use and shared by the stores that are given no queue of their own; each of them
// holds a reference, which keeps the queue alive as long as the store.
std::shared_ptr<platform::SerialQueue> settingsQueue()
{
    static const std::shared_ptr<platform::SerialQueue> queue =
        platform::SerialQueue::make("vellomarine.settings", platform::QualityOfService::utility);
    return queue;
}

std::shared_ptr<SettingsStore> SettingsStore::makeInMemory(std::string domain)
{
    // The null queue is never used: `update`, `flush` and `writeIfDirty` all check for a file
    // before anything touches the queue.
    return std::shared_ptr<SettingsStore>(
        new SettingsStore(std::move(domain), std::nullopt, nullptr, nlohmann::json::object()));
}

std::shared_ptr<SettingsStore> SettingsStore::openFile(std::string domain, std::filesystem::path file,
                                                       std::shared_ptr<platform::SerialQueue> queue)
{
    // Writes killed half-way leave their temporary files beside the settings file.
    removeStaleTemporaries(file.parent_path(), file.filename().native());
    auto values = valuesForStore(file);
    if (!values)
        return makeInMemory(std::move(domain));
    return std::shared_ptr<SettingsStore>(new SettingsStore(
        std::move(domain), std::move(file), queue ? std::move(queue) : settingsQueue(), std::move(*values)));
}

SettingsStore::SettingsStore(std::string domain, std::optional<std::filesystem::path> file,
                             std::shared_ptr<platform::SerialQueue> queue, nlohmann::json values)
    : m_domain(std::move(domain))
    , m_file(std::move(file))
    , m_queue(std::move(queue))
    , m_values(std::move(values))
{
}

SettingsStore::~SettingsStore()
{
    // No queued write can run any more (they hold only weak references), so write here.
    if (auto written = writeIfDirty(); !written)
        qCWarning(lcSettings, "settings of %s lost at close: %s", m_domain.c_str(), written.error().c_str());
}

bool SettingsStore::contains(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

// The names are copied under the lock, so the caller's list stays valid whatever changes later.
std::vector<std::string> SettingsStore::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> keys;
    for (const auto& item : m_values.items())
        keys.push_back(item.key());
    return keys;
}

std::optional<nlohmann::json> SettingsStore::object(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return *found;
}

std::optional<std::string> SettingsStore::string(std::string_view key) const
{
    const auto value = object(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> SettingsStore::number(std::string_view key) const
{
    const auto value = object(key);
    // Integers pass this test too, so a hand-written 800 reads as 800.0, while the text "800"
    // gives none.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<bool> SettingsStore::boolean(std::string_view key) const
{
    const auto value = object(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// One element that is not text makes the whole list read as none, whereas an empty array is a
// present, empty list.
std::optional<std::vector<std::string>> SettingsStore::stringList(std::string_view key) const
{
    const auto value = object(key);
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<std::string> list;
    for (const auto& element : *value) {
        if (!element.is_string())
            return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::data(std::string_view key) const
{
    const auto value = object(key);
    // Only an object with the tag as its single member is data; one with further members is an
    // ordinary value.
    if (!value || !value->is_object() || value->size() != 1 || !value->contains(kDataTag))
        return std::nullopt;
    const auto& text = (*value)[kDataTag];
    if (!text.is_string())
        return std::nullopt;
    const auto& base64 = text.get_ref<const std::string&>();
    // `fromRawData` borrows the characters without copying them, which holds because `value` lives
    // until the function returns. A character outside the base64 alphabet fails the whole read
    // instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

// `change` runs under the lock and answers whether it altered anything. On false the revision
// stays as it was and no write is booked, so setting a value again to what it already is costs no
// disk access.
template <typename Change> void SettingsStore::update(Change&& change)
{
    bool mustSchedule = false;
    {
        std::lock_guard lock(m_mutex);
        if (!change(m_values))
            return;
        ++m_revision;
        // Throttle: only the first change of a burst schedules a write; the later ones ride on it.
        mustSchedule = m_file && !m_writeScheduled;
        m_writeScheduled = m_writeScheduled || mustSchedule;
    }
    // Done after the lock is released, so the queue is never called with the mutex held.
    if (mustSchedule)
        scheduleWrite();
}

void SettingsStore::setObject(std::string_view key, nlohmann::json value)
{
    // A JSON null means removal, so this setter never leaves a key present with a null value.
    if (value.is_null())
        return remove(key);
    update([&](nlohmann::json& values) {
        // Indexing adds a null under an absent key. As `value` is not null here, the comparison
        // below then differs and the slot is filled, so no stray null stays behind. Numbers
        // compare by value: 800.0 set over a stored integer 800 is no change.
        auto& slot = values[std::string(key)];
        if (slot == value)
            return false;
        slot = std::move(value);
        return true;
    });
}

void SettingsStore::setString(std::string_view key, std::string value)
{
    setObject(key, std::move(value));
}

void SettingsStore::setNumber(std::string_view key, double value)
{
    // JSON cannot express NaN or infinity, and the writer would put null in their place.
    if (!std::isfinite(value)) {
        qCWarning(lcSettings, "%s: refused to store the non-finite number %f under %.*s", m_domain.c_str(), value,
                  int(key.size()), key.data());
        return;
    }
    setObject(key, value);
}

void SettingsStore::setBoolean(std::string_view key, bool value)
{
    setObject(key, value);
}

void SettingsStore::setStringList(std::string_view key, const std::vector<std::string>& value)
{
    setObject(key, nlohmann::json(value));
}

void SettingsStore::setData(std::string_view key, const std::vector<std::uint8_t>& value)
{
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()), qsizetype(value.size()));
    // The bytes 1, 2, 3 are stored as {"$data": "AQID"}, the form `data` looks for.
    setObject(key, nlohmann::json{{kDataTag, bytes.toBase64().toStdString()}});
}

void SettingsStore::remove(std::string_view key)
{
    update([&](nlohmann::json& values) {
        const auto found = values.find(key);
        if (found == values.end())
            return false;
        values.erase(found);
        return true;
    });
}

void SettingsStore::removeAll()
{
    update([](nlohmann::json& values) {
        if (values.empty())
            return false;
        // The result must stay an object, since `readSettingsFile` takes any other top level for a
        // corrupt file.
        values = nlohmann::json::object();
        return true;
    });
}

void SettingsStore::scheduleWrite()
{
    // A weak reference lets the store die before its delayed write comes due; the destructor then
    // does the saving. `weak_from_this` needs the store to be owned by a shared pointer, as both
    // factories ensure.
    std::weak_ptr<SettingsStore> weak = weak_from_this();
    m_queue->after(kWriteDelaySeconds, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        {
            // Cleared before the values are taken, so a change made during the write schedules
            // the next one.
            std::lock_guard lock(self->m_mutex);
            self->m_writeScheduled = false;
        }
        if (auto written = self->writeIfDirty(); !written)
            qCWarning(lcSettings, "cannot save settings of %s: %s", self->m_domain.c_str(), written.error().c_str());
    });
}

// Returns once the write has been tried. A delayed write still pending afterwards finds the
// revisions equal, unless something changed meanwhile, and leaves the file alone.
std::expected<void, std::string> SettingsStore::flush()
{
    if (!m_file)
        return {};
    // Work already running on the settings queue writes directly: waiting for the queue there
    // would wait for itself.
    if (m_queue->isCurrent())
        return writeIfDirty();
    std::expected<void, std::string> result;
    // Through the queue, so the flush is ordered with delayed writes already running there.
    m_queue->sync([&] { result = writeIfDirty(); });
    return result;
}

int SettingsStore::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

// Copies the values under the lock but writes the file outside it, so getters and setters on other
// threads do not wait for the disk.
std::expected<void, std::string> SettingsStore::writeIfDirty()
{
    if (!m_file)
        return {};
    std::uint64_t revision = 0;
    nlohmann::json snapshot;
    {
        std::lock_guard lock(m_mutex);
        if (m_revision == m_writtenRevision)
            return {};
        revision = m_revision;
        snapshot = m_values;
    }
    auto written = writeFileAtomically(*m_file, settingsFileText(snapshot));
    // On failure the written revision stays behind, so the values still count as unsaved and the
    // next delayed write, flush or the destructor tries again.
    if (!written)
        return std::unexpected(written.error().text);
    std::lock_guard lock(m_mutex);
    // Records the revision of the snapshot, not the current one: if 5 was saved while a change
    // made it 6, the store still counts as dirty. The maximum keeps the mark from moving
    // backwards.
    m_writtenRevision = std::max(m_writtenRevision, revision);
    ++m_writeCount;
    return {};
}

} // namespace core

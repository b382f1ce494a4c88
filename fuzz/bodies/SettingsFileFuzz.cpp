#include "fuzz/bodies/FuzzTargets.h"

#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsStore.h"
#include "fuzz/bodies/ScratchFiles.h"

namespace fuzzing {
namespace {

/// Every typed read of every key, as the settings' users make them.
void readEveryKey(const core::SettingsStore& store)
{
    for (const std::string& key : store.keys()) {
        fuzzCheck(store.contains(key) && store.object(key).has_value(), "a listed key holds nothing");
        (void)store.string(key);
        (void)store.number(key);
        (void)store.boolean(key);
        (void)store.stringList(key);
        (void)store.data(key);
    }
}

} // namespace

// A settings domain's file, read directly and through the store that opens it at start-up.
int fuzzSettingsFile(const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFileWith("settings.json", data, size);
    const auto values = core::readSettingsFile(file);
    fuzzCheck(!values || values->is_object(), "a settings file reads as something other than an object");
    // What was read is written back at the next change; indentation may multiply the text, by a
    // bounded factor only (a deep document would take the square of its size).
    if (values) {
        fuzzCheck(core::settingsFileText(*values).size() <= 256 * size + 64,
                  "a settings file read grows without bound when written back");
    }

    const auto store = core::SettingsStore::openFile("fuzz", file);
    readEveryKey(*store);
    return 0;
}

} // namespace fuzzing

#include "core/settings/SettingsFile.h"

#include "core/RegularFile.h"
#include "core/settings/StoredText.h"

namespace core {
namespace {

// Settings hold shallow values. A file nested deeper is damaged or hostile, and keeping it would
// hurt at the next write: indented text grows with the square of the depth, and nlohmann's writer
// recurses once per level. Our choice, far above any structure the program stores.
constexpr int kMaxSettingsDepth = 64;

} // namespace

std::expected<nlohmann::json, SettingsFileProblem> readSettingsFile(const std::filesystem::path& file)
{
    auto text = readRegularFile(file);
    if (!text) {
        const bool missing = text.error().kind == RegularFileFailure::Kind::missing;
        return std::unexpected(missing ? SettingsFileProblem::missing : SettingsFileProblem::unreadable);
    }
    // The non-throwing parse: a damaged file must read as empty, not end the program.
    bool tooDeep = false;
    const auto watchDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        tooDeep = tooDeep || depth > kMaxSettingsDepth;
        return true;
    };
    nlohmann::json values = nlohmann::json::parse(*text, watchDepth, /*allow_exceptions=*/false);
    if (tooDeep || !values.is_object())
        return std::unexpected(SettingsFileProblem::corrupt);
    return withTextsFromStored(values);
}

std::string settingsFileText(const nlohmann::json& values)
{
    // Every stored text is valid UTF-8, so the replacement handler never comes into play; it is
    // there so that a write can never throw half-way.
    return withStoredTexts(values).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace core

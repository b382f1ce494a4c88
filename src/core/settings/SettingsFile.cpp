#include "core/settings/SettingsFile.h"

#include <fstream>
#include <iterator>

namespace core {
namespace {

// Settings hold shallow values. A file nested deeper is damaged or hostile, and keeping it would
// hurt at the next write: indented text grows with the square of the depth, and nlohmann's writer
// recurses once per level. Our choice, far above any structure the program stores.
constexpr int kMaxSettingsDepth = 64;

} // namespace

std::expected<nlohmann::json, SettingsFileProblem> readSettingsFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return std::unexpected(error ? SettingsFileProblem::unreadable : SettingsFileProblem::missing);

    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::unexpected(SettingsFileProblem::unreadable);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::unexpected(SettingsFileProblem::unreadable);

    // The non-throwing parse: a damaged file must read as empty, not end the program.
    bool tooDeep = false;
    const auto watchDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        tooDeep = tooDeep || depth > kMaxSettingsDepth;
        return true;
    };
    nlohmann::json values = nlohmann::json::parse(text, watchDepth, /*allow_exceptions=*/false);
    if (tooDeep || !values.is_object())
        return std::unexpected(SettingsFileProblem::corrupt);
    return values;
}

std::string settingsFileText(const nlohmann::json& values)
{
    // Invalid UTF-8 in a stored string is written with replacement characters rather than
    // throwing in the middle of a write.
    return values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace core

/*
 * Copies the process's variables into a map in one pass, so later lookups do not follow changes to
 * the environment.
 */
#include "core/settings/Environment.h"

#include <unistd.h>

namespace core {

Environment processEnvironment()
{
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // The split is at the first '=', so "A=b=c" gives name "A" and value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::optional<std::string> environmentValue(const Environment& environment, std::string_view name)
{
    const auto found = environment.find(name);
    if (found == environment.end())
        return std::nullopt;
    return found->second;
}

} // namespace core

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// A snapshot of environment variables, name to value. Functions that choose something from the
/// environment take one of these, so that tests can hand in their own instead of the process's.
using Environment = std::map<std::string, std::string, std::less<>>;

/// The environment of this process as it is now.
Environment processEnvironment();

/// The value of `name`, or none when it is absent. A variable set to the empty string is present.
std::optional<std::string> environmentValue(const Environment& environment, std::string_view name);

} // namespace core

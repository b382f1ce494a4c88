#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

/// Records the messages of one logging category ("vellomarine.instance") while it lives, from
/// any thread; other messages go on to the handler that was there before. One at a time.
class CategoryLog {
public:
    explicit CategoryLog(std::string category);
    ~CategoryLog();
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    std::vector<std::string> lines() const;
    /// How many lines mention `text`.
    int linesMentioning(std::string_view text) const;
};

} // namespace testing_support

/*
 * Captures one logging category by swapping Qt's message handler for `record`, which shares the
 * statics below with the class.
 */
#include "support/CategoryLog.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

namespace testing_support {

namespace {

std::mutex s_mutex;
std::string s_category;
std::vector<std::string> s_lines;
QtMessageHandler s_previous = nullptr;

void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends before a message is forwarded, so other threads need not wait while the
        // previous handler runs.
        std::lock_guard lock(s_mutex);
        if (context.category && std::string_view(context.category) == s_category) {
            s_lines.push_back(message.toStdString());
            return;
        }
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

CategoryLog::CategoryLog(std::string category)
{
    {
        // Set before the handler is installed, so no message is compared with an earlier category.
        std::lock_guard lock(s_mutex);
        s_category = std::move(category);
        s_lines.clear();
    }
    s_previous = qInstallMessageHandler(record);
}

CategoryLog::~CategoryLog() { qInstallMessageHandler(s_previous); }

std::vector<std::string> CategoryLog::lines() const
{
    // Returns a copy, which stays valid while other threads log.
    std::lock_guard lock(s_mutex);
    return s_lines;
}

int CategoryLog::linesMentioning(std::string_view text) const
{
    std::lock_guard lock(s_mutex);
    return int(std::ranges::count_if(s_lines, [&](const std::string& line) { return line.find(text) != line.npos; }));
}

} // namespace testing_support

/*
 * Builds the feedback and problem mails as mailto links and hands them to an opener.
 * FeedbackMailer gathers the version, the system and, for a problem report, the machine's data,
 * lets the free functions compose the link, then tries it in open(), which falls back to copying
 * the address and notifying the user. The formatting and parsing functions work on their arguments
 * alone; currentMachineSummary() feeds them from the machine's files.
 */
#include "app/Feedback.h"

#include "core/AppInfo.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrlQuery>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace app {

namespace {

QUrl mailto(const std::string& address, const QString& subject, const QString& body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromStdString(address));
    QUrlQuery query;
    // Full encoding: '+' and '&' in the texts must not read as separators on the other side.
    query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    // A body of "a+b&c" goes in as "a%2Bb%26c", and a line break as "%0A".
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body)));
    // The query is already encoded at this point, so StrictMode has it parsed as encoded text
    // without repairs.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// Gives an empty text when the file cannot be opened, since nothing is then read into the line.
std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // The cast matters: isspace is undefined for negative values, which bytes above 127 become
    // where char is signed.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// Reads to the end of the stream instead of asking for the size first, because files under /proc
// report a size of zero. A file that cannot be opened gives an empty text.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string shownVersion(const std::string& version, bool isBeta)
{
    return isBeta ? version + " beta" : version;
}

QUrl feedbackMail(const std::string& address, const std::string& version, const OsRelease& system)
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the version would
    // stay as text.
    const QString body = QStringLiteral("\n\n\n— Vellomarine %1, %2")
                             .arg(QString::fromStdString(version), QString::fromStdString(system.prettyName));
    return mailto(address, QStringLiteral("Vellomarine: feedback"), body);
}

QUrl problemReportMail(const std::string& address, const std::string& version, const std::string& build,
                       const OsRelease& system, const std::string& machineSummary)
{
    const QStringList lines = {
        QStringLiteral("What happened:"),
        QString(),
        QString(),
        QStringLiteral("Steps to reproduce (if you know them):"),
        QString(),
        QString(),
        QStringLiteral("If Vellomarine quit unexpectedly, the last thing you did before it closed helps a lot."),
        QString(),
        QStringLiteral("— Please keep these details —"),
        QStringLiteral("Vellomarine %1 (%2)").arg(QString::fromStdString(version), QString::fromStdString(build)),
        QString::fromStdString(system.prettyName),
        QString::fromStdString(machineSummary),
    };
    return mailto(address, QStringLiteral("Vellomarine %1: problem report").arg(QString::fromStdString(version)),
                  lines.join(u'\n'));
}

std::string machineSummary(std::string_view productName, std::string_view processorName, std::uint64_t memoryBytes)
{
    std::string summary;
    for (std::string_view part : {productName, processorName}) {
        if (part.empty())
            continue;
        // The separator follows each known part, since the memory always comes after it.
        summary.append(part).append(" · ");
    }
    // The shift divides by 2^30 and drops the remainder: 16,500,000,000 bytes give "15 GB".
    return summary + std::to_string(memoryBytes >> 30) + " GB";
}

std::string processorNameFromCpuInfo(std::string_view cpuInfo)
{
    std::istringstream lines{std::string(cpuInfo)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("model name"))
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        // A name that is blank after the colon gives npos, for which substr would throw.
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

std::string currentMachineSummary()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 on failure, which the sign tests catch before the casts would turn it
    // into a huge number. Widening before the product keeps it from overflowing a 32-bit long. A
    // failure ends up as "0 GB".
    const std::uint64_t memory = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    return machineSummary(firstLine("/sys/devices/virtual/dmi/id/product_name"),
                          processorNameFromCpuInfo(readAll("/proc/cpuinfo")), memory);
}

// Empty open and copy functions are replaced here, so open() may call both unchecked; notify may
// stay empty and is tested there.
FeedbackMailer::FeedbackMailer(Notify notify, Opener open, Copy copy)
    : m_notify(std::move(notify))
    , m_open(open ? std::move(open) : Opener([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
    , m_copy(copy ? std::move(copy) : Copy([](const QString& text) { QGuiApplication::clipboard()->setText(text); }))
{
}

void FeedbackMailer::sendFeedback(const std::optional<std::string>& address) const
{
    if (!address)
        return;
    const auto& info = core::AppInfo::shared();
    open(feedbackMail(*address, shownVersion(info.version, info.isBeta), OsRelease::current()), *address);
}

void FeedbackMailer::reportProblem(const std::optional<std::string>& address) const
{
    if (!address)
        return;
    const auto& info = core::AppInfo::shared();
    open(problemReportMail(*address, shownVersion(info.version, info.isBeta), info.build, OsRelease::current(),
                           currentMachineSummary()),
         *address);
}

void FeedbackMailer::open(const QUrl& mail, const std::string& address) const
{
    // m_open makes the attempt itself; the fallback runs only when it returns false.
    if (!mail.isValid() || m_open(mail))
        return;
    const QString text = QString::fromStdString(address);
    // Copied first, because the notice already says so.
    m_copy(text);
    if (m_notify)
        m_notify(QStringLiteral("No mail program opened. Write to %1 (copied)").arg(text));
}

} // namespace app

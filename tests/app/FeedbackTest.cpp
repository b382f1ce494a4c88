/*
 * Checks the feedback and problem-report mails, the system and machine details they quote, and
 * what happens when no mail program takes them. The mail tests build a URL and read its fields
 * back decoded; the mailer test passes in three callbacks, for notices, opening and the clipboard,
 * so nothing outside the test is touched.
 */
#include "app/Feedback.h"
#include "app/OsRelease.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

QString item(const QUrl& url, const char* name)
{
    // Full decoding undoes the percent-encoding, so tests compare the text a reader of the mail
    // would see.
    return QUrlQuery(url).queryItemValue(QString::fromUtf8(name), QUrl::FullyDecoded);
}

const app::OsRelease kSystem = app::OsRelease::parse("NAME=\"Ubuntu\"\nPRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nVERSION_ID=\"24.04\"\n");

TEST(OsRelease, ReadsQuotedValuesAndFallsBack)
{
    EXPECT_EQ(kSystem.prettyName, "Ubuntu 24.04.1 LTS");
    EXPECT_EQ(kSystem.versionId, "24.04");
    // Without PRETTY_NAME the plain NAME is used, unquoted and with its space kept. The comment
    // and the line with no equals sign are passed over, and the missing VERSION_ID becomes
    // "unknown".
    const auto bare = app::OsRelease::parse("# comment\nNAME=Arch Linux\nBROKEN\n");
    EXPECT_EQ(bare.prettyName, "Arch Linux");
    EXPECT_EQ(bare.versionId, "unknown");
    EXPECT_EQ(app::OsRelease::parse("").prettyName, "Linux");
    EXPECT_EQ(app::OsRelease::parse("PRETTY_NAME=\"A \\\"quoted\\\" name\"").prettyName, "A \"quoted\" name");
}

TEST(Feedback, TheFeedbackMailCarriesVersionAndSystemThroughTheEncoding)
{
    // The true flag is what adds " beta" to the version in the expected body.
    const QUrl mail = app::feedbackMail("hello@example.org", app::shownVersion("1.4", true), kSystem);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("hello@example.org"));
    EXPECT_EQ(item(mail, "subject"), QStringLiteral("Vellomarine: feedback"));
    EXPECT_EQ(item(mail, "body"), QStringLiteral("\n\n\n— Vellomarine 1.4 beta, Ubuntu 24.04.1 LTS"));
    EXPECT_FALSE(mail.toEncoded().contains(' ')) << "spaces and line breaks are percent-encoded";
}

TEST(Feedback, TheProblemReportKeepsItsDetailsBlockAndNamesNoOtherPlatform)
{
    const QUrl mail = app::problemReportMail("bugs@example.org", "1.4", "77", kSystem, "X1 · 16 GB");
    EXPECT_EQ(item(mail, "subject"), QStringLiteral("Vellomarine 1.4: problem report"));
    const QStringList lines = item(mail, "body").split(u'\n');
    // Stops the test if the count is off, since the lines are read by index up to 11.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("What happened:"));
    EXPECT_EQ(lines[3], QStringLiteral("Steps to reproduce (if you know them):"));
    EXPECT_EQ(lines[8], QStringLiteral("— Please keep these details —"));
    EXPECT_EQ(lines[9], QStringLiteral("Vellomarine 1.4 (77)"));
    EXPECT_EQ(lines[10], QStringLiteral("Ubuntu 24.04.1 LTS"));
    EXPECT_EQ(lines[11], QStringLiteral("X1 · 16 GB"));
    EXPECT_FALSE(item(mail, "body").contains(QStringLiteral("macOS")));
    EXPECT_FALSE(item(mail, "body").contains(QStringLiteral("DiagnosticReports")));
}

TEST(Feedback, MachineSummaryInWholeGibibytes)
{
    // 17,179,869,184 is exactly 16 × 1,073,741,824 bytes.
    EXPECT_EQ(app::machineSummary("X1", "Ryzen 7", 17'179'869'184ULL), "X1 · Ryzen 7 · 16 GB");
    // One byte short of 8 GiB rounds down to 7, and an empty processor name takes its separator
    // with it.
    EXPECT_EQ(app::machineSummary("X1", "", 8'589'934'591ULL), "X1 · 7 GB");
    EXPECT_EQ(app::processorNameFromCpuInfo("processor\t: 0\nmodel name\t: AMD Ryzen 7 5800U\n"), "AMD Ryzen 7 5800U");
    EXPECT_EQ(app::processorNameFromCpuInfo("processor : 0\n"), "");
}

TEST(Feedback, WithoutAMailProgramTheAddressIsShownAndCopied)
{
    QString notice;
    QString clipboard;
    std::vector<QUrl> opened;
    // The opener returns false, as when no mail program accepts the link, which sends the mailer
    // to the clipboard and the notice.
    app::FeedbackMailer mailer([&](const QString& text) { notice = text; },
                               [&](const QUrl& url) { opened.push_back(url); return false; },
                               [&](const QString& text) { clipboard = text; });
    mailer.sendFeedback(std::nullopt);
    EXPECT_TRUE(opened.empty()) << "no address, no mail";

    mailer.sendFeedback("hello@example.org");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(clipboard, QStringLiteral("hello@example.org"));
    EXPECT_TRUE(notice.contains(QStringLiteral("hello@example.org")));

    // Empties what the first mailer left, so the check below sees only what the second one says.
    notice.clear();
    app::FeedbackMailer working([&](const QString& text) { notice = text; }, [](const QUrl&) { return true; },
                                [](const QString&) {});
    working.reportProblem("bugs@example.org");
    EXPECT_TRUE(notice.isEmpty());
}

} // namespace

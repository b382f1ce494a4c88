#include "profile/page/Signature.h"

#include "controls/AppearanceStyle.h"
#include "controls/PlainText.h"
#include "controls/WidgetHarness.h"
#include "profile/page/PageText.h"
#include "profile/page/SettingCells.h"
#include "profile/page/SignatureTexts.h"
#include "profile/page/StyleCapsule.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using profile::PeriodStats;
using profile::Signature;
using profile::StyleTag;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(SignatureTexts, CellValuesReadLikeACameraDisplay)
{
    const std::pair<std::optional<double>, const char*> shutters[] = {
        {0.004, "1/250 s"}, {0.0125, "1/80 s"}, {1.0 / 8000, "1/8000 s"}, {0.3, "1/3 s"}, {0.5, "0.5 s"},
        {2.0, "2 s"}, {1.3, "1.3 s"}, {30.0, "30 s"}, {std::nullopt, "–"},
        // Readings no camera makes show as absent instead of as nonsense.
        {0.0, "–"}, {-0.01, "–"}, {kNaN, "–"}, {kInfinity, "–"}, {1e-300, "–"},
    };
    for (const auto& [seconds, expected] : shutters) {
        SCOPED_TRACE(seconds.value_or(-1));
        EXPECT_EQ(profile::shutterText(seconds), QString::fromUtf8(expected));
    }

    const std::pair<std::optional<double>, const char*> apertures[] = {
        {2.0, "ƒ/2"}, {5.6, "ƒ/5.6"}, {1.4, "ƒ/1.4"}, {16.0, "ƒ/16"}, {std::nullopt, "–"}, {0.0, "–"}, {kNaN, "–"},
    };
    for (const auto& [aperture, expected] : apertures) {
        SCOPED_TRACE(aperture.value_or(-1));
        EXPECT_EQ(profile::apertureText(aperture), QString::fromUtf8(expected));
    }

    EXPECT_EQ(profile::isoText(3200), QStringLiteral("ISO 3200"));
    EXPECT_EQ(profile::isoText(12800), QStringLiteral("ISO 12800"));
    EXPECT_EQ(profile::isoText(std::nullopt), QStringLiteral("–"));
}

TEST(SignatureTexts, RawLineRoundsTheShareHalfAwayFromZero)
{
    EXPECT_EQ(profile::rawShareText(0.856), QStringLiteral("86% RAW"));
    EXPECT_EQ(profile::rawShareText(0.005), QStringLiteral("1% RAW"));
    EXPECT_EQ(profile::rawShareText(0.0), QStringLiteral("0% RAW"));
    EXPECT_EQ(profile::rawShareText(1.0), QStringLiteral("100% RAW"));
    EXPECT_EQ(profile::rawShareText(std::nullopt), std::nullopt);
    EXPECT_EQ(profile::rawShareText(kNaN), std::nullopt);
}

PeriodStats fullPeriod()
{
    PeriodStats stats;
    stats.taken = 412;
    stats.aperture = 2.8;
    stats.shutter = 1.0 / 250;
    stats.iso = 400;
    stats.rawShare = 0.856;
    stats.style = {
        {QStringLiteral("Golden-hour chaser"), QStringLiteral("41% of your photos between 17:00 and 21:00, when the light turns warm."), 0.41},
        {QStringLiteral("Bokeh fan"), QStringLiteral("A typical aperture of ƒ/2.8: subjects lifted off soft backgrounds."), 0.75},
        {QStringLiteral("Prime lover"), QStringLiteral("78% of your photos with fixed-focal-length lenses."), 0.78},
        {QStringLiteral("Weekend shooter"), QStringLiteral("64% of your photos on Saturdays and Sundays."), 0.64},
        {QStringLiteral("RAW purist"), QStringLiteral("<b>92%</b> of your photos are RAW files."), 0.92},
        {QStringLiteral("Deliberate shooter"), QStringLiteral("About 5 carefully chosen frames per day out shooting."), 0.55},
    };
    return stats;
}

/// A section-sized host in an appearance, as the page shows the signature.
struct SignatureHost {
    QWidget window;
    Signature* signature;

    SignatureHost(const PeriodStats& stats, int width, controls::Appearance appearance)
    {
        controls::testing::showInAppearance(window, appearance);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(18, 18, 18, 18);
        signature = new Signature(stats, &window);
        column->addWidget(signature, 0, Qt::AlignTop);
        column->addStretch();
        window.resize(width, 10);
        window.show();
        settle();
    }
    /// Lays the window out at its width with the height the signature asks for.
    void settle()
    {
        // Hiding and adding children re-lays out through posted requests, one level at a time.
        for (int level = 0; level < 3; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.resize(window.width(), window.layout()->totalHeightForWidth(window.width()));
        window.layout()->activate();
    }
};

TEST(Signature, AnEmptyPeriodShowsDashesAndNeitherRawLineNorStyle)
{
    SignatureHost host(PeriodStats{}, 420, controls::Appearance::light);
    const Signature& signature = *host.signature;

    const auto& cells = signature.cells().cells();
    EXPECT_EQ(cells[0].value, QStringLiteral("–"));
    EXPECT_EQ(cells[1].value, QStringLiteral("–"));
    EXPECT_EQ(cells[2].value, QStringLiteral("–"));
    EXPECT_EQ(cells[0].label, QStringLiteral("aperture"));
    EXPECT_EQ(cells[1].label, QStringLiteral("shutter"));
    EXPECT_EQ(cells[2].label, QStringLiteral("typical ISO"));
    EXPECT_FALSE(signature.rawLine().isVisible());
    EXPECT_FALSE(signature.styleTitle().isVisible());
    EXPECT_TRUE(signature.capsules().empty());
    // Nothing below the cells: the signature is exactly as tall as its cells.
    EXPECT_EQ(signature.height(), signature.cells().height());
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(host.window, "signature-empty-light")));

    SignatureHost dark(PeriodStats{}, 420, controls::Appearance::dark);
    controls::testing::saveScreenshot(dark.window, "signature-empty-dark");
}

TEST(Signature, CellsShareTheRowEqually)
{
    SignatureHost host(fullPeriod(), 420, controls::Appearance::light);
    const profile::SettingCells& cells = host.signature->cells();
    const QRectF first = cells.cellRect(0);
    const QRectF second = cells.cellRect(1);
    const QRectF third = cells.cellRect(2);
    EXPECT_DOUBLE_EQ(first.width(), second.width());
    EXPECT_DOUBLE_EQ(second.width(), third.width());
    EXPECT_NEAR(second.left() - first.right(), 10, 1e-9);
    EXPECT_NEAR(third.right(), cells.width(), 1e-9);
    EXPECT_EQ(cells.cells()[0].value, QStringLiteral("ƒ/2.8"));
    EXPECT_EQ(cells.cells()[1].value, QStringLiteral("1/250 s"));
    EXPECT_EQ(cells.cells()[2].value, QStringLiteral("ISO 400"));
}

TEST(Signature, CapsulesFollowTheTagsAndWrapWithTheWidth)
{
    const PeriodStats stats = fullPeriod();
    SignatureHost host(stats, 420, controls::Appearance::light);
    const Signature& signature = *host.signature;

    EXPECT_TRUE(signature.rawLine().isVisible());
    EXPECT_EQ(signature.rawLine().text(), QStringLiteral("86% RAW"));
    EXPECT_TRUE(signature.styleTitle().isVisible());
    EXPECT_EQ(signature.styleTitle().text(), QStringLiteral("Your style"));

    const auto capsules = signature.capsules();
    ASSERT_EQ(capsules.size(), stats.style.size());
    for (std::size_t index = 0; index < capsules.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(capsules[index]->tag(), stats.style[index]);
        EXPECT_TRUE(capsules[index]->isVisible());
        // Reasons are shown literally, even one that looks like markup.
        EXPECT_EQ(capsules[index]->toolTip(), controls::plainToolTip(stats.style[index].reason));
        // Never squeezed: every capsule keeps its full size.
        EXPECT_EQ(capsules[index]->size(), capsules[index]->sizeHint());
    }

    // Lines start at the left edge, run left to right 6 points apart and never overflow.
    const int flowWidth = capsules[0]->parentWidget()->width();
    int lines = 1;
    for (std::size_t index = 1; index < capsules.size(); ++index) {
        const QRect previous = capsules[index - 1]->geometry();
        const QRect current = capsules[index]->geometry();
        if (current.top() == previous.top()) {
            EXPECT_EQ(current.left(), previous.right() + 1 + 6);
        } else {
            ++lines;
            EXPECT_EQ(current.left(), 0);
            EXPECT_GT(current.top(), previous.bottom());
        }
        EXPECT_LE(current.right(), flowWidth);
    }
    EXPECT_GE(lines, 2) << "six tags should not fit one line of a 384-point column";
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(host.window, "signature-full-light")));

    SignatureHost dark(stats, 420, controls::Appearance::dark);
    controls::testing::saveScreenshot(dark.window, "signature-full-dark");

    // A wider section holds the capsules on fewer lines and so needs less height.
    EXPECT_LT(signature.heightForWidth(900), signature.heightForWidth(384));
}

TEST(Signature, NarrowSectionsWrapEveryCapsuleAndKeepTheCells)
{
    PeriodStats stats = fullPeriod();
    stats.shutter = 1.0 / 8000;
    stats.iso = 12800;
    // Half of the narrowest card's column.
    SignatureHost host(stats, 243, controls::Appearance::light);
    const Signature& signature = *host.signature;
    ASSERT_EQ(signature.width(), 207);
    for (const profile::StyleCapsule* capsule : signature.capsules())
        EXPECT_LE(capsule->geometry().right(), capsule->parentWidget()->width());
    EXPECT_EQ(signature.cells().height(), signature.cells().sizeHint().height());
    controls::testing::saveScreenshot(host.window, "signature-narrow-light");
}

TEST(Signature, SetStatsUpdatesInPlace)
{
    SignatureHost host(fullPeriod(), 420, controls::Appearance::light);
    Signature& signature = *host.signature;

    PeriodStats other;
    other.aperture = 8.0;
    other.rawShare = std::nullopt;
    other.style = {{QStringLiteral("Everything in focus"), QStringLiteral("A typical aperture of ƒ/8: sharp from front to back."), 0.75}};
    signature.setStats(other);
    host.settle();

    EXPECT_EQ(signature.cells().cells()[0].value, QStringLiteral("ƒ/8"));
    EXPECT_EQ(signature.cells().cells()[1].value, QStringLiteral("–"));
    EXPECT_FALSE(signature.rawLine().isVisible());
    ASSERT_EQ(signature.capsules().size(), 1u);
    EXPECT_EQ(signature.capsules()[0]->tag().title, QStringLiteral("Everything in focus"));
    EXPECT_TRUE(signature.capsules()[0]->isVisible());

    signature.setStats(PeriodStats{});
    host.settle();
    EXPECT_FALSE(signature.styleTitle().isVisible());
    EXPECT_TRUE(signature.capsules().empty());
    EXPECT_EQ(signature.height(), signature.cells().height());
}

} // namespace

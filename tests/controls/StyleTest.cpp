/*
 * Pins the values the drawing code relies on: colours per appearance, appearance names, easing,
 * the burst effect, the mask outline and the symbol table. Nothing is shown or animated; the
 * functions are called directly and their results compared, and only the test of palette changes
 * builds a widget.
 */
#include "controls/AppearanceStyle.h"
#include "controls/EaseCurve.h"
#include "controls/Effects.h"
#include "controls/MaskGlyph.h"
#include "controls/Palette.h"
#include "controls/Symbols.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace controls {
namespace {

struct PaletteCase {
    const char* name;
    // A reference, so a case resolves the palette's own object and not a copy.
    const DynamicColor& color;
    QColor light;
    QColor dark;
};

TEST(Palette, ResolvesEachEntryPerAppearance)
{
    // QColor's equality also compares the colour model, so the expected colours are built as RGB.
    const auto grey = [](double w) { return QColor::fromRgbF(w, w, w); };
    const PaletteCase cases[] = {
        {"cardFill", cardFill(), grey(0.965), grey(0.135)},
        {"neutralTint", neutralTint(), grey(0.43), grey(0.64)},
        {"onNeutralTint", onNeutralTint(), grey(0.98), grey(0.12)},
        {"selection", selection(), QColor::fromRgbF(0.91, 0.45, 0.20), QColor::fromRgbF(0.96, 0.55, 0.29)},
        {"onAccent", onAccent(), grey(0.1), grey(0.1)},
        {"knobFill", knobFill(), grey(0.57), grey(0.65)},
        {"quietIcon", quietIcon(), grey(0.23), grey(0.72)},
        {"canvasBackground", canvasBackground(), grey(0.42), grey(0.42)},
        {"exportTint", exportTint(), QColor::fromRgbF(0.89, 0.36, 0.08), QColor::fromRgbF(0.98, 0.47, 0.16)},
        {"heartTint", heartTint(), QColor::fromRgbF(1.0, 0.25, 0.33), QColor::fromRgbF(1.0, 0.25, 0.33)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.resolve(Appearance::light), c.light);
        EXPECT_EQ(c.color.resolve(Appearance::dark), c.dark);
    }
    // Compares addresses: selection and accent must be one object, not two that happen to look
    // alike.
    EXPECT_EQ(&selection(), &accent());
}

TEST(Palette, FollowsTheWidgetsPaletteWithoutRebuilding)
{
    QWidget widget;
    widget.setPalette(darkPalette());
    EXPECT_EQ(appearanceOf(&widget), Appearance::dark);
    EXPECT_EQ(cardFill().resolve(&widget), QColor::fromRgbF(0.135, 0.135, 0.135));
    // The same entry resolves differently once the widget's palette changes, so nothing may cache
    // a colour per widget.
    widget.setPalette(lightPalette());
    EXPECT_EQ(cardFill().resolve(&widget), QColor::fromRgbF(0.965, 0.965, 0.965));
    // Without a widget the answer is light. The cast gives the null its pointer type.
    EXPECT_EQ(appearanceOf(static_cast<const QWidget*>(nullptr)), Appearance::light);
}

TEST(AppearanceMode, DecodesOnlyTheExactRawValues)
{
    EXPECT_EQ(appearanceModeFromRaw(u"system"), AppearanceMode::system);
    EXPECT_EQ(appearanceModeFromRaw(u"light"), AppearanceMode::light);
    EXPECT_EQ(appearanceModeFromRaw(u"dark"), AppearanceMode::dark);
    // Matching is case-sensitive, and an unknown value gives nullopt, which leaves the fallback to
    // the caller.
    EXPECT_EQ(appearanceModeFromRaw(u"Dark"), std::nullopt);
    EXPECT_EQ(title(AppearanceMode::system), QStringLiteral("System"));
}

TEST(EaseCurve, EaseOutRisesFastAndEndsAtOne)
{
    EXPECT_DOUBLE_EQ(easeOutTiming.progress(0), 0);
    EXPECT_NEAR(easeOutTiming.progress(1), 1, 1e-9);
    // A quarter of the way through the time, more than half the distance is done.
    EXPECT_GT(easeOutTiming.progress(0.25), 0.5);
    EXPECT_DOUBLE_EQ(easeOut.durationSeconds, 0.32);
}

TEST(Burst, ScalesAndFadesOnlyInsideItsRun)
{
    // The scales tested fit 1 + 0.9 t: 1.45 at the middle and 1.9 at the end.
    EXPECT_DOUBLE_EQ(Burst{0.5}.scale(), 1.45);
    EXPECT_DOUBLE_EQ(Burst{0.5}.opacity(), 0.3);
    // The ends 0 and 1 count as outside the run, so a burst that has not begun or has finished
    // leaves nothing visible.
    for (double t : {-0.5, 0.0, 1.0, 1.5}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Burst{t}.opacity(), 0.0);
    }
    EXPECT_DOUBLE_EQ(Burst{1}.scale(), 1.9);
}

TEST(MaskGlyph, HolesAppearUnderTheOddEvenRule)
{
    const QPainterPath path = maskIconPath(QRectF(0, 0, 100, 56));
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    // The outline starts on the left edge at 0.3 of the height: 0.3 × 56 = 16.8.
    EXPECT_EQ(path.elementAt(0), QPointF(0, 16.8));
    EXPECT_TRUE(path.contains(QPointF(50, 28)));
    // This point lies in a hole, at 0.29 of the width and 0.48 of the height; the centre tested
    // before it is solid.
    EXPECT_FALSE(path.contains(QPointF(29, 26.88)));
    EXPECT_FALSE(path.contains(QPointF(50, 5)));
}

TEST(MaskGlyph, NegativeSizesGiveTheStandardisedPath)
{
    // A rectangle from (100, 56) going back by its whole size covers the same area as (0, 0, 100,
    // 56), so both must give equal paths.
    EXPECT_EQ(maskIconPath(QRectF(100, 56, -100, -56)), maskIconPath(QRectF(0, 0, 100, 56)));
    // With no size, every element of the path falls on the rectangle's origin.
    const QPainterPath empty = maskIconPath(QRectF(3, 4, 0, 0));
    for (int i = 0; i < empty.elementCount(); ++i)
        EXPECT_EQ(QPointF(empty.elementAt(i)), QPointF(3, 4));
}

TEST(Symbols, EveryNameOfTheTableHasAGlyph)
{
    for (const char* name : {"checkmark", "checkmark.circle.fill", "circle", "circle.lefthalf.filled", "heart",
                             "heart.fill", "bolt", "bolt.fill", "exclamationmark.triangle",
                             // our own drawings, found before bootstrap-icons
                             "oval", "rectangle.tophalf.inset.filled"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(hasSymbol(QString::fromLatin1(name)));
    }
    // An unknown name must be refused, or the loop above would prove nothing.
    EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
}

} // namespace
} // namespace controls

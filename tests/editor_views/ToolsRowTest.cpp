// The tools row and the entry into mask mode.
#include "ScreenHarness.h"

#include "controls/FlatButton.h"
#include "controls/ToolbarButtons.h"
#include "editor_views/EditorTools.h"
#include "editor_views/LeadingTools.h"
#include "editor_views/ShowOriginalButton.h"
#include "editor_views/ToolIconButton.h"
#include "controls/MaskGlyph.h"
#include "controls/ReduceMotion.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"

#include <QPainter>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using editor_views::EditorTools;

// The name is only a label: the selection test tells masks apart by their `id`.
core::LocalMask maskNamed(const char* name)
{
    core::LocalMask mask;
    mask.name = name;
    return mask;
}

TEST(ToolsRow, TheToolTogglesWaitForThePhotosSizeAndMaskingDoesToo)
{
    ScreenHarness h(1);
    h.open(0);
    auto& tools = h.screen->tools();
    EXPECT_TRUE(tools.cropButton().isEnabled());
    // An empty size stands for a photo whose size is not known yet. The buttons must follow at
    // once, as nothing is settled in between.
    h.model().status().setImageSize({0, 0});
    EXPECT_FALSE(tools.cropButton().isEnabled());
    EXPECT_FALSE(tools.maskButton().isEnabled());
    // Calls the model directly, past the disabled button, to show that the model itself refuses to
    // enter mask mode without a size.
    h.model().beginMasking();
    EXPECT_FALSE(h.model().status().masking());
}

TEST(ToolsRow, EnteringMaskModeKeepsALiveSelectionElseSelectsTheLastMask)
{
    struct Case {
        const char* name;
        int masks;
        std::optional<int> selected; ///< index of the selected mask; -1: a mask deleted since
        std::optional<int> expected;
    };
    // With two masks the last has index 1, which is expected both for no selection and for a stale
    // one. Only the live selection of index 0 is kept. Without masks the selection stays empty.
    const Case cases[] = {
        {"no masks", 0, std::nullopt, std::nullopt},
        {"nothing selected", 2, std::nullopt, 1},
        {"a live selection", 2, 0, 0},
        {"a stale selection", 2, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness h(1);
        h.open(0);
        auto& model = h.model();
        core::Adjustments edit = model.adjust().value();
        edit.masks.clear();
        for (int i = 0; i < c.masks; ++i)
            edit.masks.push_back(maskNamed(i == 0 ? "Sky" : "Face"));
        model.adjust().setValue(edit);
        // Measured after the masks are written, so the comparison at the end sees only what the
        // click adds.
        const auto undoDepth = model.undoStack(model.photo()->url).size();
        // A random id belongs to no mask in the edit, which is how a selection looks after its
        // mask was deleted.
        if (c.selected)
            model.masks().setSelected(*c.selected >= 0 ? model.adjust().value().masks[std::size_t(*c.selected)].id
                                                       : core::Uuid::random());
        else
            model.masks().setSelected(std::nullopt);
        // Both are switched on so that the checks below prove that entering mask mode turns them
        // off.
        model.status().setShowOriginal(true);
        model.status().setEyedropper(true);

        h.screen->tools().maskButton().click();
        EXPECT_TRUE(model.status().masking());
        EXPECT_FALSE(model.status().showOriginal());
        EXPECT_FALSE(model.status().eyedropper());
        const auto& masks = model.adjust().value().masks;
        EXPECT_EQ(model.masks().selected(),
                  c.expected ? std::optional<core::Uuid>(masks[std::size_t(*c.expected)].id) : std::nullopt);
        EXPECT_EQ(model.undoStack(model.photo()->url).size(), undoDepth) << "no undo step";
        EXPECT_TRUE(h.screen->tools().maskButton().isOpen());
    }
}

TEST(ToolsRow, DoneShowsOnlyWhileMaskingAndEndsIt)
{
    ScreenHarness h(1);
    h.open(0);
    auto& done = h.screen->tools().doneButton();
    EXPECT_TRUE(done.isHidden());
    // The button must leave its hidden state at once, because a hidden widget could not be seen
    // fading in.
    h.model().beginMasking();
    EXPECT_FALSE(done.isHidden()) << "it fades in";
    h.advance(0.35);
    done.click();
    EXPECT_FALSE(h.model().status().masking());
    // Mask mode has already ended here, but the button is hidden only once its fade is over. Its
    // visibility therefore does not tell whether masking is on.
    EXPECT_FALSE(done.isHidden()) << "it fades out";
    h.advance(0.35);
    EXPECT_TRUE(done.isHidden());
    done.click(); // pressed after mask mode ended: nothing changes
    EXPECT_FALSE(h.model().status().masking());
}

TEST(ToolsRow, CopyAndPasteFollowTheCommandStateWhileFavouriteAndExportStayEnabled)
{
    ScreenHarness h(2);
    h.open(0);
    auto& tools = h.screen->tools();
    // Settled before reading, so that the command state and the buttons that follow it are both up
    // to date.
    h.settle();
    const auto& state = h.store->commandState().value();
    EXPECT_EQ(tools.copyButton().isEnabled(), state.canCopy);
    EXPECT_EQ(tools.pasteButton().isEnabled(), state.canPaste);
    EXPECT_FALSE(state.canPaste) << "nothing copied yet";
    tools.copyButton().click();
    h.settle();
    // The value is fetched again instead of using `state`, so the check does not depend on whether
    // that reference still shows the current value.
    EXPECT_TRUE(h.store->commandState().value().canPaste);
    EXPECT_TRUE(tools.pasteButton().isEnabled());
    EXPECT_TRUE(tools.favoriteButton().isEnabled());
    EXPECT_TRUE(tools.exportButton().isEnabled());
    EXPECT_EQ(tools.width(), qRound(EditorTools::kWidth));
    EXPECT_EQ(tools.height(), qRound(EditorTools::kHeight));
}

TEST(ToolsRow, TheFavouriteButtonTogglesTheOpenPhotoAndFollowsTheSlice)
{
    ScreenHarness h(2);
    h.open(0);
    auto& favorite = h.screen->tools().favoriteButton();
    EXPECT_EQ(favorite.toolTip(), "Favorite (.)");
    favorite.click();
    // The store's favourites and the tooltip are checked only after settling, which gives the
    // click time to reach the store and come back to the button.
    h.settle();
    EXPECT_TRUE(h.store->favorites().contains(h.model().photo()->url));
    EXPECT_EQ(favorite.toolTip(), "Remove from Favorites (.)");
}

TEST(ToolsRow, TheBackButtonReturnsToTheLibrary)
{
    ScreenHarness h(1);
    h.open(0);
    ASSERT_TRUE(h.store->isEditing());
    EXPECT_EQ(h.screen->leadingTools().backButton().toolTip(), "Back to Library (Esc)");
    h.screen->leadingTools().backButton().click();
    h.settle();
    EXPECT_FALSE(h.store->isEditing());
}

TEST(ToolsRow, TooltipsNameTheirKeysInTheSystemsNotation)
{
    ScreenHarness h(1);
    // No photo is opened here, so these texts must be in place from the start. Ctrl is spelled
    // out, so the expectations hold only where the system names its keys that way.
    auto& tools = h.screen->tools();
    EXPECT_EQ(tools.copyButton().toolTip(), "Copy Adjustments (Ctrl+Shift+C)");
    EXPECT_EQ(tools.pasteButton().toolTip(), "Paste Adjustments (Ctrl+Shift+V)");
    EXPECT_EQ(tools.exportButton().toolTip(), "Export (Ctrl+Shift+E)");
    EXPECT_EQ(tools.cropButton().toolTip(), "Crop & Straighten (C)");
    EXPECT_EQ(tools.doneButton().toolTip(), "Back to the adjustments (Enter)");
}

// Each mode's own keys come first: crop mode ends by Return, mask mode by M.
TEST(ToolsRow, TooltipsNameTheKeysThatActAsTheirClickInEveryMode)
{
    ScreenHarness h(1);
    h.open(0);
    // One mode and the tooltips expected in it. `enter` brings the model into the mode from
    // whatever the row before left behind.
    struct Row {
        const char* mode;
        std::function<void()> enter;
        const char* back;
        const char* crop;
        const char* mask;
    };
    const std::vector<Row> rows{
        {"plain", [] {}, "Back to Library (Esc)", "Crop & Straighten (C)",
         "Masks: brush, linear and radial local adjustments (M)"},
        {"crop", [&] { h.model().beginCropping(); }, "Back to Library (Return, Esc)", "Crop & Straighten (Return)",
         "Masks: brush, linear and radial local adjustments (Return, M)"},
        {"mask", [&] { h.model().beginMasking(); }, "Back to Library (M, Esc)", "Crop & Straighten (M, C)",
         "Masks: brush, linear and radial local adjustments (M)"},
    };
    // All rows share one harness, so their order matters: mask mode is entered straight from crop
    // mode. The last check in the loop would fail on the mask row if cropping were still on
    // without the key in the tooltip.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        row.enter();
        h.settle();
        EXPECT_EQ(h.screen->leadingTools().backButton().toolTip(), row.back);
        EXPECT_EQ(h.screen->tools().cropButton().toolTip(), row.crop);
        EXPECT_EQ(h.screen->tools().maskButton().toolTip(), row.mask);
        // The hold button names the backslash key in plain and mask mode, but not while cropping.
        EXPECT_EQ(h.screen->leadingTools().holdButton().toolTip().contains('\\'), !h.model().status().cropping());
    }
}

} // namespace

namespace {

/// How far the pixel at `at` of `picture` lies from `background`: 0 where nothing is drawn.
int inkAt(const QImage& picture, QPointF at, QColor background)
{
    // `at` is in widget units while the picture has device pixels: at a ratio of 2, the point 10,
    // 10 is read from pixel 20, 20. The differences of the three channels are added up, so the
    // result runs from 0 to 765.
    const QColor c = picture.pixelColor(int(at.x() * picture.devicePixelRatio()), int(at.y() * picture.devicePixelRatio()));
    return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
           + std::abs(c.blue() - background.blue());
}

} // namespace

TEST(ToolsRow, TheMaskGlyphCrossFadesFromOutlineToFilledAsMaskModeOpensAndAtOnceWithReduceMotion)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        // Set before the screen is built, so that the button lives under one setting from the
        // beginning.
        controls::setReduceMotionSetting(reduced);
        ScreenHarness h(1);
        h.open(0);
        h.advance(1);
        editor_views::ToolIconButton& button = h.screen->tools().maskButton();
        const QPointF middle = QRectF(button.rect()).center();
        // A pixel next to the corner, away from the glyph, serves as the background colour.
        const QColor background = button.grab().toImage().pixelColor(1, 1);
        // The middle of the glyph lies between the eyes: only the filled glyph covers it.
        EXPECT_EQ(inkAt(button.grab().toImage(), middle, background), 0) << "closed, the glyph is an outline";

        h.model().beginMasking();
        std::vector<int> way;
        // Each sample is taken before the clock moves, so the six lie at 0, 0.05, 0.1, 0.15, 0.2
        // and 0.25 s. The loop ends at 0.3 s, where `full` is measured.
        for (int sample = 0; sample < 6; ++sample) {
            way.push_back(inkAt(button.grab().toImage(), middle, background));
            h.advance(0.05);
        }
        const int full = inkAt(button.grab().toImage(), middle, background);
        ASSERT_GT(full, 60) << "open, the glyph is filled";
        // Under reduce motion the very first sample is already full, so the checks for a gradual
        // fill do not apply.
        if (reduced) {
            EXPECT_EQ(way.front(), full) << "with reduce motion the glyph fills at once";
            continue;
        }
        EXPECT_LT(way.front(), full / 4) << "it starts from the outline";
        EXPECT_TRUE(std::ranges::is_sorted(way)) << "the fill only grows";
        // Only a sample between a fifth and four fifths of the full ink proves a real cross-fade.
        // A switch from empty to full would still pass the two checks above.
        EXPECT_TRUE(std::ranges::any_of(way, [&](int ink) { return ink > full / 5 && ink < full * 4 / 5; }))
            << "midway the fill is drawn in part, not switched at once: " << testing::PrintToString(way);
        EXPECT_EQ(way.back(), full) << "within 0.25 s it is filled";
    }
    // The setting is not tied to the harness and would carry over to the tests that follow.
    controls::setReduceMotionSetting(false);
}

TEST(ToolsRow, AHalfFilledMaskGlyphDrawsBothItsFillAndItsOutlineAtHalfStrength)
{
    // 100 wide: the glyph spans 100 × 56, centred on 50, 50; its outline is 7.5 wide.
    const auto draw = [](double filled) {
        // Starting from a fully transparent image, the alpha of a pixel tells directly how
        // strongly the glyph covers it.
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        controls::paintMaskGlyph(painter, QRectF(0, 0, 100, 100), Qt::black, filled);
        return image;
    };
    const QPoint betweenTheEyes(50, 50);     // only the fill covers it
    // Half of the 7.5 wide outline reaches outwards, from 25.8 up to about 22, so a pixel at 23 is
    // covered by the outline but not by the fill.
    const QPoint outsideTheBrow(25, 23);     // the outline's outer half: the brow runs at 25.8 there
    for (const double filled : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(filled);
        const QImage image = draw(filled);
        // The fill's alpha rises with `filled` while the outline's falls: 0 and 255 at the start,
        // 127.5 each halfway, 255 and 0 at the end. The tolerance of 3 absorbs rounding to whole
        // alpha values.
        EXPECT_NEAR(qAlpha(image.pixel(betweenTheEyes)), 255 * filled, 3);
        EXPECT_NEAR(qAlpha(image.pixel(outsideTheBrow)), 255 * (1 - filled), 3);
    }
}

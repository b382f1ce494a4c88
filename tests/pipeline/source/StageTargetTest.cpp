/*
 * Checks that an ImageSource can develop straight into a texture supplied by the caller, and when
 * it must not. A test sets the target, runs one stage and asks the source whether that stage
 * filled it. The target counts for a single stage, so it has to be set again before each one that
 * should use it. The tests compare exact pixels with a stage that had no target, and also
 * overwrite a filled target to show that later stages do not depend on it.
 */
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/source/ImageSource.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace pipeline;
using testing_support::TempFolder;

namespace {

std::unique_ptr<ImageSource> openTargetTestRaw(const TempFolder& folder)
{
    const auto file = folder / "photo.dng";
    testing_support::DngSpec spec{.width = 600, .height = 400};
    // Red grows from left to right and blue from top to bottom over a constant green, so a
    // shifted, flipped or turned result would not match.
    spec.scene = [](int x, int y) { return testing_support::SceneColour{0.05 + x / 900.0, 0.3, 0.05 + y / 700.0}; };
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    ImageSource::OpenOptions options;
    options.isRaw = true;
    options.scale = 0.3;
    // The long edge is the 600 pixel width times the scale, 180 pixels, and must follow if either
    // number changes.
    options.targetLongEdge = 0.3 * 600;
    return ImageSource::open(file, options);
}

std::vector<Rgba> targetTestPixels(const Image& image)
{
    const IntRect e = image.extent().integral();
    return RenderEngine::shared().exportContext()->renderPixels(image, e);
}

bool sameTargetPixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba)) == 0;
}

// Sized from the source's extent, so the output can land in it pixel for pixel without resampling.
std::shared_ptr<Texture> stageTargetFor(const ImageSource& source)
{
    return Texture::make(int(source.extent().width), int(source.extent().height));
}

} // namespace

TEST(StageTarget, ADraftDevelopsIntoTheTargetWithTheSamePixels)
{
    TempFolder folder;
    const auto source = openTargetTestRaw(folder);
    ASSERT_NE(source, nullptr);
    RawLinearCache cache(CommandQueue::make("test"), false, false);
    core::Adjustments brighter;
    brighter.exposure = 0.5;
    // Rendered before any target is set, as the reference for everything below. It also fills the
    // cache, so the later stages at the same exposure can start from its capture.
    const std::vector<Rgba> expected = targetTestPixels(source->stage(brighter, true, &cache, true, false));
    ASSERT_FALSE(source->lastStageFilledTarget()) << "no target, none filled";

    const auto target = stageTargetFor(*source);
    source->setStageTarget(target);
    const Image staged = source->stage(brighter, true, &cache, true, false);
    ASSERT_TRUE(source->lastStageFilledTarget());
    EXPECT_TRUE(sameTargetPixels(targetTestPixels(staged), expected));
    // Reads the texture itself as well as the returned image: the result must really be in the
    // caller's memory.
    EXPECT_TRUE(sameTargetPixels(targetTestPixels(Image::fromTexture(target)), expected));

    // The target serves one stage: the next develops into the source's own texture again.
    const Image again = source->stage(brighter, true, &cache, true, false);
    EXPECT_FALSE(source->lastStageFilledTarget());
    EXPECT_TRUE(sameTargetPixels(targetTestPixels(again), expected));
}

TEST(StageTarget, ResultsThatAreNotTheOutputAsItStandsLeaveTheTargetAlone)
{
    TempFolder folder;
    const auto source = openTargetTestRaw(folder);
    ASSERT_NE(source, nullptr);
    RawLinearCache cache(CommandQueue::make("test"), false, false);
    struct Case {
        const char* name;
        bool preview;
        float shadows;
    };
    // Without the linear cache's reduced copy the output is resampled to the extent; lifted
    // shadows are a blend with the reference.
    for (const Case c : {Case{"resampled", false, 0}, Case{"lifted shadows", true, 40}}) {
        core::Adjustments edit;
        edit.shadows = c.shadows;
        const auto target = stageTargetFor(*source);
        // Set anew for each case, as a target lasts for one stage.
        source->setStageTarget(target);
        const Image staged = source->stage(edit, true, c.preview ? &cache : nullptr, c.preview, false);
        EXPECT_FALSE(staged.isNull()) << c.name;
        EXPECT_FALSE(source->lastStageFilledTarget()) << c.name;
    }
}

TEST(StageTarget, ALaterStageNeverReadsWhatTheCallerWroteIntoItsTarget)
{
    // A plain development is the reference that lifted shadows take their colour from; one made
    // in the caller's target must not be, since the caller writes its next base there.
    TempFolder folder;
    const auto source = openTargetTestRaw(folder);
    // This source never gets a target and never makes the plain development, so its lifted result
    // cannot contain anything written below.
    const auto fresh = openTargetTestRaw(folder);
    ASSERT_TRUE(source && fresh);
    RawLinearCache cache(CommandQueue::make("test"), false, false);
    RawLinearCache freshCache(CommandQueue::make("test"), false, false);
    core::Adjustments plain;
    plain.exposure = 0.3;
    const auto target = stageTargetFor(*source);
    source->setStageTarget(target);
    source->stage(plain, true, &cache, true, false);
    ASSERT_TRUE(source->lastStageFilledTarget());
    // A dark red base: shadows lifted from a reference like it would turn red.
    for (int y = 0; y < target->height(); ++y) {
        Half* row = target->row(y);
        // Each pixel is four half floats in the order red, green, blue, alpha, hence the step of
        // 4.
        for (int x = 0; x < target->width(); ++x) {
            row[4 * x] = Half(0.08f);
            row[4 * x + 1] = Half(0.005f);
            row[4 * x + 2] = Half(0.005f);
            row[4 * x + 3] = Half(1.0f);
        }
    }

    // Copying plain keeps exposure at 0.3, so both caches hold captures made at the same exposure
    // and the pixels can be compared exactly.
    core::Adjustments lifted = plain;
    lifted.shadows = 50;
    const Image staged = source->stage(lifted, true, &cache, true, false);
    EXPECT_TRUE(sameTargetPixels(targetTestPixels(staged), targetTestPixels(fresh->stage(lifted, true, &freshCache, true, false))));
}

#pragma once

#include "StoreHarness.h"
#include "canvas/Canvas.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "platform/Clock.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>

/// The one virtual clock of the editor view tests, installed by the test main; each test's time
/// continues where the last one ended.
platform::ManualClock& screenClock();

/// Thumbnails that never arrive: the strip paints placeholders and asks nothing of the loader.

std::unique_ptr<browser::ThumbnailSource> noThumbnails();

/// A real library store over a temporary copy of test photos, its real editor model on a real
/// canvas, and the editor screen on top, shown offscreen at `width` × `height`.
struct ScreenHarness {
    /// `photos`: how many of the test JPEGs to copy into the sample folder (at least one);
    /// `barShown`: the photo-bar flag when the screen is built.
    /// `thumbnails`: where the strip's pictures come from.
    explicit ScreenHarness(int photos = 3, int width = 1280, int height = 800, bool barShown = true,
                           editor_views::PhotoBar::ThumbnailMaker thumbnails = noThumbnails);
    ~ScreenHarness();

    /// Opens the visible photo at `index` and waits until its developed frame is shown and the
    /// canvas has come to rest (no new frames).
    void open(int index);
    /// Moves virtual time in display refreshes, running due work and rendering after each.
    void advance(double seconds);
    /// Runs work (advancing a refresh at a time) until `done`; false (and a failure) after
    /// `testing_support::kHangLimitSeconds` of real time.
    bool settleUntil(const std::function<bool()>& done);
    /// Runs the render queue and the main queue until both are quiet.
    void settle();

    editor::EditorModel& model() const;
    std::uint64_t presentedSerial() const;
    QImage presentedImage() const;
    /// The sidecar files under the sample folder, by path, with their bytes.
    std::map<std::filesystem::path, std::string> sidecars() const;

    library_testing::StoreHarness harness;
    std::filesystem::path folder;
    std::shared_ptr<canvas::Canvas> canvas = canvas::Canvas::make(60.0);
    std::unique_ptr<library::LibraryStore> store;
    std::unique_ptr<editor_views::EditorScreen> screen;
};

using controls::testing::hasContent;
using controls::testing::saveScreenshot;

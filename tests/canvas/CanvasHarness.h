#pragma once

#include "canvas/Canvas.h"
#include "core/Photo.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/Clock.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

/// The one virtual clock of the canvas tests, installed by the test main; each test's time
/// continues where the last one ended.
platform::ManualClock& canvasClock();

/// A canvas with a view attached, driven on virtual time: `settle` runs the render queue and the
/// main queue until both are quiet; `advance` moves time in display refreshes, settling after
/// each.
struct CanvasHarness {
    static constexpr double kRefresh = 1.0 / 60.0;

    explicit CanvasHarness(double width = 400, double height = 300);
    ~CanvasHarness();

    void settle();
    void advance(double seconds);
    /// A slider drag as the editor delivers it: `steps` edits one refresh apart, the i-th (from 1)
    /// made by `move` from the one before; answers the last.
    core::Adjustments drag(int steps, const std::function<void(core::Adjustments&, int)>& move);
    /// The latest presented frame's pixel at (x, y) from the top-left.
    QColor pixel(int x, int y) const;
    std::uint64_t presentedSerial() const;

    std::shared_ptr<canvas::Canvas> canvas;
};

/// Answers the canvas's full-resolution requests at once, as the editor does: the photo loaded
/// at full size with the canvas's current edit, then installed. Counts the requests.
std::shared_ptr<int> loadFullResolutionOnRequest(CanvasHarness& harness);

/// The shared photo most canvas tests open.
inline const char* const kPhoto = "../shared/testdata/jpeg/google_pixel_gps.jpg";

/// A photo over `file`, and its session opened at display scale `scale`.
core::Photo photoAt(const std::filesystem::path& file);
std::shared_ptr<pipeline::PhotoSession> openSession(const core::Photo& photo, double scale = 1.0);
/// A 600 × 400 RAW of a smooth colour gradient, written as `name` in `folder`.
core::Photo gradientDng(const std::filesystem::path& folder, const char* name);
/// A flat JPEG of one colour, written at `file`.
void writeFlatJpeg(const std::filesystem::path& file, QColor colour, int width = 320, int height = 240);
/// Where pictures for a person to look at go (created on demand).
std::filesystem::path artifactsFolder();
/// Whether `image` has more than one colour, sampled every `step` pixels across and down.
bool notBlank(const QImage& image, int step = 5);

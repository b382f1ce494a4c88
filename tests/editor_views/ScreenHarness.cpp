/*
 * Builds a working editor over copied sample photos and drives it in virtual time for tests. The
 * constructor sets up the store, installs the editor, loads the folder and opens a photo before it
 * makes the screen, because the screen takes the model that an opening creates. settle() is the
 * basic step: advance() calls it after each clock tick, settleUntil() advances until a condition
 * holds, and open() uses both to wait for a photo's frame. The clock is shared by all harnesses.
 */
#include "ScreenHarness.h"

#include "canvas/EditorRenderer.h"
#include "editor/LibraryEditor.h"
#include "panels/AdjustmentColumn.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/HangLimit.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

platform::ManualClock& screenClock()
{
    static platform::ManualClock clock(9000.0);
    return clock;
}

namespace {

class NoThumbnails final : public browser::ThumbnailSource {
public:
    std::optional<QImage> cached(const core::Photo&, const std::optional<core::Adjustments>&, double) override
    {
        return std::nullopt;
    }
    std::unique_ptr<Handle> request(const core::Photo&, const std::optional<core::Adjustments>&, double, int,
                                    std::function<void(QImage)>) override
    {
        // Hands back a real handle but drops the callback, so the caller sees a request that stays
        // pending.
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>&, double) override {}
};

const char* const kSamplePhotos[] = {"pentax_ist_d.jpg", "fujifilm_finepix_f40fd.jpg", "canon_eos_450d.jpg",
                                     "sony_dsc_h9.jpg"};

} // namespace

std::unique_ptr<browser::ThumbnailSource> noThumbnails() { return std::make_unique<NoThumbnails>(); }

ScreenHarness::ScreenHarness(int photos, int width, int height, bool barShown,
                             editor_views::PhotoBar::ThumbnailMaker thumbnails)
{
    folder = harness.temp / "Sample";
    fs::create_directories(folder);
    for (int i = 0; i < photos && i < int(std::size(kSamplePhotos)); ++i)
        fs::copy_file(fs::path("../shared/testdata/jpeg") / kSamplePhotos[i], folder / kSamplePhotos[i]);
    store = std::make_unique<library::LibraryStore>(harness.setup());
    // Must come before the first opening, which makes the model from these services. The lambda
    // holds its own share of the canvas.
    editor::LibraryEditor::install(*store, [live = canvas] {
        editor::EditorModel::Services services;
        services.renderer = canvas::makeEditorRenderer(live);
        services.estimatedCanvas = [] { return std::nullopt; };
        return services;
    });
    store->setShowsFilmstrip(barShown);
    store->addFolder(folder);
    // The folder loads in the background; visible() must hold a photo before front() is called on
    // it.
    library_testing::StoreHarness::waitForLoads(*store);
    // The editor model exists from the first opening on; the screen is built on it.
    store->openInEditor(store->visible().front());
    screen = std::make_unique<editor_views::EditorScreen>(model(), *store, canvas, editor_views::EditorActions{},
                                                          std::move(thumbnails));
    // The inspector column holds the adjustment panels, as the root view places them.
    screen->setInspector(new panels::Inspector(model()));
    screen->resize(width, height);
    screen->show();
    settle();
}

ScreenHarness::~ScreenHarness()
{
    // The screen goes first because it is built on the model and the store. Closing the editor and
    // waiting for unsaved() to empty lets edits reach the disk before the members are destroyed.
    screen.reset();
    if (store->isEditing())
        store->closeEditor();
    advance(0.5);
    settleUntil([this] { return store->unsaved().empty(); });
}

editor::EditorModel& ScreenHarness::model() const
{
    auto* made = editor::LibraryEditor::modelOf(*store);
    EXPECT_NE(made, nullptr) << "the store made no editor";
    return *made;
}

void ScreenHarness::settle()
{
    auto& render = static_cast<platform::SerialQueue&>(*canvas->queue());
    for (int round = 0; round < 100; ++round) {
        // An empty job run with sync() returns once the work queued before it is done. Since
        // either queue can feed the other, quiet means two passes in a row with nothing drained;
        // the limit of 100 rounds stops endless work from hanging the test.
        render.sync([] {});
        if (platform::mainQueue().drain() == 0) {
            render.sync([] {});
            if (platform::mainQueue().drain() == 0)
                return;
        }
    }
}

void ScreenHarness::advance(double seconds)
{
    constexpr double kRefresh = 1.0 / 60.0;
    // Rounds up to whole refreshes: 0.02 s is 1.2 refreshes and takes 2 steps. The small
    // subtraction keeps 0.5 s at 30 steps when the division lands just above 30.
    const int steps = static_cast<int>(std::ceil(seconds / kRefresh - 1e-9));
    for (int i = 0; i < steps; ++i) {
        screenClock().advance(kRefresh);
        settle();
    }
}

bool ScreenHarness::settleUntil(const std::function<bool()>& done)
{
    // The deadline is in real time although the work moves in virtual time, and the short sleep
    // below gives background threads a chance to run.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(testing_support::kHangLimitSeconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "still waiting after " << testing_support::kHangLimitSeconds << " s";
            return false;
        }
        advance(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ScreenHarness::open(int index)
{
    const core::Photo photo = store->visible().at(std::size_t(index));
    // Frames carry rising serials, so asking for a later one than this rules out the previous
    // photo's frame.
    const std::uint64_t before = presentedSerial();
    store->openInEditor(photo);
    settleUntil([&] {
        const auto frame = canvas->presented()->latest();
        return !model().status().isLoading() && frame && frame->currentPhoto && frame->serial > before;
    });
    // The photo comes to rest: its refinement and any transition finish.
    advance(1.0);
    // At rest means that 0.1 s of virtual time, 6 refreshes, brings no new frame.
    settleUntil([&] {
        const std::uint64_t serial = presentedSerial();
        advance(0.1);
        return presentedSerial() == serial;
    });
}

std::uint64_t ScreenHarness::presentedSerial() const
{
    const auto frame = canvas->presented()->latest();
    // Zero stands for no frame yet, so the first one presented already counts as newer in open().
    return frame ? frame->serial : 0;
}

QImage ScreenHarness::presentedImage() const
{
    const auto frame = canvas->presented()->latest();
    return frame ? frame->image : QImage();
}

std::map<fs::path, std::string> ScreenHarness::sidecars() const
{
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(harness.sandbox)) {
        if (!entry.is_regular_file() || entry.path().filename() == "favorites.json")
            continue;
        // Read as binary, so two snapshots can be compared byte for byte.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path()] = bytes.str();
    }
    return files;
}


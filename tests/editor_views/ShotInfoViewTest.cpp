// The shot line on a real library and editor: the cache first, else the file off the main
// thread, fading in once the record is known; plus screenshots in both appearances.
#include "ScreenHarness.h"

#include "controls/AppearanceStyle.h"
#include "editor_views/HeaderFade.h"
#include "editor_views/ShotInfoView.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using core::PhotoMeta;
using editor_views::ShotInfoView;

/// File reads that wait until the test lets them run, on a serial queue of their own, each
/// answering the record set for its file name (none when nothing is set).
class HeldReads {
public:
    HeldReads() = default;
    // A test that leaves early may still have a read waiting on the queue. Opening lets that read
    // end instead of blocking the queue's thread forever.
    ~HeldReads() { open(); }

    // The closure shares ownership of the state, so a read that is still running keeps the mutex
    // and records alive. The queue is passed as a bare pointer and stays owned by this object,
    // which is why the tests declare their reads before the view that uses them.
    ShotInfoView::Reading reading()
    {
        return {[state = m_state](const core::Photo& photo) -> std::optional<PhotoMeta> {
                    std::unique_lock lock(state->mutex);
                    // Counted before the wait, so `waitForStarts` can see a read that has begun
                    // but is still held.
                    ++state->started;
                    // Waiting releases the mutex, so `set`, `started` and `open` can run
                    // meanwhile. The condition also lets a read pass straight through when the
                    // gate is already open.
                    state->changed.wait(lock, [&] { return state->open; });
                    // Looked up after the wait, so a record set while the read was held still
                    // counts. The folder is ignored: only the file name has to match.
                    const auto found = state->records.find(photo.url.filename().string());
                    return found == state->records.end() ? std::nullopt : found->second;
                },
                m_queue.get()};
    }

    // Setting an empty record has the same effect as setting none: the read answers that it found
    // nothing.
    void set(const std::string& fileName, std::optional<PhotoMeta> record)
    {
        const std::scoped_lock lock(m_state->mutex);
        m_state->records[fileName] = std::move(record);
    }
    int started() const
    {
        const std::scoped_lock lock(m_state->mutex);
        return m_state->started;
    }
    /// Lets every read run (now and later).
    void open()
    {
        // There is no way to close the gate again, so a test that needs to hold reads a second
        // time needs a second object.
        const std::scoped_lock lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    /// Lets the reads run to their end and hands their results to the main thread.
    void finish()
    {
        // The order matters. Opening comes first, or `sync` would wait for a read that never ends.
        // The queue is serial, so the empty task runs only after the reads queued before it, and
        // draining the main queue then delivers what they posted.
        open();
        m_queue->sync([] {});
        platform::mainQueue().drain();
    }
    /// Waits until `count` reads have started.
    bool waitForStarts(int count)
    {
        // Called before switching photos, so that the read is really in flight at the switch and
        // not merely queued.
        return testing_support::drainUntil([&] { return started() >= count; });
    }

private:
    // Shared between the test's thread and the queue's thread. The mutex guards the flag, the
    // count and the records.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int started = 0;
        std::map<std::string, std::optional<PhotoMeta>> records;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::shared_ptr<platform::SerialQueue> m_queue =
        platform::SerialQueue::make("vellomarine.tests.shotinfo", platform::QualityOfService::userInitiated);
};

/// A test photo copied into the harness's folder after the library loaded it, so the library's
/// cache holds no record of it.
core::Photo uncachedPhoto(ScreenHarness& h, const char* name)
{
    // The source path is relative, so the test must run from a directory whose sibling is
    // `shared`. Overwriting allows the same picture to be copied twice into one folder.
    const fs::path file = h.folder / name;
    fs::copy_file(fs::path("../shared/testdata/jpeg") / name, file, fs::copy_options::overwrite_existing);
    auto photo = core::Photo::fromDirectoryEntry(file, h.folder);
    EXPECT_TRUE(photo);
    // Guards the premise of the callers: a photo already in the cache would be shown from there,
    // and no file read would take place.
    EXPECT_FALSE(h.store->meta().contains(photo->url));
    return *photo;
}

// The defaults give a short exposure text next to the camera; shutter, focal length and date stay
// unknown.
PhotoMeta record(const char* camera, std::optional<double> aperture = 4, std::optional<std::int64_t> iso = 200)
{
    PhotoMeta meta;
    meta.camera = camera;
    meta.aperture = aperture;
    meta.iso = iso;
    return meta;
}

/// A shot line on the header's own backdrop, `width` wide and as high as the header band.
struct Backdrop {
    // An even fill in the card colour of the chosen appearance. The tests rely on `hasContent`
    // being false for this bare fill, so anything it reports was drawn by the line.
    Backdrop(controls::Appearance appearance, int width = 640)
    {
        widget.resize(width, int(editor_views::EditorScreen::kHeaderHeight));
        widget.setAutoFillBackground(true);
        QPalette palette = controls::paletteFor(appearance);
        palette.setColor(QPalette::Window, controls::cardFill().resolve(appearance));
        widget.setPalette(palette);
    }
    QWidget widget;
};

TEST(ShotInfoView, ACachedRecordShowsAtOnceWithoutReadingTheFileAndFadesIn)
{
    ScreenHarness h(3);
    // All three photos must be in the cache, or the later check that no file was read would fail
    // for the wrong reason.
    ASSERT_EQ(h.store->meta().size(), 3u);
    HeldReads reads;
    ShotInfoView view(h.model(), *h.store, reads.reading());
    const core::Photo first = *h.model().photo();
    ASSERT_TRUE(view.meta());
    EXPECT_EQ(*view.meta(), h.store->meta().at(first.url));
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_EQ(view.opacity(), 0.0) << "the fade starts from transparent";
    // The two steps enclose the length of the fade: still under way after 0.05 s, finished after
    // 0.2 s in all.
    h.advance(0.05);
    EXPECT_GT(view.opacity(), 0.0);
    EXPECT_LT(view.opacity(), 1.0);
    h.advance(0.15);
    EXPECT_EQ(view.opacity(), 1.0);

    const core::Photo second = h.store->visible().at(1);
    // Nothing is drained or advanced after this call, so the checks below hold only if the view
    // follows the model within the call itself.
    h.model().showPhoto(second);
    ASSERT_TRUE(view.meta());
    EXPECT_EQ(*view.meta(), h.store->meta().at(second.url)) << "a switch to a cached photo is immediate";
    EXPECT_EQ(view.opacity(), 1.0) << "a record following a record does not fade";
    EXPECT_EQ(reads.started(), 0) << "no file was read";
}

TEST(ShotInfoView, AFileReadArrivesLaterAndFadesInFromNothing)
{
    ScreenHarness h(3);
    HeldReads reads;
    const core::Photo loose = uncachedPhoto(h, "sony_dsc_h9.jpg");
    reads.set("sony_dsc_h9.jpg", record("SONY DSC-H9"));
    // The photo is shown before the view exists, so it is the view's constructor that has to start
    // the read.
    h.model().showPhoto(loose);
    ShotInfoView view(h.model(), *h.store, reads.reading());
    EXPECT_FALSE(view.meta()) << "nothing until the file is read";
    ASSERT_TRUE(reads.waitForStarts(1));
    // As long as a whole fade takes. The line stays transparent because the fade starts with the
    // record and not with the view.
    h.advance(0.2);
    EXPECT_EQ(view.opacity(), 0.0);

    reads.finish();
    ASSERT_TRUE(view.meta());
    // The record set in the test differs from whatever the file holds, so this text can only have
    // come through the held read.
    EXPECT_EQ(view.meta()->camera, "SONY DSC-H9");
    h.advance(0.05);
    EXPECT_GT(view.opacity(), 0.0);
    h.advance(0.15);
    EXPECT_EQ(view.opacity(), 1.0);
    EXPECT_FALSE(h.store->meta().contains(loose.url)) << "the library's cache is not written";
}

TEST(ShotInfoView, ASwitchWhileAReadIsInFlightNeverShowsTheEarlierPhotosLine)
{
    ScreenHarness h(3);
    HeldReads reads;
    // The photo shown at this point is a cached one, so `before` below holds a real record and not
    // an empty one.
    ShotInfoView view(h.model(), *h.store, reads.reading());
    const core::Photo cached = h.store->visible().at(1);
    const core::Photo slow = uncachedPhoto(h, "sony_dsc_h9.jpg");
    const core::Photo slower = uncachedPhoto(h, "canon_eos_1300d.jpg");
    reads.set("sony_dsc_h9.jpg", record("SLOW"));
    reads.set("canon_eos_1300d.jpg", record("SLOWER"));
    const auto before = view.meta();

    h.model().showPhoto(slow);
    ASSERT_TRUE(reads.waitForStarts(1));
    EXPECT_EQ(view.meta(), before) << "the previous record stays until the new one is known";
    h.model().showPhoto(cached);
    EXPECT_EQ(*view.meta(), h.store->meta().at(cached.url));
    // Lets the abandoned read finish and delivers its result while the cached photo is shown,
    // which is the moment a stale record could slip in.
    reads.finish();
    EXPECT_EQ(*view.meta(), h.store->meta().at(cached.url)) << "the late read of the photo left behind is dropped";

    // `finish` has opened the first gate for good, so a second set of reads is needed to hold one
    // again. The first view still follows the model but reads through its own object, so `second`
    // counts only the new view's reads.
    HeldReads second;
    ShotInfoView reading(h.model(), *h.store, second.reading());
    second.set("sony_dsc_h9.jpg", record("SLOW"));
    second.set("canon_eos_1300d.jpg", record("SLOWER"));
    h.model().showPhoto(slow);
    ASSERT_TRUE(second.waitForStarts(1));
    // The queue is serial, so this read waits behind the held one. `finish` then runs both, the
    // outdated one first.
    h.model().showPhoto(slower);
    second.finish();
    ASSERT_TRUE(reading.meta());
    EXPECT_EQ(reading.meta()->camera, "SLOWER") << "of two reads, the one for the photo shown wins";
}

TEST(ShotInfoView, AnUnreadableFileOrNoPhotoFadesTheLineOut)
{
    ScreenHarness h(3);
    HeldReads reads;
    // Open from the start: reads run as soon as they are queued, and `finish` only has to wait for
    // them and deliver.
    reads.open();
    Backdrop backdrop(controls::Appearance::light);
    // The backdrop's widget owns the view as its child. It is declared after the harness and the
    // reads, so the view goes before the things it uses.
    ShotInfoView& view = *new ShotInfoView(h.model(), *h.store, reads.reading(), &backdrop.widget);
    view.setGeometry(backdrop.widget.rect());
    backdrop.widget.show();
    h.advance(0.3);
    ASSERT_EQ(view.opacity(), 1.0);

    h.model().showPhoto(uncachedPhoto(h, "sony_dsc_h9.jpg")); // no record set: the read finds nothing
    reads.finish();
    // The record is gone at once, yet the picture below still has content. While fading out, the
    // line must therefore draw from something other than `meta()`.
    EXPECT_FALSE(view.meta());
    h.advance(0.05);
    EXPECT_GT(view.opacity(), 0.0);
    EXPECT_TRUE(hasContent(backdrop.widget.grab().toImage())) << "the last line fades, it does not vanish";
    h.advance(0.15);
    EXPECT_EQ(view.opacity(), 0.0);
    EXPECT_FALSE(hasContent(backdrop.widget.grab().toImage()));

    // Back to a cached photo, so that there is a record for `forgetPhoto` to take away.
    h.model().showPhoto(h.store->visible().front());
    ASSERT_TRUE(view.meta());
    h.model().forgetPhoto();
    EXPECT_FALSE(view.meta()) << "without a photo, no record";
}

TEST(ShotInfoView, TheLibrarysOwnReaderReadsAPhotoTheCacheLacks)
{
    ScreenHarness h(3);
    h.model().showPhoto(uncachedPhoto(h, "sony_dsc_h9.jpg"));
    // No reading is passed, so the view uses its default one and the actual file is opened. Its
    // duration is not under the test's control, hence the wait for the record.
    ShotInfoView view(h.model(), *h.store);
    ASSERT_TRUE(testing_support::drainUntil([&] { return view.meta().has_value(); }));
    ASSERT_TRUE(view.meta()->camera);
    // Only the model is looked for, so the test does not depend on how the file writes the maker.
    EXPECT_NE(view.meta()->camera->find("DSC-H9"), std::string::npos) << *view.meta()->camera;
}

TEST(ShotInfoView, ScreenshotsFullPartialAndNoneInBothAppearances)
{
    ScreenHarness h(3);
    HeldReads reads;
    reads.open();
    PhotoMeta full;
    full.aperture = 2.8;
    full.shutter = 1.0 / 250;
    full.iso = 400;
    full.focalLength = 35;
    full.camera = "FUJIFILM X-T5";
    full.taken = core::Date{double(QDateTime(QDate(2024, 3, 9), QTime(15, 41)).toSecsSinceEpoch())};
    // The photo must be missing from the cache. Otherwise the view would show the library's record
    // instead of the one set for each case.
    const core::Photo loose = uncachedPhoto(h, "sony_dsc_h9.jpg");
    h.model().showPhoto(loose);

    struct Case {
        const char* name;
        std::optional<PhotoMeta> meta;
    };
    const Case cases[] = {
        {"full", full},
        {"partial", record("NIKON D850", 8, 100)},
        {"long-camera-name", [&] {
             PhotoMeta longName = full;
             longName.camera = "HASSELBLAD X2D 100C with a model name far longer than any camera has";
             return longName;
         }()},
        {"exposure-only", [&] {
             PhotoMeta only = full;
             only.camera.reset();
             only.taken.reset();
             return only;
         }()},
        {"none", std::nullopt},
    };
    for (const auto& [appearance, suffix] : {std::pair{controls::Appearance::light, "light"},
                                             std::pair{controls::Appearance::dark, "dark"}}) {
        for (const Case& c : cases) {
            const QString name = QStringLiteral("shot-line-%1-%2").arg(QLatin1String(c.name), QLatin1String(suffix));
            SCOPED_TRACE(name.toStdString());
            // Has to come before the view is made, because the constructor starts the read and the
            // gate is already open.
            reads.set("sony_dsc_h9.jpg", c.meta);
            Backdrop backdrop(appearance);
            auto* view = new ShotInfoView(h.model(), *h.store, reads.reading(), &backdrop.widget);
            view->setGeometry(backdrop.widget.rect());
            backdrop.widget.show();
            // The record must arrive before the clock moves, since the fade begins with it. 0.3 s
            // then outlasts the 0.2 s fade, so the screenshot shows the line at full strength.
            reads.finish();
            h.advance(0.3);
            const QImage shot = saveScreenshot(backdrop.widget, name);
            EXPECT_EQ(hasContent(shot), c.meta.has_value()) << "without a record the line is transparent";
        }
    }
}

TEST(ShotInfoView, ScreenshotOfTheEditorHeaderWithTheRealLine)
{
    ScreenHarness h(3, 1400, 700);
    h.open(1);
    auto& line = h.screen->shotLine();
    ASSERT_TRUE(line.meta());
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.geometry(), h.screen->shotLineBand().rect()) << "the full width, exactly the band's height";
    for (const auto& [appearance, name] : {std::pair{controls::Appearance::light, "shot-line-header-light"},
                                           std::pair{controls::Appearance::dark, "shot-line-header-dark"}}) {
        controls::testing::showInAppearance(*h.screen, appearance);
        // Gives the fades time to end, so that the picture shows the settled state.
        h.advance(0.3);
        EXPECT_TRUE(hasContent(saveScreenshot(h.screen->shotLineBand(), QString::fromLatin1(name))));
    }
}

} // namespace

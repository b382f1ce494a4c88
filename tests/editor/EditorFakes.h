/*
 * Declares an editor model's surroundings for tests: a canvas, a session source and a library that
 * record calls, plus a harness that owns or wires them together. Tests drive the model, then read
 * the public fields of the fakes; they also set those fields beforehand to choose what the model
 * is told. Work that would finish later, such as a session open or a white point pick, is kept as
 * a completion for the test to call. The harness puts the process on a manual clock, so delays
 * pass only when a test moves time.
 */
#pragma once

#include "editor/CanvasRenderer.h"
#include "editor/EditorLibrary.h"
#include "editor/EditorModel.h"
#include "editor/EditorSessions.h"
#include "platform/Clock.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace editor_testing {

using Url = std::filesystem::path;

// The URL is built from the name and is the key of the maps below, so two photos with the same
// name count as the same photo.
core::Photo photo(const std::string& name);

/// A canvas that draws nothing and records what it was asked.
class FakeCanvas final : public editor::CanvasRenderer {
public:
    // The arguments of one showPhoto call, with the session reduced to whether there was one.
    struct Shown {
        core::Photo photo;
        core::Adjustments edit;
        bool hadSession = false;
        std::optional<double> slide;
    };

    // Kept so that a test can call them as the real canvas would.
    void setCallbacks(Callbacks callbacks) override { this->callbacks = std::move(callbacks); }
    void setAdjustments(const core::Adjustments& edit) override { drawn.push_back(edit); }
    void setShowOriginal(bool shown) override { showOriginal = shown; }
    void setShowClipping(bool shown) override { showClipping = shown; }
    void setAssessment(bool on) override { assessment = on; }
    void setCropEditing(bool on) override { cropEditing = on; }
    void setZoom(std::optional<double> scale) override;
    std::optional<double> zoom() const override { return heldZoom; }
    Size drawableSize() const override { return drawable; }
    double fitSessionScale() const override { return fitScale; }
    Size fitReserve() const override { return reserve; }
    std::uint64_t showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                            std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide) override;
    void updateInputs(const Url& photo) override { forgotten.push_back(photo); }
    void updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session) override { installed.push_back(session); }
    // Only the URL is kept; the image, the number and the size are dropped.
    void setLayoutInputs(const QImage&, const core::Photo& photo, std::uint64_t, const Size&) override
    {
        standIns.push_back(photo.url);
    }
    void deactivate() override { ++deactivations; }
    std::shared_ptr<platform::DispatchQueue> queue() const override { return nullptr; }
    void installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                               std::shared_ptr<pipeline::PhotoSession> session) override;
    void requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit) override
    {
        thumbnailRequests.emplace_back(photo.url, edit);
    }
    std::optional<CropFrame> fittedCropFrame() const override { return cropFrame; }
    void setControlsIntent(bool) override {}
    std::optional<QTransform> pixelToViewTransform() const override { return pixelToView; }
    void setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking) override
    {
        maskOverlays.emplace_back(overlay, masking);
    }
    // Stores the number of edits drawn so far, which fixes the order of the two: a value of 3
    // means the fade came after the third edit and before the fourth.
    void crossFade() override { crossFades.push_back(drawn.size()); }
    // The pick stays open until the test calls pendingPick. A second pick replaces the completion
    // of the first, while picks keeps both points.
    void pickWhitePoint(double x, double y, WhitePointCompletion completion) override
    {
        picks.emplace_back(x, y);
        pendingPick = std::move(completion);
    }

    Callbacks callbacks;
    // Edits from setAdjustments in call order; those passed to showPhoto go to shown instead. The
    // last entry is therefore the latest change sent to an open photo.
    std::vector<core::Adjustments> drawn;
    std::vector<Shown> shown;
    std::vector<Url> forgotten;
    std::vector<std::shared_ptr<pipeline::PhotoSession>> installed;
    std::vector<Url> standIns;
    std::vector<std::pair<Url, core::Adjustments>> thumbnailRequests;
    std::optional<CropFrame> cropFrame;
    std::optional<QTransform> pixelToView;
    std::vector<std::pair<std::optional<editor::MaskOverlay>, bool>> maskOverlays;
    std::vector<std::pair<double, double>> picks;
    std::vector<std::size_t> crossFades; ///< how many edits had been drawn at each cross-fade
    WhitePointCompletion pendingPick;
    std::vector<std::pair<bool, std::shared_ptr<pipeline::PhotoSession>>> fullInstalls; ///< had an image
    // Empty until the first call, which lets a test tell a switch that was never set from one set
    // to false.
    std::optional<bool> showOriginal, showClipping, assessment, cropEditing;
    std::optional<double> heldZoom;
    double fitScale = 0;
    double canvasFit = 0.25; ///< the fit the canvas clamps zooms to
    // Set by the test alone: setCropEditing does not touch it. While it is true, setZoom drops the
    // held zoom whatever scale is asked for.
    bool cropLayout = false;
    Size drawable{0, 0};
    Size reserve{0, 0};
    int deactivations = 0;
    // Raised before it is returned, so the first showPhoto gives 1 and 0 is never handed out as a
    // first value.
    std::uint64_t previewGeneration = 0;
};

/// Session opens that wait until the test answers them.
class FakeSessions final : public editor::EditorSessions {
public:
    struct Request {
        core::Photo photo;
        core::Adjustments edit;
        bool urgent = false;
        std::optional<Size> sizeHint;
        double scale = 0;
        double at = 0; ///< process time of the request
        Completion completion;
    };

    void obtain(const core::Photo& photo, const core::Adjustments& edit, bool urgent, std::optional<Size> sizeHint,
                double scale, Completion completion) override;
    std::shared_ptr<pipeline::PhotoSession> cachedSession(const core::Photo& photo, double scale) override;
    void setWanted(const std::set<Url>& urls, bool dropOpens) override;
    void cancelBackgroundOpens() override { ++backgroundCancels; }
    void setProtectedURL(std::optional<Url> url) override { protectedURL = std::move(url); }
    // The edit is ignored. The completion waits in fullLoads together with its session until the
    // test calls it.
    void loadFullResolution(std::shared_ptr<pipeline::PhotoSession> session, const core::Adjustments&,
                            FullCompletion completion) override
    {
        fullLoads.emplace_back(std::move(session), std::move(completion));
    }
    void releaseDisplayStates(const std::shared_ptr<platform::DispatchQueue>&) override { ++releases; }

    // Returns copies in request order. Answering a request does not take it off the list, so
    // counts cover the whole life of the harness.
    std::vector<Request> urgentRequests() const;
    std::vector<Request> backgroundRequests() const;

    std::vector<Request> requests;
    // Filled by the test: obtain does not add the sessions it is asked for, so a photo opened once
    // is still a miss here.
    std::map<Url, std::shared_ptr<pipeline::PhotoSession>> cached;
    std::vector<std::pair<std::set<Url>, bool>> wanted;
    std::optional<Url> protectedURL;
    std::vector<std::pair<std::shared_ptr<pipeline::PhotoSession>, FullCompletion>> fullLoads;
    int backgroundCancels = 0;
    int releases = 0;
};

/// A library of named photos in a visible list, with stored edits and sizes in memory.
class FakeLibrary final : public editor::EditorLibrary {
public:
    struct Commit {
        Url photo;
        core::Adjustments edit;
        double at = 0;
    };

    std::optional<core::Adjustments> storedEdit(const Url& photo) const override;
    std::optional<Size> metaSize(const Url& photo) const override;
    void commitEdit(const Url& photo, const core::Adjustments& edit) override;
    std::optional<std::size_t> visibleIndex(const Url& photo) const override;
    std::vector<core::Photo> neighbours(const core::Photo& photo, int direction) const override;
    // Keeps the latest message only, unlike the warnings, which are all kept in order.
    void setErrorMessage(const std::string& message) override { errorMessage = message; }
    void showWarning(const QString& text) override { warnings.push_back(text); }

    // The order matters, as visibleIndex and neighbours work by position in this list.
    std::vector<core::Photo> visible;
    std::map<Url, core::Adjustments> edits;
    std::map<Url, Size> sizes;
    std::vector<Commit> commits;
    std::optional<std::string> errorMessage;
    std::vector<QString> warnings;
};

/// A session of `photo` with a pixel size, made without opening anything.
std::shared_ptr<pipeline::PhotoSession> fakeSession(const core::Photo& photo, double width = 4000,
                                                    double height = 3000);

/// An editor model on fakes and virtual time, with a library of `count` visible photos
/// ("p0", "p1", …, each 4000 × 3000).
class EditorHarness {
public:
    explicit EditorHarness(int count = 12);
    ~EditorHarness();

    /// Moves virtual time on and runs the main-queue work that came due.
    void advance(double seconds);
    /// Moves virtual time on in 5 ms ticks, so delayed work runs close to its due time.
    void tick(double seconds);
    // An index outside the list throws; a negative one turns into a huge unsigned value and throws
    // as well.
    const core::Photo& at(int index) const { return library->visible.at(static_cast<std::size_t>(index)); }
    /// An edit with `exposure` set.
    static core::Adjustments exposed(double exposure);
    /// Ends a stray delay: every pending item runs (or drops) before the next case.
    void settle() { advance(10); }

    platform::ManualClock clock;
    // Declared after the clock it refers to, so it is destroyed before that clock. Being ahead of
    // the model, it is also in force while the model is built.
    platform::ScopedClockOverride clockOverride{clock};
    std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
    // The model gets a plain pointer to this, so it must outlive the model.
    FakeSessions sessions;
    // Points into the renderer handed to the model's services, so it is not owned here and must
    // not be used once the model is gone.
    FakeCanvas* canvas = nullptr;
    std::unique_ptr<editor::EditorModel> model;
};

} // namespace editor_testing

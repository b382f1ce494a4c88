/*
 * Implements the fakes that stand around an editor model in tests, and the harness that joins
 * them. Calls from the model are appended to public lists, and opens stay unanswered until a test
 * runs the stored completion. Requests and commits are stamped with the process clock, which the
 * harness replaces with a manual one. Time therefore moves only through advance and tick, which
 * also run the main queue.
 */
#include "EditorFakes.h"

#include "platform/MainQueue.h"

#include <algorithm>

namespace editor_testing {

core::Photo photo(const std::string& name)
{
    return core::Photo{.url = "/photos/" + name + ".jpg", .name = name};
}

void FakeCanvas::setZoom(std::optional<double> scale)
{
    // Written as a negated comparison so that a NaN fit is caught along with zero and negative
    // ones; std::clamp below needs bounds that are in order. With the default fit of 0.25, a
    // request for 0.1 is held as 0.25 and one for 10 as 4.
    if (!scale || cropLayout || !(canvasFit > 0)) {
        heldZoom.reset();
        return;
    }
    heldZoom = std::clamp(*scale, canvasFit, 4.0);
}

std::uint64_t FakeCanvas::showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                                    std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide)
{
    // Only the presence of a session is noted, so this record does not keep the session alive.
    shown.push_back({photo, edit, session != nullptr, slide});
    return ++previewGeneration;
}

void FakeCanvas::installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                                       std::shared_ptr<pipeline::PhotoSession> session)
{
    fullInstalls.emplace_back(full.has_value(), std::move(session));
}

void FakeSessions::obtain(const core::Photo& photo, const core::Adjustments& edit, bool urgent,
                          std::optional<Size> sizeHint, double scale, Completion completion)
{
    requests.push_back({photo, edit, urgent, sizeHint, scale, platform::processClock().now(), std::move(completion)});
}

std::shared_ptr<pipeline::PhotoSession> FakeSessions::cachedSession(const core::Photo& photo, double scale)
{
    const auto found = cached.find(photo.url);
    // A session opened at a smaller scale than asked for counts as a miss: one at 0.5 does not
    // serve a request for 1, while one at 2 does.
    if (found == cached.end() || found->second->displayScale < scale)
        return nullptr;
    return found->second;
}

void FakeSessions::setWanted(const std::set<Url>& urls, bool dropOpens)
{
    wanted.emplace_back(urls, dropOpens);
}

std::vector<FakeSessions::Request> FakeSessions::urgentRequests() const
{
    std::vector<Request> result;
    std::ranges::copy_if(requests, std::back_inserter(result), [](const Request& r) { return r.urgent; });
    return result;
}

std::vector<FakeSessions::Request> FakeSessions::backgroundRequests() const
{
    std::vector<Request> result;
    std::ranges::copy_if(requests, std::back_inserter(result), [](const Request& r) { return !r.urgent; });
    return result;
}

std::optional<core::Adjustments> FakeLibrary::storedEdit(const Url& photo) const
{
    const auto found = edits.find(photo);
    return found == edits.end() ? std::nullopt : std::optional(found->second);
}

std::optional<FakeLibrary::Size> FakeLibrary::metaSize(const Url& photo) const
{
    const auto found = sizes.find(photo);
    return found == sizes.end() ? std::nullopt : std::optional(found->second);
}

void FakeLibrary::commitEdit(const Url& photo, const core::Adjustments& edit)
{
    commits.push_back({photo, edit, platform::processClock().now()});
    // A default edit is stored as no edit at all, so storedEdit then returns nullopt. The commit
    // itself is still listed above.
    if (edit.isDefaultEdit())
        edits.erase(photo);
    else
        edits[photo] = edit;
}

std::optional<std::size_t> FakeLibrary::visibleIndex(const Url& photo) const
{
    const auto found = std::ranges::find(visible, photo, &core::Photo::url);
    if (found == visible.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - visible.begin());
}

std::vector<core::Photo> FakeLibrary::neighbours(const core::Photo& photo, int direction) const
{
    const auto index = visibleIndex(photo.url);
    if (!index)
        return {};
    std::vector<core::Photo> result;
    // The neighbour in the direction of travel comes first, then the one behind. The sum is
    // signed, so stepping back from index 0 gives -1 and is skipped instead of wrapping round.
    for (const long step : {static_cast<long>(direction), -static_cast<long>(direction)}) {
        const long at = static_cast<long>(*index) + step;
        if (at >= 0 && at < static_cast<long>(visible.size()))
            result.push_back(visible[static_cast<std::size_t>(at)]);
    }
    return result;
}

std::shared_ptr<pipeline::PhotoSession> fakeSession(const core::Photo& photo, double width, double height)
{
    auto session = std::make_shared<pipeline::PhotoSession>();
    session->photo = photo;
    session->size = {width, height};
    session->asShotKelvin = 5200;
    return session;
}

EditorHarness::EditorHarness(int count)
{
    for (int i = 0; i < count; ++i) {
        library->visible.push_back(photo("p" + std::to_string(i)));
        library->sizes[library->visible.back().url] = {4000, 3000};
    }
    auto fake = std::make_unique<FakeCanvas>();
    // The raw pointer has to be taken before the fake is moved into the services below.
    canvas = fake.get();
    editor::EditorModel::Services services;
    services.library = library;
    services.sessions = &sessions;
    services.renderer = std::move(fake);
    services.estimatedCanvas = [] { return std::nullopt; };
    model = std::make_unique<editor::EditorModel>(std::move(services));
}

EditorHarness::~EditorHarness()
{
    // The model goes first, while the fakes and the clock override still exist. Moving time on
    // then flushes work left on the main queue, which would otherwise run in a later test.
    model.reset();
    advance(100);
}

void EditorHarness::advance(double seconds)
{
    // Time moves before the queue drains, so work that falls due at the new time runs in this
    // call. It sees the end of the jump as the current time.
    clock.advance(seconds);
    platform::mainQueue().drain();
}

void EditorHarness::tick(double seconds)
{
    const double end = clock.now() + seconds;
    // The last step is cut to what remains, so 12 ms runs as 5, 5 and 2 ms and does not overshoot.
    while (!platform::isDue(end, clock.now()))
        advance(std::min(0.005, end - clock.now()));
}

core::Adjustments EditorHarness::exposed(double exposure)
{
    core::Adjustments edit;
    edit.exposure = exposure;
    return edit;
}

} // namespace editor_testing

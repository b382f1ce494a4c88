/*
 * Connects the editor model to its renderer, settings and status, and answers lookups of sizes and
 * history. Construction takes over the services, reads the stored canvas size, hooks edit changes,
 * and only then pushes the status switches to the renderer and installs its callbacks, since those
 * steps use members set earlier. Afterwards switches flow from the status to the renderer, while
 * failures, zoom, histograms and requests for larger sessions flow back into the model. The
 * session scale is worked out from canvas sizes gathered anew for each request.
 */
#include "editor/EditorModel.h"

#include "core/Estimates.h"
#include "core/settings/CanvasSizeSetting.h"
#include "core/settings/SettingsStore.h"
#include "editor/CanvasRenderer.h"
#include "editor/CropTool.h"
#include "editor/EditorLibrary.h"
#include "editor/EditorSessions.h"
#include "editor/MaskTool.h"
#include "platform/FileWatch.h"
#include "platform/WorkItem.h"

#include <QPointer>

namespace editor {

namespace {

constexpr const char* kAssessmentKey = "colourAssessment";

// The switch is off without a settings store, and also when the key holds no value.
bool storedAssessment(const core::SettingsStore* settings)
{
    return settings ? settings->boolean(kAssessmentKey).value_or(false) : false;
}

std::optional<PixelDimensions> windowEstimate()
{
    const auto size = core::estimatedCanvasPixelSize();
    if (!size)
        return std::nullopt;
    return PixelDimensions{static_cast<double>(size->width), static_cast<double>(size->height)};
}

// undoStack and redoStack return references, so a photo without steps needs an empty list that
// outlives the call.
const std::vector<core::Adjustments> kNoSteps;

} // namespace

// Members initialise in declaration order, m_status before m_settings, so the assessment switch is
// read from services.settings before that pointer is moved away.
EditorModel::EditorModel(Services services, QObject* parent)
    : QObject(parent), m_status(storedAssessment(services.settings.get())),
      m_renderer(std::move(services.renderer)), m_sessions(*services.sessions),
      m_library(std::move(services.library)), m_settings(std::move(services.settings)),
      m_cachedThumbnail(std::move(services.cachedThumbnail)),
      m_estimatedCanvas(services.estimatedCanvas ? std::move(services.estimatedCanvas) : windowEstimate)
{
    Q_ASSERT_X(m_renderer, "EditorModel", "an editor model needs a canvas renderer");
    m_storedCanvas = storedCanvasSize();
    m_masks.attachSettings(m_settings);
    m_viewport.setRenderer(m_renderer.get());
    QPointer<EditorModel> weak(this);
    m_adjust.setOnChange([weak](const core::Adjustments& edit) {
        if (weak)
            weak->adjustmentsChanged(edit);
    });
    subscribeToStatus();
    installRendererCallbacks();
    m_fileWatch = std::make_unique<platform::FileWatch>([this] { fileStirred(); });
}

// Pending work is cancelled, not run: an autosave still waiting here stores nothing, so the edit
// has to be saved before the model is destroyed. An item that was not scheduled is null and is
// skipped.
EditorModel::~EditorModel()
{
    for (const auto& item : {m_saveItem, m_preloadItem, m_burstLoad}) {
        if (item)
            item->cancel();
    }
}

void EditorModel::subscribeToStatus()
{
    // Each sink also runs once now with the initial value, as a new subscription would.
    const auto showOriginal = [this](bool shown) { m_renderer->setShowOriginal(shown); };
    const auto showClipping = [this](bool shown) { m_renderer->setShowClipping(shown); };
    // Besides updating the renderer, this writes the switch to the settings, so the first run
    // stores back the value just loaded.
    const auto assessment = [this](bool on) {
        if (m_settings)
            m_settings->setBoolean(kAssessmentKey, on);
        m_renderer->setAssessment(on);
    };
    showOriginal(m_status.showOriginal());
    showClipping(m_status.showClipping());
    assessment(m_status.assessment());
    // The status publishes real changes only, so equal values are already filtered out.
    connect(&m_status, &EditorStatus::showOriginalChanged, this, showOriginal);
    connect(&m_status, &EditorStatus::showClippingChanged, this, showClipping);
    connect(&m_status, &EditorStatus::assessmentChanged, this, assessment);
}

void EditorModel::installRendererCallbacks()
{
    // Each callback checks this pointer, so one that fires after the model is gone does nothing.
    QPointer<EditorModel> weak(this);
    CanvasRenderer::Callbacks callbacks;
    callbacks.onFailure = [weak](std::optional<Url> photo, const std::string& message) {
        if (weak)
            weak->renderingFailed(photo, message);
    };
    callbacks.onViewportChange = [weak](std::optional<double> zoom, double fitScale) {
        if (weak)
            weak->m_viewport.update(zoom, fitScale);
    };
    callbacks.onPhotoRendered = [weak](const Url& photo) {
        if (weak)
            weak->photoRendered(photo);
    };
    callbacks.onHistogram = [weak](std::vector<float> bins, std::array<float, 3> clipped) {
        if (!weak)
            return;
        weak->m_histogram.setBins(std::move(bins));
        weak->m_histogram.setClipped(clipped);
    };
    callbacks.onNeedsFullResolution = [weak](std::shared_ptr<pipeline::PhotoSession> session) {
        if (weak)
            weak->needsFullResolution(session);
    };
    callbacks.onNeedsLargerSession = [weak](std::shared_ptr<pipeline::PhotoSession> session) {
        if (weak)
            weak->needsLargerSession(session);
    };
    m_renderer->setCallbacks(std::move(callbacks));
}

std::optional<PixelDimensions> EditorModel::storedCanvasSize() const
{
    if (!m_settings)
        return std::nullopt;
    return core::storedCanvasSize(*m_settings);
}

CanvasSizeSources EditorModel::canvasSizes() const
{
    CanvasSizeSources sources;
    sources.drawable = m_renderer->drawableSize();
    sources.stored = m_storedCanvas;
    sources.reserve = m_renderer->fitReserve();
    // The window estimate is only asked for when nothing better is there: it walks the windows.
    if (!canvasSize(sources))
        sources.estimated = m_estimatedCanvas();
    return sources;
}

double EditorModel::sessionScale(std::optional<PixelDimensions> photoSize) const
{
    // The qualifier reaches the free function; without it the call would look up this member.
    return editor::sessionScale(photoSize, canvasSizes());
}

std::optional<PixelDimensions> EditorModel::metaSize(const core::Photo& photo) const
{
    // The weak pointer is locked once and held, so the library cannot disappear between the check
    // and the call.
    const auto held = library();
    if (!held)
        return std::nullopt;
    return held->metaSize(photo.url);
}

const std::vector<core::Adjustments>& EditorModel::undoStack(const Url& photo) const
{
    // A find, unlike the map's index operator, works on a const map and adds no entry for a photo
    // that was only asked about.
    const auto found = m_undoStacks.find(photo);
    return found == m_undoStacks.end() ? kNoSteps : found->second;
}

const std::vector<core::Adjustments>& EditorModel::redoStack(const Url& photo) const
{
    const auto found = m_redoStacks.find(photo);
    return found == m_redoStacks.end() ? kNoSteps : found->second;
}

} // namespace editor

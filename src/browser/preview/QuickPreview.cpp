/*
 * Opens and ends the overlay, tying a new model and view to the caller's callbacks. Closing
 * detaches the view first, stops its model, lets it fade and deletes it in a later turn of the
 * main queue.
 */
#include "browser/preview/QuickPreview.h"

#include "browser/preview/PreviewView.h"
#include "platform/MainQueue.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace browser {
namespace {

/// The window's longest side in device pixels: renderings are never larger.
int maxPixelOf(const QWidget& window)
{
    // A 1440 × 900 window at a pixel ratio of 2 gives 2880. The lower bound matters for a window
    // without size, since renderPreview returns nothing below 1.
    const double side = std::max(window.width(), window.height()) * window.devicePixelRatioF();
    return std::clamp(int(std::lround(side)), 1, PreviewModel::kLargestMaxPixel);
}

/// Lets the view go once the present event has unwound (it may be inside its own handler).
void dispose(PreviewView* view)
{
    view->hide();
    platform::mainQueue().async([view = QPointer<PreviewView>(view)] { delete view.data(); });
}

} // namespace

QuickPreview::QuickPreview(QObject* parent) : QObject(parent) {}

QuickPreview::~QuickPreview()
{
    if (m_view)
        m_view->model().close();
}

bool QuickPreview::isOpen() const { return !m_view.isNull(); }

PreviewView* QuickPreview::view() const { return m_view; }

PreviewModel* QuickPreview::model() const { return m_view ? &m_view->model() : nullptr; }

void QuickPreview::open(std::vector<core::Photo> photos, int index, PreviewModel::Edits edits, QWidget& window,
                        std::function<void(const core::Photo&)> onChange,
                        std::function<void(const core::Photo&)> open)
{
    if (photos.empty())
        return;
    close(false);
    auto* model = new PreviewModel(std::move(photos), index, std::move(edits), maxPixelOf(window), m_render,
                                  m_placeholder);
    model->setOnChange(std::move(onChange));
    auto* view = new PreviewView(model, window);
    QPointer<QuickPreview> self(this);
    view->setClose([self] {
        if (self)
            self->close(true);
    });
    view->setOpen([self, open = std::move(open)](const core::Photo& photo) {
        if (!self)
            return;
        // Closing merely queues the view's deletion, so this closure, which the view owns,
        // outlives the call to `open` below.
        self->close(false);
        if (open)
            open(photo);
    });
    m_view = view;
    view->fadeIn();
    // Loading comes last, when the change callback is set and the view listens to the model.
    model->load();
}

void QuickPreview::close(bool animated)
{
    if (!m_view)
        return;
    PreviewView* view = m_view;
    // Cleared before anything else runs, so isOpen is false during the fade and a nested close
    // returns at once.
    m_view = nullptr;
    view->model().close();
    view->fadeOut(animated ? PreviewView::kFadeOutSeconds : 0, [view] { dispose(view); });
}

} // namespace browser

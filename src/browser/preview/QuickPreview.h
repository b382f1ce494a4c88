#pragma once

#include "browser/preview/PreviewModel.h"
#include "browser/preview/PreviewRenderer.h"
#include "core/Photo.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace browser {

class PreviewView;

/// The space-bar quick preview: shows photos one at a time, large and with their edits, over the
/// main window. `open` replaces a preview already shown (at once) and starts at `index` clamped
/// into the photos; `close` fades it out (or ends it at once). The preview follows the window's
/// size; its renderings are sized to the window's longest side in device pixels, at most 3200.
///
/// Callbacks: `onChange` hears of every step to another photo, `open` gets the photo the user
/// opens (Return, or a double click), after the preview has closed at once. Both run on the
/// main thread and only while the preview is open.
///
/// Main thread only. One per main window, owned by the shell; the view it shows is a child of
/// the window and goes with it.
class QuickPreview final : public QObject {
    Q_OBJECT
public:
    explicit QuickPreview(QObject* parent = nullptr);
    ~QuickPreview() override;

    /// Replace the application's renderer and placeholder lookup for later openings (tests).
    void setRender(PreviewRender render) { m_render = std::move(render); }
    void setPlaceholderLookup(PreviewModel::PlaceholderLookup lookup) { m_placeholder = std::move(lookup); }

    /// Shows `photos` from `index` over `window`; nothing with no photos.
    void open(std::vector<core::Photo> photos, int index, PreviewModel::Edits edits, QWidget& window,
              std::function<void(const core::Photo&)> onChange, std::function<void(const core::Photo&)> open);
    /// Ends the preview: nothing of it is shown or rendered any more; `animated` fades it out.
    void close(bool animated);

    bool isOpen() const;
    /// The open preview's view and model; null while closed (also while it fades out).
    PreviewView* view() const;
    PreviewModel* model() const;

private:
    PreviewRender m_render;
    PreviewModel::PlaceholderLookup m_placeholder;
    QPointer<PreviewView> m_view;
};

} // namespace browser

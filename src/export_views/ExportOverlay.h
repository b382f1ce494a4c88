#pragma once

#include "controls/CardOverlay.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>


namespace core {
class SettingsStore;
struct Photo;
}
namespace exporting {
class Exporter;
}
namespace library {
class LibraryStore;
}

namespace export_views {

class ExportSheet;

/// The export sheet laid as a card over the whole of its parent, above a dimmed backdrop: shown
/// while there are photos to export, with freshly loaded settings each time. A left click on the
/// backdrop (its part under the card's shadow too) and Escape run `cancel`; right clicks and scrolling there reach nothing. The card hangs 28 pt
/// below the top, centred; it fades in moving down from 12 pt above and growing from 97 %
/// (standard curve), and fades out shrinking to 98 % (0.18 s); with reduce-motion it only fades.
/// While it moves it is drawn as a picture and takes no input. Hidden, the overlay takes no input
/// at all.
///
/// Main thread only; covers its parent, whose size it follows.
class ExportOverlay final : public controls::CardOverlay {
    Q_OBJECT
public:
    ExportOverlay(library::LibraryStore& library, exporting::Exporter& exporter, core::SettingsStore& settings,
                  QWidget* parent);
    ~ExportOverlay() override;

    /// The photos of the export request; none closes the sheet.
    void setPhotos(const std::optional<std::vector<core::Photo>>& photos);
    /// What a click on the backdrop does.
    void setCancel(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    /// The card hangs below the top of `content` (the window's content under its toolbar), not
    /// of the whole overlay; none hangs it from the overlay's own top.
    void setHangsBelow(QWidget* content) { m_content = content; }

    /// The open sheet; null while none is shown (also while the last one fades out).
    ExportSheet* sheet() const;

protected:
    void placeCard() override;
    QPointF motionAnchor() const override;
    void escapePressed() override { m_cancel(); }
    QRect cardFace() const override;

private:
    library::LibraryStore& m_library;
    exporting::Exporter& m_exporter;
    core::SettingsStore& m_settings;
    std::function<void()> m_cancel = [] {};
    QPointer<QWidget> m_content;
};

} // namespace export_views

#pragma once

#include "core/Photo.h"
#include "core/PhotoMeta.h"
#include "editor_views/ShotInfoText.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace controls {
class AnimatedValue;
}
namespace editor {
class EditorModel;
}
namespace library {
class LibraryStore;
}
namespace platform {
class DispatchQueue;
}

namespace editor_views {

/// How the shot line reads a record missing from the library's cache from the file.
struct ShotInfoReading {
    /// Reads a photo's record; nothing for a file that cannot be read. Runs on `queue`.
    /// Empty: the library's own file reader.
    std::function<std::optional<core::PhotoMeta>(const core::Photo&)> read;
    /// Where reads run; null: the global queue of user-initiated work. Must outlive the reads
    /// it is given.
    platform::DispatchQueue* queue = nullptr;
};

/// The two-line summary of the open photo's capture over the canvas: exposure values (aperture,
/// shutter, ISO, focal length, between thin bars) in 12 pt semibold, the camera and capture date
/// in 11 pt below, both centred in a 360 pt wide column in the middle of the view. It fades in
/// (ease-out, 0.15 s) once the photo's record is known and out while there is none.
///
/// The record comes from the library's metadata cache when that holds the photo, else from the
/// file, read off the main thread at user-initiated priority (directly, not through the cache's
/// gate of four concurrent reads). A new photo keeps the previous record on screen until its
/// own is known; a read that ends after the photo changed again is dropped, so a slow file never
/// puts another photo's line on screen. The library's cache is never written from here.
///
/// Takes no mouse events. Main thread only; the editor and the library outlive it.
class ShotInfoView final : public QWidget {
public:
    static constexpr double kWidth = 360;
    static constexpr double kLineSpacing = 2;
    static constexpr double kFadeSeconds = 0.15;
    static constexpr double kBarWidth = 1;
    static constexpr double kBarHeight = 10;
    static constexpr double kBarPadding = 9;
    static constexpr double kCameraSpacing = 5;

    using Reading = ShotInfoReading;

    ShotInfoView(editor::EditorModel& editor, library::LibraryStore& library, Reading reading = {},
                 QWidget* parent = nullptr);
    ~ShotInfoView() override;

    /// The record on screen (none: the view is fading out or transparent).
    const std::optional<core::PhotoMeta>& meta() const { return m_meta; }
    /// The opacity the fade has reached (0 to 1).
    double opacity() const;

    QFont shotFont(bool unit) const;
    QFont cameraFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Looks the editor's photo up again: the cache first, else a read of the file.
    void load();
    void setMeta(std::optional<core::PhotoMeta> meta);
    void paintShotLine(QPainter& painter, double baseline) const;
    void paintCameraLine(QPainter& painter, double baseline) const;

    editor::EditorModel& m_editor;
    library::LibraryStore& m_library;
    Reading m_reading;
    std::optional<core::PhotoMeta> m_meta;
    // The texts of the last record, made once per record (the canvas below repaints the header
    // often); they stay while the line fades out.
    std::vector<StyledText> m_shotItems;
    std::vector<CameraPiece> m_cameraLine;
    /// The photo the last load was for: a file replaced under its name is another photo.
    std::optional<core::Photo> m_loadedPhoto;
    std::uint64_t m_generation = 0; ///< counts loads; a read of an older load is dropped
    std::unique_ptr<controls::AnimatedValue> m_opacity;
};

} // namespace editor_views

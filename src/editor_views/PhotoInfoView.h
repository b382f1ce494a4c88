#pragma once

#include "core/Adjustments.h"
#include "editor_views/PhotoInfoParts.h"
#include "core/Photo.h"
#include "library/HandOff.h"
#include "library/metadata/PhotoInfo.h"

#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace editor_views {

/// The content of the photo information popover, 340 pt wide and as tall as its content: the
/// file name and folder with the "Edited" and kind badges, then (once loaded) the headline of
/// aperture, shutter, sensitivity and focal length and the Camera, Image, Location, Adjustments
/// and File sections. Missing values are never shown as empty rows: tiles show "—", rows and
/// empty sections are left out. Given less height than it asks for (a popover keeps inside its
/// window), the header stays and everything under it scrolls, so the File section and its
/// button stay reachable whatever the file holds.
///
/// The view loads its own record: it shows a spinner and runs the loader on a background queue
/// of user-initiated priority; the result is stored on the main thread only while it is still
/// for the photo shown (a changed URL restarts the load and a late result is dropped, as is one
/// arriving after the view is gone). A new edit redraws the badge and the Adjustments section
/// without reloading.
///
/// Main thread only.
class PhotoInfoView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 340;
    /// Where the map button sends the user: OpenStreetMap, a marker at the place and the map
    /// centred on it ("?mlat=…&mlon=…#map=16/…/…").
    static constexpr const char* kMapSite = "https://www.openstreetmap.org/";
    /// The two actions' button titles, also their object names.
    static constexpr const char* kShowOnMap = "Show on Map";
    static constexpr const char* kShowInFileManager = "Show in File Manager";

    /// Builds a photo's record; runs on a background thread. The default reads the file; an
    /// empty loader leaves the panel loading until `setInfo`.
    using Loader = std::function<library::PhotoInfo(const core::Photo&)>;

    PhotoInfoView(core::Photo photo, std::optional<core::Adjustments> edit, QWidget* parent = nullptr,
                  Loader loader = &library::PhotoInfo::load);
    ~PhotoInfoView() override;

    const core::Photo& photo() const { return m_photo; }
    /// Shows another photo; a change of URL empties the record and loads it again.
    void setPhoto(core::Photo photo);
    void setEdit(std::optional<core::Adjustments> edit);
    const std::optional<library::PhotoInfo>& info() const { return m_info; }
    /// Shows `info` as if loaded (and cancels a load in flight).
    void setInfo(library::PhotoInfo info);
    bool isEdited() const { return isEdited(m_edit); }

    /// An edit that changes something: any mask, or any table number other than 0.
    static bool isEdited(const std::optional<core::Adjustments>& edit);
    /// "48° 51′ 30″ N  2° 17′ 40″ E" when both coordinates are present and in range.
    static std::optional<QString> coordinateLine(const library::PhotoInfo& info);
    /// The web map address of the photo's place; coordinates in the shortest round-trip form,
    /// whatever the user's locale.
    static std::optional<QUrl> mapLink(const library::PhotoInfo& info);
    /// The Adjustments rows of an edit: every changed base control with its value text, then
    /// "Crop" when a crop edge or the straighten angle is set.
    static std::vector<std::pair<QString, QString>> adjustmentRows(const core::Adjustments& edit);

    /// What the two buttons do, true when a program took it; the defaults open the link with the
    /// desktop's web handler and show the file selected in the file manager. Tests replace them.
    std::function<bool(const QUrl&)> openLink;
    std::function<bool(const std::filesystem::path&)> showInFiles;
    /// Says on screen that a button found no program to take what it handed over; its holder
    /// passes its window's notice. Nothing is said without it.
    std::function<void(const QString&)> warn;

    /// The whole panel's height; the minimum keeps the header and a little of the body.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The width is fixed: the height is `sizeHint`'s, never the inner layout's guess.
    bool hasHeightForWidth() const override { return false; }
    /// The scrolling part under the header.
    QScrollArea& body() const { return *m_scroll; }

private:
    void loadInfo();
    void sayWhenNotOpened(bool opened, library::HandOffTarget target) const;
    void rebuild();
    void buildHeader();
    void buildBody();
    QWidget* buildLocationSection(const library::PhotoInfo& info);
    QWidget* buildAdjustmentsSection();
    QWidget* buildFileSection(const library::PhotoInfo& info);
    void addSection(QWidget* section);

    core::Photo m_photo;
    std::optional<core::Adjustments> m_edit;
    std::optional<library::PhotoInfo> m_info;
    Loader m_loader;
    std::uint64_t m_loadGeneration = 0;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    InfoColumns m_columns;
};

} // namespace editor_views

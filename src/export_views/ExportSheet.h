#pragma once

#include "export/ExportItem.h"
#include "export/ExportSettings.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLayout;
class QLineEdit;
class QGraphicsOpacityEffect;

namespace controls {
class AnimatedValue;
class FlatButton;
class FlatSegmented;
class NeutralCheckbox;
class QuietSlider;
}
namespace core {
class SettingsStore;
}
namespace exporting {
class Exporter;
}
namespace library {
class LibraryStore;
}

namespace export_views {

class BoltExportButton;

/// The export sheet: the options of an export, edited on a copy of the stored `ExportSettings`
/// read when the sheet is made. Nothing is stored until Export: that clamps the long edge,
/// stores the settings, starts the exporter with the photos' current recipes and closes the sheet
/// by clearing the library's export request. Cancel and Escape close it and store nothing.
/// Return and Export do nothing while the exporter runs.
///
/// Main thread only. The library, exporter and settings store must outlive the sheet.
class ExportSheet final : public QWidget {
    Q_OBJECT
public:
    /// Asks the user for a folder, starting in the current `destination` (or, when that is
    /// missing, where the application's folder choosers start); calls `chosen` with its path
    /// only when one was chosen.
    using FolderChooser =
        std::function<void(QWidget* parent, const QString& destination, std::function<void(const QString&)> chosen)>;

    static constexpr double kWidthPoints = 470;

    ExportSheet(std::vector<core::Photo> photos, library::LibraryStore& library, exporting::Exporter& exporter,
                core::SettingsStore& settings, QWidget* parent = nullptr);
    ~ExportSheet() override;

    /// The settings as edited so far.
    const exporting::ExportSettings& settings() const { return m_settings; }

    /// Export (the button, Return): stores the settings, starts the run, closes the sheet.
    void exportPhotos();
    /// Closes the sheet without storing anything.
    void cancel();
    /// "Choose…": a folder picked through the chooser becomes the destination.
    void chooseFolder();
    /// Replaces the platform's folder dialog; for tests.
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    /// Each photo with the recipe to export it with: its edit in the library, else the default.
    static std::vector<exporting::ExportItem> exportItems(const std::vector<core::Photo>& photos,
                                                          const library::LibraryStore& library);

    QString title() const;
    controls::FlatSegmented& formatChoice() { return *m_format; }
    controls::FlatSegmented& resizeChoice() { return *m_resize; }
    controls::FlatSegmented& borderChoice() { return *m_border; }
    controls::QuietSlider& qualitySlider() { return *m_quality; }
    QLabel& qualityText() { return *m_qualityText; }
    /// The opacity the quality slider and its value are drawn at (0.35 for lossless formats).
    double qualityOpacity() const;
    QLineEdit& longEdgeField() { return *m_longEdge; }
    controls::QuietSlider& borderSlider() { return *m_borderSlider; }
    QLabel& borderText() { return *m_borderText; }
    QLabel& sizeHintText() { return *m_sizeHint; }
    QLabel& destinationText() { return *m_destination; }
    BoltExportButton& exportButton() { return *m_export; }
    controls::FlatButton& cancelButton() { return *m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeFormatRow();
    QWidget* makeQualityRow();
    QWidget* makeSizeRow();
    QWidget* makeBorderRow();
    QWidget* makeMetadataToggle();
    QWidget* makeDestinationRow();
    QLayout* makeButtonRow();
    void buildLayout();
    /// Brings every control that shows a derived value in line with `m_settings`.
    void refresh();
    void returnPressed();

    std::vector<core::Photo> m_photos;
    library::LibraryStore& m_library;
    exporting::Exporter& m_exporter;
    core::SettingsStore& m_store;
    exporting::ExportSettings m_settings;
    FolderChooser m_chooseFolder;

    controls::FlatSegmented* m_format = nullptr;
    QLabel* m_sizeHint = nullptr;
    controls::FlatSegmented* m_colours = nullptr;
    controls::QuietSlider* m_quality = nullptr;
    QLabel* m_qualityText = nullptr;
    QWidget* m_qualityControls = nullptr;
    QGraphicsOpacityEffect* m_qualityFade = nullptr;
    std::unique_ptr<controls::AnimatedValue> m_qualityOpacity;
    controls::FlatSegmented* m_resize = nullptr;
    QLineEdit* m_longEdge = nullptr;
    QLabel* m_pixels = nullptr;
    controls::FlatSegmented* m_border = nullptr;
    controls::QuietSlider* m_borderSlider = nullptr;
    QLabel* m_borderText = nullptr;
    controls::FlatSegmented* m_dateStamp = nullptr;
    controls::NeutralCheckbox* m_metadata = nullptr;
    controls::FlatSegmented* m_existing = nullptr;
    QLabel* m_destination = nullptr;
    controls::FlatButton* m_cancel = nullptr;
    BoltExportButton* m_export = nullptr;
};

/// `path` with the home folder shown as "~".
QString abbreviatedHomePath(const QString& path);

} // namespace export_views

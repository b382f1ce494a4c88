#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace core {
class SettingsStore;
}
namespace controls {
class FlatSegmented;
}
namespace library {
class LibraryStore;
}

namespace app {

class Updates;

/// The settings window: the appearance, the photo bar in the editor, automatic update checks
/// (only with an updater) and the anonymous usage counts (only when the build names an analytics
/// identifier). Each control edits a value another part owns and shows the store's command
/// state, so changes made from the menus appear here at once. The profile row joins when the
/// profile arrives. Main thread only.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kShareUsageKey = "shareUsageCounts";

    SettingsWindow(library::LibraryStore& library, Updates& updates, core::SettingsStore& settings,
                   bool hasAnalyticsID, QWidget* parent = nullptr);

    controls::FlatSegmented& appearance() { return *m_appearance; }
    QAbstractButton& photoBar() { return *m_photoBar; }
    /// Null when the row is absent.
    QAbstractButton* automaticUpdates() { return m_automaticUpdates; }
    QAbstractButton* shareUsage() { return m_shareUsage; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildLayout(bool hasAnalyticsID);
    void showCommandState();
    void colourCaption();

    library::LibraryStore& m_library;
    Updates& m_updates;
    core::SettingsStore& m_settings;
    controls::FlatSegmented* m_appearance = nullptr;
    QAbstractButton* m_photoBar = nullptr;
    QAbstractButton* m_automaticUpdates = nullptr;
    QAbstractButton* m_shareUsage = nullptr;
    QLabel* m_usageCaption = nullptr;
};

} // namespace app

#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLayout;
class QLineEdit;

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
class WindowPopup;

/// The settings window: the user's profile (avatar and first name), the appearance, the photo bar
/// in the editor, Reduce Motion (stored under its settings key; shown on and locked while the
/// environment turns it on), automatic update checks
/// (only with an updater) and the anonymous usage counts (only when the build names an analytics
/// identifier). Each control edits a value another part owns and shows the store's command
/// state, so changes made from the menus appear here at once. The avatar opens the icon chooser
/// in a popover under it, a popup window of its own since the chooser is larger than this
/// window; a press outside it or Escape closes it. Escape or Ctrl+W close the window.
/// Main thread only.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kShareUsageKey = "shareUsageCounts";

    SettingsWindow(library::LibraryStore& library, Updates& updates, core::SettingsStore& settings,
                   bool hasAnalyticsID, QWidget* parent = nullptr);

    controls::FlatSegmented& appearance() { return *m_appearance; }
    QAbstractButton& photoBar() { return *m_photoBar; }
    QAbstractButton& reduceMotion() { return *m_reduceMotion; }
    /// Null when the row is absent.
    QAbstractButton* automaticUpdates() { return m_automaticUpdates; }
    QAbstractButton* shareUsage() { return m_shareUsage; }
    QAbstractButton& profileIcon() { return *m_profileIcon; }
    QLineEdit& profileName() { return *m_profileName; }
    /// The icon chooser in its popover, while that is open; else null.
    QWidget* iconChooser() const;
    void setChoosingIcon(bool choosing);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout(bool hasAnalyticsID);
    QLayout* buildProfileRow();
    void showCommandState();

    library::LibraryStore& m_library;
    Updates& m_updates;
    core::SettingsStore& m_settings;
    controls::FlatSegmented* m_appearance = nullptr;
    QAbstractButton* m_photoBar = nullptr;
    QAbstractButton* m_reduceMotion = nullptr;
    QAbstractButton* m_automaticUpdates = nullptr;
    QAbstractButton* m_shareUsage = nullptr;
    QLabel* m_usageCaption = nullptr;
    QAbstractButton* m_profileIcon = nullptr;
    QLineEdit* m_profileName = nullptr;
    WindowPopup* m_chooser = nullptr;
};

} // namespace app

#pragma once

#include "library/LibraryTypes.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace library {
struct SidebarState;
}

namespace app {

class SidebarList;
class SidebarRow;

/// The first column of the main window: the scope rows "All Files", "Edited" and "Favorites"
/// and one row per folder, each with its photo count, one highlight that moves to the row the
/// grid shows, missing folders marked with a crossed-out folder and a tooltip that asks for
/// the drive, and a footer with Add Folder and the profile's avatar button.
///
/// The view paints only the `SidebarState` it was given; a click moves the highlight at once
/// and calls `onSelect`; the store's answer comes back as the next state. While a slide runs,
/// `setLayoutWidth` keeps the rows at one width, cut off from the leading side, and lets the
/// column close below its minimum.
///
/// The keys reach all of it, in the order it is drawn: the rows as one list (`SidebarList`:
/// Up, Down, Home and End choose, the Menu key or Shift+F10 opens a folder's menu with its
/// first item ready), then Add Folder, then the profile button. While any of these holds the
/// keys, its plain keys stay in the sidebar: a single-key window command (Delete's "Move to
/// Trash…") acts on the grid's selection from the grid only.
/// Main thread only; folder names are shown as plain text.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const library::Scope&)> select;
        std::function<void()> addFolder;
        std::function<void(const std::filesystem::path&)> reveal;
        std::function<void(const std::filesystem::path&)> reload;
        std::function<void(const std::filesystem::path&)> remove;
        /// The footer's profile button; empty leaves the button disabled.
        std::function<void()> showProfile;
    };

    /// The column's minimum width at rest; 0 while a slide runs.
    static constexpr double kMinimumWidthPoints = 180;

    explicit Sidebar(Actions actions, QWidget* parent = nullptr);
    ~Sidebar() override;

    void setState(const library::SidebarState& state);
    const std::optional<library::Scope>& shown() const { return m_shown; }
    /// The width the rows keep during a slide; none lets them follow the column.
    void setLayoutWidth(std::optional<int> width);

    /// The rows in order: the three scopes, then the folders.
    const std::vector<SidebarRow*>& rows() const { return m_rows; }
    /// The list the rows are in: the sidebar's first keyboard stop. Made anew with the rows.
    SidebarList& list() const { return *m_list; }
    /// " — not available. Is the drive connected?" after the path when `missing`.
    static QString folderTooltip(const std::filesystem::path& folder, bool missing);
    /// "Ana's profile (Ctrl+Shift+P)", or "Your profile (…)" without a name; the name as plain text.
    static QString profileTooltip(const QString& trimmedName);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void rebuildRows(const library::SidebarState& state);
    /// Puts `fresh` where `old` was among the keyboard stops, handing it the keys `old` had.
    void replaceList(SidebarList* old, SidebarList* fresh);
    void showScope(const std::optional<library::Scope>& scope);
    void placeContent();
    SidebarRow* addRow(const library::Scope& scope, const QString& title, const QString& symbol);
    QAbstractButton* makeProfileButton(QWidget* parent);
    /// The folder's menu, not yet shown; it deletes itself when it closes.
    QMenu* makeFolderMenu(const std::filesystem::path& folder);
    /// Opened by the keys, the folder's menu hangs from its row with its first item ready.
    void onMenuKey(SidebarRow* row);

    Actions m_actions;
    std::unique_ptr<library::SidebarState> m_state;
    std::optional<library::Scope> m_shown;
    std::optional<int> m_layoutWidth;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_addFolder = nullptr;
    QAbstractButton* m_profile = nullptr;
    QVBoxLayout* m_folderRows = nullptr;
    SidebarList* m_list = nullptr;
    std::vector<SidebarRow*> m_rows;
};

} // namespace app

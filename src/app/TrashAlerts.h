#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QMessageBox;
class QWidget;

namespace core {
struct Photo;
}
namespace library {
class LibraryStore;
struct TrashFailure;
struct TrashQuestion;
}

namespace app {

/// The two Trash questions over the main window, window-modal and opened without a nested event
/// loop:
/// - before a move: the store's question with "Move to Trash" and "Cancel"; "Move to Trash" starts
///   the move of exactly the asked photos. A question that arrives while the window already shows
///   a modal box is dropped, not queued: a second Delete changes nothing.
/// - after a failed move: the failure, critical, with "Delete Immediately" and "Cancel" when
///   deleting can take some failed file ("Cancel" is the default: deletion cannot be undone),
///   else only "OK" (a vanished file, a read-only drive, a folder the user may not change).
///   "Delete Immediately" deletes the files deletion could take when the move failed; that
///   run's own failures reach the error alert.
/// While a run started from these boxes moves or deletes files, the pointer shows that work is
/// going on (the window stays usable). Outside text (file names, system messages) is shown as
/// plain text.
///
/// Main thread only; owned by the window. Holds the store weakly: once it is gone, choices do
/// nothing.
class TrashAlerts final : public QObject {
    Q_OBJECT
public:
    TrashAlerts(library::LibraryStore& library, QWidget& window);
    ~TrashAlerts() override;

    /// The question before a move while shown, else null.
    QMessageBox* confirmation() const { return m_confirmation; }
    /// The failure report while shown, else null.
    QMessageBox* failure() const { return m_failure; }

private:
    void onTrashConfirmationRequested(const library::TrashQuestion& question);
    void onTrashFailed(const library::TrashFailure& failure);
    void onTrashFinished();
    bool windowShowsModalBox() const;
    void startRun(const std::vector<core::Photo>& photos, bool deleteImmediately);
    /// Gives `box` its action button `title` (destructive) and "Cancel", opens it, and starts a
    /// run over `photos` when the action is clicked. `actionIsDefault`: whether Return clicks it.
    void offerRun(QMessageBox& box, const QString& title, bool actionIsDefault, std::vector<core::Photo> photos,
                  bool deleteImmediately);

    QPointer<library::LibraryStore> m_library;
    QWidget& m_window;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_failure;
    int m_runs = 0; ///< runs started here and not finished yet
};

} // namespace app

#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace library {
class LibraryStore;
}

namespace app {

/// The "Something went wrong" alert over the main window: shown while the library publishes an
/// error, with the error as its text and one "OK" button; dismissing it in any way clears the
/// store's error, and a later error shows it again. The text follows the error while shown.
/// Window-modal, opened without a nested event loop; once dismissed (and no other error follows)
/// the window is active again and the keyboard focus back where it was when the alert opened.
/// Main thread only; owned by the window.
class ErrorAlert final : public QObject {
    Q_OBJECT
public:
    ErrorAlert(library::LibraryStore& library, QWidget& window);

    /// The alert while shown, else null.
    QMessageBox* box() const { return m_box; }

private:
    void follow();

    library::LibraryStore& m_library;
    QWidget& m_window;
    QPointer<QMessageBox> m_box;
};

} // namespace app
